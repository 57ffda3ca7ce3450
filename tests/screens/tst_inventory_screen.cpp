/*
 * Drives the inventory screen and its stock adjustment dialog as a user would, then checks both
 * what is shown and what the database holds. Each test seeds its own TestDatabase, shows the
 * screen and waits for the loaded signal, because the figures arrive through the event loop after
 * show(). An adjustment goes from a card's button to the dialog, through its accept button to the
 * database, and comes back as another loaded signal. Tests with reservations fix the clock at
 * kNoon before the screen opens, since a reservation counts only while its expiry lies ahead of
 * that clock.
 */
#include "common/clock.h"
#include "common/timestamps.h"
#include "screens/inventory/inventory_card.h"
#include "screens/inventory/inventory_screen.h"
#include "screens/inventory/stock_adjustment_dialog.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/empty_state.h"
#include "widgets/header_card.h"
#include "widgets/message_bar.h"
#include "widgets/segmented_buttons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace WidgetDriver;

namespace {

// Expiry times are written as offsets from this instant: with the clock fixed here, addSecs(120)
// is still live and addSecs(-60) has already run out.
const QDateTime kNoon(QDate(2026, 6, 5), QTime(12, 0));

// Writes the row straight into the table, so a test can set up an active reservation whose expiry
// has already passed.
void reserve(TestDatabase &db, qint64 productId, double quantity, const QString &status, const QDateTime &expiresAt)
{
    // The counter lives for the whole run and is shared by all calls, which keeps tokens distinct
    // even for several reservations of one product: the first two calls of a run, both for product
    // 1, give group:1:1 and group:1:2.
    static int line = 0;
    db.connection().insert(QStringLiteral("INSERT INTO stock_reservations (reservation_token, product_id, quantity, "
                                          "status, expires_at) VALUES (?, ?, ?, ?, ?)"),
        {QStringLiteral("group:%1:%2").arg(productId).arg(++line), productId, quantity, status,
            timestampText(expiresAt)});
}

double stockOf(TestDatabase &db, qint64 productId)
{
    return fixture::scalar(
        db.connection(), QStringLiteral("SELECT stock_quantity FROM products WHERE id = ?"), {productId})
        .toDouble();
}

} // namespace

class TestInventoryScreen : public QObject {
    Q_OBJECT

private:
    // Returns a screen whose first load has ended, in success or failure, or null after five
    // seconds. The null is left to the caller's QVERIFY, since that macro's bare return doesn't
    // fit a function with a result.
    static std::unique_ptr<InventoryScreen> openScreen(TestDatabase &db, QSize size = {1100, 800})
    {
        auto screen = std::make_unique<InventoryScreen>(db.helper());
        screen->resize(size);
        QSignalSpy loaded(screen.get(), &InventoryScreen::loaded);
        screen->show();
        // wait() counts only an emission that comes while it runs, so this relies on show()
        // returning before the load has ended.
        if (!loaded.wait(5000))
            return nullptr;
        return screen;
    }

