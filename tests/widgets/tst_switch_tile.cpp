/*
 * Exercises four small widgets the way a user or a screen reader would: through the accessibility
 * tree, simulated clicks and keys, and resizing. Nodes are looked up by name and sometimes by role
 * with the WidgetDriver helpers, then pressed or read, and the widget's own state is compared with
 * what the node reports. Where the outcome depends on the event loop, as with layouts and the
 * menu, the checks retry instead of reading once.
 */
#include "support/widget_driver.h"
#include "widgets/action_menu_button.h"
#include "widgets/chip.h"
#include "widgets/header_card.h"
#include "widgets/switch_tile.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace WidgetDriver;

class TestSwitchTile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void switchIsACheckBoxNamedByItsTitle()
    {
        SwitchTile tile(QStringLiteral("Catégorie active"),
            QStringLiteral("Une catégorie inactive ne devrait plus apparaître dans le menu client."), true);
        tile.resize(420, 80);
        tile.show();
        // The spy starts after construction, so the initial checked state is not counted and the
        // single press below must give exactly one signal.
        QSignalSpy toggled(&tile, &SwitchTile::toggled);

        QAccessibleInterface *node = findAccessible(&tile, QStringLiteral("Catégorie active"), QAccessible::CheckBox);
        QVERIFY(node);
        QVERIFY(node->state().checkable);
        QVERIFY(node->state().checked);
        QVERIFY(findAccessible(
            &tile, QStringLiteral("Une catégorie inactive ne devrait plus apparaître dans le menu client.")));

        QVERIFY(pressAccessible(node));
        QVERIFY(!tile.isChecked());
        // The same node is asked again: its state has to follow the tile and not stay at the value
        // read before the press.
        QVERIFY(!node->state().checked);
        QCOMPARE(toggled.size(), 1);
    }

    void aClickAnywhereOnTheRowToggles()
    {
        SwitchTile tile(QStringLiteral("Paiement mobile"), QString(), false);
        tile.resize(420, 60);
        tile.show();
        // Sent to the tile itself, 20 pixels from its left edge, not to its button. The three
        // inputs take the state from false to true, false and true again.
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, tile.height() / 2));
        QVERIFY(tile.isChecked());
        // One click must toggle once: if button and tile both reacted to it, the two changes would
        // cancel out and the tile would stay checked.
        QTest::mouseClick(tile.button(), Qt::LeftButton);
        QVERIFY(!tile.isChecked());
        QTest::keyClick(tile.button(), Qt::Key_Space);
        QVERIFY(tile.isChecked());
    }

    void chipReadsItsText()
    {
        Chip chip(AppIcon::FilterList, QStringLiteral("Tous les statuts • Toutes les tables"));
        chip.show();
        // Changed after show(), so the accessible text must follow the new value, not the one
        // given at construction.
        chip.setText(QStringLiteral("Traitées • Terrasse"));
        QCOMPARE(chip.text(), QStringLiteral("Traitées • Terrasse"));
        QVERIFY(findAccessible(&chip, QStringLiteral("Traitées • Terrasse"), QAccessible::StaticText));
    }

    void headerCardHoldsItsTextsAndActions()
    {
        HeaderCard header(QStringLiteral("Catégories"), QStringLiteral("Organisez le menu."));
        auto *add = new QPushButton(QStringLiteral("Nouvelle catégorie"));
        header.addAction(add);
        header.resize(1000, 160);
        header.show();
        QVERIFY(findAccessible(&header, QStringLiteral("Catégories")));
        QVERIFY(findAccessible(&header, QStringLiteral("Organisez le menu.")));
        QVERIFY(findAccessible(&header, QStringLiteral("Nouvelle catégorie"), QAccessible::Button));
        // Narrow: the action moves under the texts and stays whole.
        header.resize(420, 240);
        // Resizing relays the children out through the event loop, hence the retries here and
        // below.
        QTRY_VERIFY(add->geometry().width() >= add->sizeHint().width());
        // mapTo() gives the position within the card even if the button sits in a nested
        // container, where its own y() would be relative to that container.
        QTRY_VERIFY(add->mapTo(&header, QPoint(0, 0)).y() > 40);
    }

    void actionMenuOpensAndEmitsTheChosenValue()
    {
        QWidget card;
        auto *more = new ActionMenuButton(&card);
        more->addEntry(QStringLiteral("Modifier"), QStringLiteral("edit"));
        more->addEntry(QStringLiteral("Supprimer"), QStringLiteral("delete"));
        card.show();
        QSignalSpy chosen(more, &ActionMenuButton::chosen);

        QAccessibleInterface *node = accessibleOf(more);
        QVERIFY(QList<QAccessible::Role>({QAccessible::Button, QAccessible::ButtonMenu, QAccessible::ButtonDropDown})
                    .contains(node->role()));
        QVERIFY(!node->text(QAccessible::Name).isEmpty());
        // The menu runs its own loop once shown: choose from inside it.
        connect(more->entries(), &QMenu::aboutToShow, more, [&] {
            // aboutToShow comes before the menu is visible. The zero timer puts the choice off
            // until the menu's loop is running.
            QTimer::singleShot(0, more->entries(), [&] {
                QVERIFY(more->entries()->isVisible());
                // Entries keep the order of addEntry(), so index 1 is "Supprimer", whose value is
                // "delete".
                more->entries()->actions().at(1)->trigger();
                // Triggering an action from code does not close the menu, so it is closed here to
                // end its loop and let the press below return.
                more->entries()->close();
            });
        });
        QVERIFY(pressAccessible(node));
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("delete"));
    }
};

QTEST_MAIN(TestSwitchTile)
#include "tst_switch_tile.moc"
