/*
 * Checks the support page against one table of expected cards, written in the order the page has
 * to show them. The first test compares titles and lines through the accessibility tree, and the
 * second flattens the same table into a list of values and tries selection and copy on each. Both
 * match by position, so a card or line added to the page has to be added to the table at the same
 * place.
 */
#include "screens/support/support_info_card.h"
#include "screens/support/support_screen.h"
#include "support/widget_driver.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

using namespace WidgetDriver;

namespace {

// One card as the page should show it: its title, then its label and value pairs from top to
// bottom.
struct ExpectedCard {
    QString title;
    QList<SupportInfoCard::Line> lines;
};

// The address and the number come from SupportScreen itself, so changing a contact does not break
// the tests. The other texts are written out and must match exactly. The lines add up to 2 + 4 + 1
// = 7 values.
QList<ExpectedCard> expectedCards()
{
    const QString email = SupportScreen::emailAddress();
    const QString subject = QStringLiteral("Objet recommandé");
    const QString module = QStringLiteral("Module disponible");
    return {
        {QStringLiteral("Vous voulez informer d'un bug ?"),
            {{QStringLiteral("Envoyez un email à"), email}, {subject, QStringLiteral("Bug : Servora")}}},
        {QStringLiteral("Vous voulez utiliser les fonctionnalités avancées non présentes dans la version gratuite ?"),
            {{module, QStringLiteral("Mobile banking")},
                {module, QStringLiteral("Dashboard plus complet concernant les ventes")},
                {QStringLiteral("Contacter"), email}, {subject, QStringLiteral("Upgrade Request : Servora")}}},
        {QStringLiteral("Discuter directement avec le support"),
            {{QStringLiteral("Téléphone"), SupportScreen::phoneNumber()}}},
    };
}

} // namespace

class TestSupportScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheContactsOfEachNeed()
    {
        // The expected cards reuse these two strings, so an empty one would match itself. They are
        // therefore checked on their own first.
        QVERIFY(SupportScreen::emailAddress().contains(QLatin1Char('@')));
        QVERIFY(!SupportScreen::phoneNumber().trimmed().isEmpty());

        SupportScreen screen;
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        const QList<ExpectedCard> expected = expectedCards();
        const QList<SupportInfoCard *> cards = screen.infoCards();
        // Compared before the loop, which reads both lists with the same index.
        QCOMPARE(cards.size(), expected.size());
        for (qsizetype i = 0; i < cards.size(); ++i) {
            SupportInfoCard *card = cards.at(i);
            QCOMPARE(card->title(), expected.at(i).title);
            // A card is a container named by its title that holds each line's label and value.
            QAccessibleInterface *node = accessibleOf(card);
            QCOMPARE(node->text(QAccessible::Name), expected.at(i).title);
            const QStringList names = accessibleNames(card);
            // Label and value in turn, such as "Téléphone" followed by the number. A label used on
            // two lines, like the module one, is expected twice.
            QStringList lineTexts;
            for (const SupportInfoCard::Line &line : expected.at(i).lines)
                lineTexts << line.label << line.value;
            QStringList shown = names;
            shown.removeFirst(); // the card's own name
            // The title is also shown inside the card, so it is taken out before the rest is
            // compared with the lines in exact order.
            shown.removeAll(expected.at(i).title);
            QCOMPARE(shown, lineTexts);
        }

        const QStringList names = accessibleNames(&screen);
        for (const QString &text : {QStringLiteral("Support"),
                 QStringLiteral("Retrouvez ici les bons contacts pour signaler un bug, demander une version plus "
                                "avancée, ou échanger directement avec le support."),
                 QStringLiteral("Utilisez cette page comme mémo rapide pour orienter votre équipe vers le bon canal "
                                "selon le besoin.")})
            QVERIFY2(names.contains(text), qPrintable(text));

        // A static page: nothing to press.
        QVERIFY(screen.findChildren<QAbstractButton *>().isEmpty());
    }

    // Each value can be selected with the mouse or the keyboard and copied to the clipboard.
    void everyValueIsSelectableAndCopyable()
    {
        SupportScreen screen;
        screen.resize(900, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        QStringList values;
        for (const ExpectedCard &card : expectedCards()) {
            for (const SupportInfoCard::Line &line : card.lines)
                values << line.value;
        }
        // Found by object name, which leaves out the titles and the labels in front of the values.
        const QList<QLabel *> labels = screen.findChildren<QLabel *>(QStringLiteral("supportValue"));
        QCOMPARE(labels.size(), values.size());

        for (qsizetype i = 0; i < labels.size(); ++i) {
            QLabel *label = labels.at(i);
            QCOMPARE(label->text(), values.at(i));
            QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
            QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
            // With this policy the label handles the right click itself and can offer its own copy
            // menu.
            QCOMPARE(label->contextMenuPolicy(), Qt::DefaultContextMenu);

            // Keyboard: reach the value, select all, copy.
            QGuiApplication::clipboard()->clear();
            // The clipboard has just been emptied, so the text found in it below has to come from
            // this label and not from the one before.
            label->setFocus(Qt::TabFocusReason);
            QVERIFY(label->hasFocus());
            // The platform's standard shortcuts are sent to the label, so no key combination is
            // fixed here.
            QTest::keySequence(label, QKeySequence::SelectAll);
            QCOMPARE(label->selectedText(), values.at(i));
            QTest::keySequence(label, QKeySequence::Copy);
            QCOMPARE(QGuiApplication::clipboard()->text(), values.at(i));

            // Assistive technology reads the value as the label's name and can focus it.
            QAccessibleInterface *node = accessibleOf(label);
            QCOMPARE(node->text(QAccessible::Name), values.at(i));
            QCOMPARE(node->role(), QAccessible::StaticText);
            QVERIFY(node->state().focusable);
        }

        // Mouse: a drag across the telephone number selects it whole.
        QLabel *phone = labels.last();
        // Drops the selection left by the keyboard part, so that the last comparison measures the
        // drag alone. The number is the last label because its card is the last one.
        phone->setSelection(0, 0);
        const int y = phone->height() / 2;
        // Pressed and released one pixel inside the left and right edges, at mid-height, so that
        // the drag passes over the whole text.
        QTest::mousePress(phone, Qt::LeftButton, {}, QPoint(1, y));
        QTest::mouseMove(phone, QPoint(phone->width() - 1, y));
        QTest::mouseRelease(phone, Qt::LeftButton, {}, QPoint(phone->width() - 1, y));
        QCOMPARE(phone->selectedText(), SupportScreen::phoneNumber());
    }
};

// Runs the tests under a QApplication, which the labels and the clipboard need.
QTEST_MAIN(TestSupportScreen)
#include "tst_support_screen.moc"