    // Returns null when no card carries the name, or when the dialog that appears isn't a stock
    // adjustment. The dialog is found by its title, "Ajuster " plus the product name.
    static StockAdjustmentDialog *openAdjustment(InventoryScreen &screen, const QString &name)
    {
        InventoryCard *card = screen.cardFor(name);
        if (!card)
            return nullptr;
        QTest::mouseClick(card->adjustButton(), Qt::LeftButton);
        return qobject_cast<StockAdjustmentDialog *>(waitForDialog(QStringLiteral("Ajuster ") + name));
    }

private Q_SLOTS:
    // QtTest calls this after every test and every data row, also when a check failed half way.
    // Rows reuse the title "Ajuster Zebu", so a dialog left open by one row could otherwise be
    // picked up by waitForDialog() in the next.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(widget))
                delete widget;
        }
    }

    void figuresOfEveryProduct()
    {
        TestDatabase db;
        // Declared before the screen, so the fixed time covers the load and outlasts the screen,
        // which is destroyed first.
        ScopedFixedClock clock(kNoon);
        const qint64 plats = fixture::category(db.connection(), QStringLiteral("Plats"));
        const qint64 zebu = fixture::product(db.connection(), plats, QStringLiteral("Zebu"), 10, 1000, "ZB-1");
        const qint64 riz = fixture::product(db.connection(), plats, QStringLiteral("Riz"), 2.4);
        const qint64 achards = fixture::product(db.connection(), plats, QStringLiteral("Achards"), 2.6);
        db.connection().execute(QStringLiteral("UPDATE products SET is_active = 0 WHERE id = ?"), {achards});
        // Of the 9 units reserved for Zebu only these 3 count: the next 4 have expired although
        // their status still says active, and the last 2 are released. That leaves 10 - 3 = 7
        // available.
        reserve(db, zebu, 3, QStringLiteral("active"), kNoon.addSecs(120));
        reserve(db, zebu, 4, QStringLiteral("active"), kNoon.addSecs(-60)); // ran out, not marked yet
        reserve(db, zebu, 2, QStringLiteral("released"), kNoon.addSecs(120));
        reserve(db, riz, 3, QStringLiteral("active"), kNoon.addSecs(200));

        auto screen = openScreen(db);
        QVERIFY(screen);
        QVERIFY(!screen->errorState());
        auto *header = screen->findChild<HeaderCard *>();
        QVERIFY(header);
        QCOMPARE(header->title(), QStringLiteral("Inventaire"));
        QCOMPARE(header->subtitle(),
            QStringLiteral(
                "Ajustez rapidement les stocks sans perdre la vision du disponible réel après réservations."));

        // Every product, inactive ones too, by name.
        const QList<InventoryCard *> cards = screen->cards();
        // A wrong count ends the test here, which keeps the at() calls below, on cards and on
        // expected, within range.
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards.at(0)->row().name, QStringLiteral("Achards"));
        QCOMPARE(cards.at(1)->row().name, QStringLiteral("Riz"));
        QCOMPARE(cards.at(2)->row().name, QStringLiteral("Zebu"));

        struct Figures {
            QString stock, reserved, available;
        };
        // Same order as the cards. For Riz, 2.4 - 3 = -0.6 rounds to -1, and the rounded stock
        // gives 2 - 3 = -1 as well, so this row accepts either order of rounding and subtracting.
        const QList<Figures> expected = {
            {"3", "0", "3"}, // 2.6 rounded
            {"2", "3", "-1"}, // 2.4 rounded; lowered below what is reserved
            {"10", "3", "7"},
        };
        for (int i = 0; i < cards.size(); ++i) {
            QCOMPARE(cards.at(i)->metric(QStringLiteral("Stock")), expected.at(i).stock);
            QCOMPARE(cards.at(i)->metric(QStringLiteral("Réservé")), expected.at(i).reserved);
            QCOMPARE(cards.at(i)->metric(QStringLiteral("Disponible")), expected.at(i).available);
        }
        // The database keeps the fraction.
        QCOMPARE(stockOf(db, riz), 2.4);

        // One card reads as a container of its own texts and its button.
        InventoryCard *card = cards.at(2);
        QCOMPARE(accessibleOf(card)->text(QAccessible::Name), QStringLiteral("Zebu"));
        const QStringList names = accessibleNames(card);
        for (const QString &text : {QStringLiteral("Zebu"), QStringLiteral("ZB-1"), QStringLiteral("Stock"),
                 QStringLiteral("10"), QStringLiteral("Réservé"), QStringLiteral("Disponible"), QStringLiteral("7")})
            QVERIFY2(names.contains(text), qPrintable(text));
        QVERIFY(!names.contains(QStringLiteral("Riz")));
        QVERIFY(findAccessible(card, QStringLiteral("Ajuster"), QAccessible::Button));
    }

    void loadFaces_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addRow("no product") << false;
        QTest::addRow("failed load") << true;
    }

    // The screen is built by hand instead of through openScreen(), because the loading state has
    // to be seen between show() and the first loaded signal.
    void loadFaces()
    {
        QFETCH(bool, broken);
        TestDatabase db;
        // With the table gone under its usual name, the load fails in SQLite even though there are
        // no products, and the error text has to name the missing table.
        if (broken)
            db.connection().execute(QStringLiteral("ALTER TABLE stock_reservations RENAME TO old_reservations"));

        InventoryScreen screen(db.helper());
        QSignalSpy loaded(&screen, &InventoryScreen::loaded);
        screen.resize(900, 700);
        screen.show();
        QVERIFY(screen.isLoading());
        QVERIFY(loaded.wait(5000));
        EmptyState *state = broken ? screen.errorState() : screen.emptyState();
        QVERIFY(state);
        QVERIFY(state->isVisible());
        if (broken) {
            QCOMPARE(state->title(), QStringLiteral("Impossible de charger l’inventaire"));
            QVERIFY2(state->message().contains(QStringLiteral("stock_reservations")), qPrintable(state->message()));
        } else {
            QCOMPARE(state->title(), QStringLiteral("Inventaire vide"));
            QCOMPARE(state->message(), QStringLiteral("Le stock apparaîtra ici dès que des produits seront créés."));
        }
    }

    // The decimal separator is the point, in spite of the French texts: "1,5" is refused and "1.5"
    // accepted. Spaces at either end don't count.
    void quantityCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");

        QTest::addRow("empty") << "" << false;
        QTest::addRow("zero") << "0" << false;
        QTest::addRow("negative") << "-1" << false;
        QTest::addRow("letters") << "abc" << false;
        QTest::addRow("decimal comma") << "1,5" << false;
        QTest::addRow("decimal point") << "1.5" << true;
        QTest::addRow("spaces around") << " 2 " << true;
    }

    // The dialog opens in adding mode, so an accepted entry raises the stock of 4: "1.5" gives 5.5
    // and " 2 " gives 6. Every refused entry must keep the dialog open, mark the field and leave
    // the stock alone.
    void quantityCheck()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);

        TestDatabase db;
        const qint64 plats = fixture::category(db.connection(), QStringLiteral("Plats"));
        const qint64 id = fixture::product(db.connection(), plats, QStringLiteral("Zebu"), 4);
        auto screen = openScreen(db);
        QVERIFY(screen);
        StockAdjustmentDialog *dialog = openAdjustment(*screen, QStringLiteral("Zebu"));
        QVERIFY(dialog);
        QTest::keyClicks(dialog->quantityField(), typed);
        QSignalSpy loaded(screen.get(), &InventoryScreen::loaded);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);

        if (accepted) {
            QVERIFY(loaded.wait(5000));
            QCOMPARE(stockOf(db, id), 4 + typed.trimmed().toDouble());
            return;
        }
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->fieldError(dialog->quantityField()), QStringLiteral("Entrez une quantité positive."));
        QCOMPARE(stockOf(db, id), 4.0);
    }

    void adjustments_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<double>("expectedStock");
        QTest::addColumn<QString>("message");
        // Stock minus 3, rounded for display: adding 2.5 gives 6.5 in stock and 3.5 available,
        // shown as 4.
        QTest::addColumn<QString>("available"); // as shown afterwards

        // Stock 4, 3 of them held by a live reservation.
        QTest::addRow("add") << false << "2.5" << 6.5 << "Stock mis à jour."
                             << "4";
        QTest::addRow("remove below the reserved quantity") << true << "2" << 2.0 << "Stock mis à jour."
                                                            << "-1";
        QTest::addRow("remove everything") << true << "4" << 0.0 << "Stock mis à jour."
                                           << "-3";
        // 4 - 5 would be -1, so nothing is written: the stock stays at 4 and the card keeps 4 - 3
        // = 1.
        QTest::addRow("remove more than the stock") << true << "5" << 4.0 << "Bad state: Stock cannot become negative"
                                                    << "1";
    }

    void adjustments()
    {
        QFETCH(bool, remove);
        QFETCH(QString, quantity);
        QFETCH(double, expectedStock);
        QFETCH(QString, message);
        QFETCH(QString, available);

        TestDatabase db;
        ScopedFixedClock clock(kNoon);
        const qint64 plats = fixture::category(db.connection(), QStringLiteral("Plats"));
        const qint64 id = fixture::product(db.connection(), plats, QStringLiteral("Zebu"), 4);
        reserve(db, id, 3, QStringLiteral("active"), kNoon.addSecs(200));
        auto screen = openScreen(db);
        QVERIFY(screen);

        StockAdjustmentDialog *dialog = openAdjustment(*screen, QStringLiteral("Zebu"));
        QVERIFY(dialog);
        if (remove)
            QTest::mouseClick(dialog->modeSelector()->segment(1), Qt::LeftButton);
        QTest::keyClicks(dialog->quantityField(), quantity);
        const bool refused = message.startsWith(QLatin1String("Bad state: "));
        QSignalSpy loaded(screen.get(), &InventoryScreen::loaded);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        // The refused path doesn't count on a reload; 50 ms of event loop give the error message
        // time to appear.
        if (!refused)
            QVERIFY(loaded.wait(5000));
        else
            QTest::qWait(50);

        MessageBar *bar = MessageBar::of(screen.get());
        QVERIFY(bar && bar->isShowing());
        QCOMPARE(bar->text(), message);
        QCOMPARE(bar->kind(), refused ? MessageBar::Kind::Error : MessageBar::Kind::Success);
        QCOMPARE(stockOf(db, id), expectedStock);
        QCOMPARE(screen->cardFor(QStringLiteral("Zebu"))->metric(QStringLiteral("Disponible")), available);

        const Rows history = db.connection().query(
            QStringLiteral("SELECT adjustment, previous_quantity, new_quantity FROM inventory_history"));
        QCOMPARE(history.size(), refused ? size_t(0) : size_t(1));
        if (!refused) {
            // The recorded adjustment is signed: removing 2 from 4 gives 2 - 4 = -2. The indexes
            // follow the column order of the SELECT.
            QCOMPARE(history.front().value(0).toDouble(), expectedStock - 4);
            QCOMPARE(history.front().value(1).toDouble(), 4.0);
            QCOMPARE(history.front().value(2).toDouble(), expectedStock);
        }
    }

    // Before a removal eats into what baskets in progress hold, the dialog says how much they hold: a
    // basket placed after the list was loaded counts too.
    void reservationsAreToldBeforeRemoving_data()
    {
        // Change made after the list has loaded: a positive value is the size of an extra
        // reservation, and otherwise all reservations are released, so the -2.0 below matters only
        // by its sign.
        QTest::addColumn<double>("reservedLater");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("note"); // empty: no note

        const QString held = QStringLiteral("3 unité(s) réservée(s) par des paniers en cours.");
        QTest::addRow("adding") << 1.0 << false << "2" << QString();
        QTest::addRow("removing before typing") << 1.0 << true << "" << held;
        // The boundary: 4 - 1 = 3 still covers the 3 held, so the plain note stays and the warning
        // doesn't appear.
        QTest::addRow("removing from the free stock") << 1.0 << true << "1" << held;
        // 4 - 2 = 2 is one less than the 3 held, hence the warning with 2 - 3 = -1 available.
        QTest::addRow("removing below the reservations")
            << 1.0 << true << "2"
            << QStringLiteral("Attention : ce retrait laisse moins que les 3 unité(s) réservée(s) par des paniers en "
                              "cours. Le disponible passera à -1.");
        QTest::addRow("removing more than the stock") << 1.0 << true << "5" << held;
        QTest::addRow("no basket in progress") << -2.0 << true << "3" << QString();
    }
    void reservationsAreToldBeforeRemoving()
    {
        QFETCH(double, reservedLater);
        QFETCH(bool, remove);
        QFETCH(QString, quantity);
        QFETCH(QString, note);

        TestDatabase db;
        ScopedFixedClock clock(kNoon);
        const qint64 plats = fixture::category(db.connection(), QStringLiteral("Plats"));
        const qint64 id = fixture::product(db.connection(), plats, QStringLiteral("Zebu"), 4);
        reserve(db, id, 2, QStringLiteral("active"), kNoon.addSecs(200));
        // Expired one second before the fixed time. If it were counted, the note would say 7
        // instead of 2 + 1 = 3.
        reserve(db, id, 4, QStringLiteral("active"), kNoon.addSecs(-1));
        auto screen = openScreen(db);
        QVERIFY(screen);
        // Done between the load and the opening of the dialog: the card was built with 2 reserved,
        // so a note that says 3 can only come from a newer reading.
        if (reservedLater > 0)
            reserve(db, id, reservedLater, QStringLiteral("active"), kNoon.addSecs(250));
        else
            db.connection().execute(QStringLiteral("UPDATE stock_reservations SET status = 'released'"));

        StockAdjustmentDialog *dialog = openAdjustment(*screen, QStringLiteral("Zebu"));
        QVERIFY(dialog);
        if (remove)
            QTest::mouseClick(dialog->modeSelector()->segment(1), Qt::LeftButton);
        QTest::keyClicks(dialog->quantityField(), quantity);
        QCOMPARE(dialog->reservationNote()->isVisible(), !note.isEmpty());
        if (note.isEmpty())
            return;
        QCOMPARE(dialog->reservationNote()->text(), note);
        QVERIFY(accessibleNames(dialog).contains(note));

        // Going back to "Ajouter" drops the note; the removal itself stays allowed.
        QTest::mouseClick(dialog->modeSelector()->segment(0), Qt::LeftButton);
        QVERIFY(!dialog->reservationNote()->isVisible());
    }

    // The warning about removing below what baskets hold is read whole, in a wide window and a narrow
    // one: every line of it inside the dialog, above the buttons.
    void theWarningShowsWhole_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1280x800") << QSize(1280, 800);
        QTest::addRow("900x700") << QSize(900, 700);
    }
    void theWarningShowsWhole()
    {
        QFETCH(QSize, window);

        TestDatabase db;
        ScopedFixedClock clock(kNoon);
        const qint64 plats = fixture::category(db.connection(), QStringLiteral("Plats"));
        const qint64 id = fixture::product(db.connection(), plats, QStringLiteral("Zebu"), 4);
        reserve(db, id, 3, QStringLiteral("active"), kNoon.addSecs(200));
        auto screen = openScreen(db, window);
        QVERIFY(screen);
        StockAdjustmentDialog *dialog = openAdjustment(*screen, QStringLiteral("Zebu"));
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(dialog->modeSelector()->segment(1), Qt::LeftButton);
        QTest::keyClicks(dialog->quantityField(), QStringLiteral("2"));
        QLabel *note = dialog->reservationNote();
        QVERIFY(note->text().startsWith(QStringLiteral("Attention : ")));

        // Works out the height the wrapped text needs at the label's present width (the 10000 only
        // gives it room to grow) and compares it with the height the label has. The label's
        // position is then mapped into dialog coordinates, where it must lie inside the dialog and
        // end above the accept button.
        const auto whole = [note, dialog] {
            const QRect lines = note->fontMetrics().boundingRect(
                QRect(0, 0, note->contentsRect().width(), 10000), Qt::TextWordWrap, note->text());
            const QRect placed(note->mapTo(dialog, QPoint(0, 0)), note->size());
            const int buttons = dialog->acceptButton()->mapTo(dialog, QPoint(0, 0)).y();
            return note->isVisible() && lines.height() <= note->contentsRect().height()
                && dialog->rect().contains(placed) && placed.bottom() < buttons;
        };
        // Tried repeatedly, because the layout may still be settling after the note has appeared;
        // the measurements are taken afresh each time.
        QTRY_VERIFY2(whole(),
            qPrintable(
                QStringLiteral("%1 px for the note in a dialog of %2 px").arg(note->height()).arg(dialog->height())));
    }

    void adjustmentDialogThroughAccessibility()
    {
        TestDatabase db;
        const qint64 plats = fixture::category(db.connection(), QStringLiteral("Plats"));
        const qint64 id = fixture::product(db.connection(), plats, QStringLiteral("Zebu"), 4);
        auto screen = openScreen(db, {900, 700});
        QVERIFY(screen);

        QVERIFY(pressAccessible(
            findAccessible(screen->cardFor(QStringLiteral("Zebu")), QStringLiteral("Ajuster"), QAccessible::Button)));
        auto *dialog = qobject_cast<StockAdjustmentDialog *>(waitForDialog(QStringLiteral("Ajuster Zebu")));
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), StockAdjustmentDialog::kWidth);
        QAccessibleInterface *window = accessibleOf(dialog);
        QCOMPARE(window->role(), QAccessible::Dialog);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Ajuster Zebu"));

        // Two toggle buttons, "Ajouter" selected when the dialog opens; one is always selected.
        // (Qt exposes a checkable push button with the check box role: a toggle with its state.)
        QAccessibleInterface *add = findAccessible(dialog, QStringLiteral("Ajouter"), QAccessible::CheckBox);
        QAccessibleInterface *remove = findAccessible(dialog, QStringLiteral("Retirer"), QAccessible::CheckBox);
        QVERIFY(add && remove);
        QVERIFY(add->state().checkable && remove->state().checkable);
        QVERIFY(add->state().checked);
        QVERIFY(!remove->state().checked);
        QVERIFY(pressAccessible(remove));
        QVERIFY(remove->state().checked);
        QVERIFY(!add->state().checked);
        QCOMPARE(dialog->mode(), StockAdjustmentDialog::Mode::Remove);
        // Pressing the selected button again must not switch it off, or the dialog would be left
        // without a mode.
        QVERIFY(pressAccessible(remove));
        QVERIFY(remove->state().checked);

        QAccessibleInterface *quantity = accessibleOf(dialog->quantityField());
        QCOMPARE(quantity->text(QAccessible::Name), QStringLiteral("Quantité"));
        QVERIFY(quantity->state().editable);
        QVERIFY(!quantity->relations(QAccessible::Label).isEmpty());
        dialog->quantityField()->setText(QStringLiteral("1.5"));
        QSignalSpy loaded(screen.get(), &InventoryScreen::loaded);
        QVERIFY(pressAccessible(findAccessible(dialog, QStringLiteral("Valider"), QAccessible::Button)));
        QVERIFY(loaded.wait(5000));
        // 4 - 1.5 = 2.5 shows that the mode chosen by pressing "Retirer" was the one applied;
        // adding would give 5.5.
        QCOMPARE(stockOf(db, id), 2.5);
        QCOMPARE(screen->cardFor(QStringLiteral("Zebu"))->metric(QStringLiteral("Stock")), QStringLiteral("3"));
        QVERIFY(accessibleNames(screen->window()).contains(QStringLiteral("Stock mis à jour.")));
    }

    // Types a valid quantity first, so that an unchanged stock is due to the cancelling and not to
    // an empty field.
    void cancelledAdjustmentChangesNothing()
    {
        TestDatabase db;
        const qint64 plats = fixture::category(db.connection(), QStringLiteral("Plats"));
        const qint64 id = fixture::product(db.connection(), plats, QStringLiteral("Zebu"), 4);
        auto screen = openScreen(db);
        QVERIFY(screen);
        StockAdjustmentDialog *dialog = openAdjustment(*screen, QStringLiteral("Zebu"));
        QVERIFY(dialog);
        QTest::keyClicks(dialog->quantityField(), QStringLiteral("3"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Ajuster Zebu")));
        QTest::qWait(50);
        QCOMPARE(stockOf(db, id), 4.0);
        MessageBar *bar = MessageBar::of(screen.get());
        // Either outcome will do: the screen has no bar at all, or it has one that isn't showing.
        QVERIFY(!bar || !bar->isShowing());
    }
};

// Provides main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestInventoryScreen)
#include "tst_inventory_screen.moc"
