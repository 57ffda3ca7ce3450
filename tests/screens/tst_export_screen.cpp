/*
 * Drives the history export screen the way a user would, with mouse clicks, keys and dialogs, then
 * checks the texts, the button states and the bytes written to disk. Each test builds its own test
 * database, fixes the clock and only then creates the screen, because the default range and the
 * latest day on offer follow the clock. The usual path goes from a date picker to an export
 * button, a save dialog and a message bar, and the static helpers wait for each of these in turn.
 * Expected file content comes from the export services run on the same database, so the screen is
 * tested for passing the bytes on and not for their format.
 */
#include "common/clock.h"
#include "reports/day_closing_export_service.h"
#include "reports/day_closing_service.h"
#include "reports/inventory_history_export_service.h"
#include "reports/order_history_export_service.h"
#include "screens/exports/history_export_card.h"
#include "screens/exports/order_history_export_screen.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/busy_button.h"
#include "widgets/date_field.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/message_bar.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace WidgetDriver;

namespace {

// Every test runs at this moment, so an untouched range is 14/03/2026 to 14/03/2026. The expected
// texts, the file names ending in 20260314 and the picker's last day all depend on it, so changing
// it means changing those as well.
const QDateTime kExportNow(QDate(2026, 3, 14), QTime(12, 0));
// Save dialogs are looked up by these titles, and the accessibility test also compares the order
// title with the dialog's accessible name. A changed title makes the wait come back without a
// dialog.
const QString kOrderDialog = QStringLiteral("Enregistrer l historique en CSV");
const QString kInventoryDialog = QStringLiteral("Enregistrer l historique inventaire en CSV");
const QString kClosingsDialog = QStringLiteral("Enregistrer les clotures en CSV");
// These serve both as picker titles and, for the end field, as the accessible name of its icon
// button.
const QString kStartPicker = QStringLiteral("Choisir la date de début");
const QString kEndPicker = QStringLiteral("Choisir la date de fin");

// Lets a data row name a card before any screen exists; cardOf and dialogOf turn it into the
// widget and the save dialog title once the test runs.
enum class Card { Orders, Inventory, Closings };

// Two orders (three lines) on 10 and 12 March, one on 1 March; stock movements on 11 and 13 March.
void seedHistory(TestDatabase &db)
{
    // Call this only after the clock has been fixed, since closing the days below relies on it.
    SqliteConnection &c = db.connection();
    const qint64 drinks = fixture::category(c, QStringLiteral("Boissons"));
    const qint64 coca = fixture::product(c, drinks, QStringLiteral("Coca"), 10);
    const qint64 terrace = fixture::table(c, QStringLiteral("Terrasse"));
    // The second product name holds quotes, an accent and a semicolon, characters that matter to
    // CSV quoting and encoding, and its line has no product id.
    fixture::order(c, terrace, QStringLiteral("2026-03-10T19:30:00.000"),
        {{QStringLiteral("Coca"), 2, 3500, coca}, {QStringLiteral("Menu \"Zébu\"; frites"), 1, 12000}});
    fixture::order(c, terrace, QStringLiteral("2026-03-12T08:05:00.000"), {{QStringLiteral("Café"), 1.5, 1500}});
    // Lies before the exported period of 10 to 14 March. If the start day were ignored, the order
    // export would report 4 lines instead of 3.
    fixture::order(c, terrace, QStringLiteral("2026-03-01T12:00:00.000"), {{QStringLiteral("Hors période"), 1, 1}});
    // Both movements start from a previous quantity of 10, so the new quantities are 10 + 24 = 34
    // and 10 - 4 = 6; the second does not continue from the first.
    for (const auto &[at, adjustment] :
        {std::pair {"2026-03-11T09:00:00.000", 24.0}, {"2026-03-13T18:00:00.000", -4.0}})
        c.insert(QStringLiteral("INSERT INTO inventory_history (product_id, category_name, item_name, adjustment, "
                                "previous_quantity, new_quantity, recorded_at, created_at) "
                                "VALUES (?, 'Boissons', 'Coca', ?, 10, ?, ?, ?)"),
            {coca, adjustment, 10 + adjustment, QString::fromLatin1(at), QString::fromLatin1(at)});
    // The days of the two orders were closed (the clock stands after them).
    DayClosingService closings(db.helper());
    // Two closed days, one with a note and one with an empty one, give the two rows expected from
    // the closings export.
    closings.closeDay(QDate(2026, 3, 10), 20000, QStringLiteral("Fond de caisse rendu"), false);
    closings.closeDay(QDate(2026, 3, 12), 1500, QString(), false);
}

} // namespace

// Needed for Card to be stored in a QTest column and fetched back. The macro specialises a Qt
// template, so it has to stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Card)

class TestExportScreen : public QObject {
    Q_OBJECT

private:
    static HistoryExportCard *cardOf(OrderHistoryExportScreen &screen, Card card)
    {
        // There is no default branch, so a compiler that warns about unhandled enumerators can
        // point here when a card is added.
        switch (card) {
        case Card::Orders:
            return screen.orderCard();
        case Card::Inventory:
            return screen.inventoryCard();
        case Card::Closings:
            return screen.closingsCard();
        }
        // Reached only with a value that is none of the enumerators.
        return nullptr;
    }

    static QString dialogOf(Card card)
    {
        // Keep in step with cardOf: a test clicks the export button of one and waits for the title
        // given by the other.
        switch (card) {
        case Card::Orders:
            return kOrderDialog;
        case Card::Inventory:
            return kInventoryDialog;
        case Card::Closings:
            return kClosingsDialog;
        }
        return {};
    }

    // Opens the picker from a date field (by a click), chooses the day and confirms, or cancels.
    static void pickDay(DateField *field, const QString &pickerTitle, QDate day)
    {
        // The click goes to the inner line edit, the part of the field that the user sees and
        // hits.
        QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
        auto *picker = qobject_cast<DatePickerDialog *>(waitForDialog(pickerTitle));
        // A failed check returns from this helper only, and the calling test carries on. A caller
        // that must stop has to look at QTest::currentTestFailed(), as rangeStaysOrdered does
        // after each step.
        QVERIFY2(picker, qPrintable(pickerTitle));
        // A default-constructed QDate is invalid, which is how a data row asks for the picker to
        // be cancelled.
        if (!day.isValid()) {
            QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        } else {
            picker->calendar()->setSelectedDate(day);
            QTest::mouseClick(picker->okButton(), Qt::LeftButton);
        }
        // Waits until the picker is gone, so that a following pick with the same title cannot find
        // the old dialog.
        QTRY_VERIFY(!visibleDialog(pickerTitle));
    }

    static QFileDialog *waitForSaveDialog(const QString &title)
    {
        // Gives null when no dialog came up or when it is not a QFileDialog, so callers verify the
        // result before using it.
        return qobject_cast<QFileDialog *>(waitForDialog(title));
    }

    // Enters the path in the save dialog's file name field and confirms with Enter, as a user would.
    static void saveAs(QFileDialog *dialog, const QString &path)
    {
        // This is the object name of the name field inside Qt's own file dialog. A native system
        // dialog has no such child, and the check would then fail.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setFocus();
        // Set at once rather than typed, so that no completion list pops up over the field.
        name->setText(path);
        // Return accepts the dialog. When the file already exists, a confirmation box opens within
        // this call, so its answer must be arranged beforehand with answerNextMessageBox.
        QTest::keyClick(name, Qt::Key_Return);
    }

    // Answers the next message box the dialog opens (its own event loop runs meanwhile).
    static void answerNextMessageBox(QWidget *owner, QMessageBox::StandardButton answer, bool *answered)
    {
        // Must be called before the action that opens the box: that action blocks in the box's
        // event loop, where only something like this timer still runs. The timer belongs to the
        // owner and goes away with it if no box ever appears. The answered flag must stay alive
        // for as long as the timer can fire.
        auto *poll = new QTimer(owner);
        QObject::connect(poll, &QTimer::timeout, owner, [owner, poll, answer, answered] {
            for (QMessageBox *box : owner->findChildren<QMessageBox *>()) {
                // Skips boxes that are hidden or lack the wanted button, and tries again at the
                // next tick.
                if (box->isVisible() && box->button(answer)) {
                    *answered = true;
                    // The flag is set before the click because the click closes the box and lets
                    // the blocked caller continue.
                    box->button(answer)->click();
                    // Deferred deletion is needed because the timer is still emitting the signal
                    // that runs this lambda. Returning at once keeps it to a single answer.
                    poll->deleteLater();
                    return;
                }
            }
        });
        // Checks every 20 ms, often enough to answer soon after the box appears.
        poll->start(20);
    }

    static void waitForMessage(QWidget *screen, const QString &text, MessageBar::Kind kind)
    {
        // Only the appearance of the bar is waited for; text and kind are then compared once. A
        // bar still showing an earlier message meets the wait at once, so hide it first when the
        // next message may come late. The pointer is tested on each retry before it is used.
        QTRY_VERIFY(MessageBar::of(screen) && MessageBar::of(screen)->isShowing());
        QCOMPARE(MessageBar::of(screen)->text(), text);
        QCOMPARE(MessageBar::of(screen)->kind(), kind);
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        // An unreadable file gives an empty array, which cannot equal an expected export because
        // those begin with a byte order mark.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

private Q_SLOTS:
    // QTest runs the slots of this section as tests, which is why the helpers stand in the plain
    // private section above. This one checks the state before any input: both ends of the range
    // are today and the buttons are ready.
    void opensOnTodayWithTheColumnsOfEachFile()
    {
        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        OrderHistoryExportScreen screen(db.helper());
        screen.resize(1280, 800);
        screen.show();

        QCOMPARE(screen.fromDate(), QDate(2026, 3, 14));
        QCOMPARE(screen.toDate(), QDate(2026, 3, 14));
        QCOMPARE(screen.orderCard()->title(), QStringLiteral("Export historique"));
        QCOMPARE(screen.orderCard()->summary(),
            QStringLiteral("Période sélectionnée : du 14/03/2026 au 14/03/2026 inclus. Colonnes exportées : Date, "
                           "Heure, Table, Catégorie, Produit, Quantité, Prix unitaire, Prix, Référence paiement."));
        QCOMPARE(screen.inventoryCard()->title(), QStringLiteral("Export historique inventaires"));
        QCOMPARE(screen.inventoryCard()->summary(),
            QStringLiteral("Période sélectionnée : du 14/03/2026 au 14/03/2026 inclus. Colonnes exportées : Date ; "
                           "Heure ; Catégorie ; Item ; Ajustement ; Ancienne valeur ; Nouvelle valeur."));
        for (HistoryExportCard *card : {screen.orderCard(), screen.inventoryCard()}) {
            QCOMPARE(card->fromField()->text(), QStringLiteral("14/03/2026"));
            QCOMPARE(card->toField()->text(), QStringLiteral("14/03/2026"));
            QCOMPARE(card->exportButton()->text(), QStringLiteral("Exporter en CSV"));
            QVERIFY(card->exportButton()->isEnabled());
            // Checks a minimum height of 56 pixels, while the field width below must match
            // exactly. Both come from the layout, so the screen is sized and shown first.
            QVERIFY(card->exportButton()->height() >= 56);
            QCOMPARE(card->fromField()->lineEdit()->width(), DateField::kFieldWidth);
        }
    }

    // Each step picks a day on one card's start or end field (an invalid day cancels the picker); both
    // cards then show the one shared range.
    void rangeStaysOrdered_data()
    {
        // The three lists are read with the same index, so they must have equal lengths. The from
        // and to columns hold the range expected after the last step.
        QTest::addColumn<QList<Card>>("cards");
        QTest::addColumn<QList<bool>>("starts");
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");

        const QDate d1(2026, 3, 1), d5(2026, 3, 5), d10(2026, 3, 10), d12(2026, 3, 12), today(2026, 3, 14);
        // The range starts as 14 to 14. An end of 10 would fall before the start, so the start is
        // pulled back and the result is 10 to 10.
        QTest::addRow("end before start moves the start")
            << QList {Card::Orders} << QList {false} << QList {d10} << d10 << d10;
        // The first step gives 10 to 10; a start of 12 then passes the end, which moves along to
        // 12.
        QTest::addRow("start after end moves the end")
            << QList {Card::Orders, Card::Orders} << QList {false, true} << QList {d10, d12} << d12 << d12;
        // A start of 1 is still before the end of 14, so only the start changes.
        QTest::addRow("start before end keeps the end")
            << QList {Card::Inventory} << QList {true} << QList {d1} << d1 << today;
        // The order card sets 1 to 14, then the inventory card shortens it to 1 to 5. This works
        // only if both cards change the same range.
        QTest::addRow("end after start keeps the start, across cards")
            << QList {Card::Orders, Card::Inventory} << QList {true, false} << QList {d1, d5} << d1 << d5;
        // An end of 5 already pulls the start to 5, and choosing 5 again as the start must leave 5
        // to 5.
        QTest::addRow("start equal to end")
            << QList {Card::Inventory, Card::Orders} << QList {false, true} << QList {d5, d5} << d5 << d5;
        // The first step gives 5 to 14. The invalid day then cancels the end picker, and the end
        // must remain 14.
        QTest::addRow("cancelled picker changes nothing")
            << QList {Card::Orders, Card::Inventory} << QList {true, false} << QList {d5, QDate()} << d5 << today;
    }

    void rangeStaysOrdered()
    {
        QFETCH(QList<Card>, cards);
        QFETCH(QList<bool>, starts);
        QFETCH(QList<QDate>, days);
        QFETCH(QDate, from);
        QFETCH(QDate, to);

        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        OrderHistoryExportScreen screen(db.helper());
        screen.resize(1280, 800);
        screen.show();
        for (int i = 0; i < days.size(); ++i) {
            HistoryExportCard *card = cardOf(screen, cards.at(i));
            pickDay(starts.at(i) ? card->fromField() : card->toField(), starts.at(i) ? kStartPicker : kEndPicker,
                days.at(i));
            // Stops at the first pick that failed, since later steps would work from the wrong
            // range and hide the cause.
            if (QTest::currentTestFailed())
                return;
        }

        QCOMPARE(screen.fromDate(), from);
        QCOMPARE(screen.toDate(), to);
        const QString fromText = from.toString(QStringLiteral("dd/MM/yyyy"));
        const QString toText = to.toString(QStringLiteral("dd/MM/yyyy"));
        // Both cards are compared even when only one was used, to show that each follows the
        // shared range in its fields and its summary.
        for (HistoryExportCard *card : {screen.orderCard(), screen.inventoryCard()}) {
            QCOMPARE(card->fromField()->text(), fromText);
            QCOMPARE(card->toField()->text(), toText);
            QVERIFY(card->summary().startsWith(
                QStringLiteral("Période sélectionnée : du %1 au %2 inclus. ").arg(fromText, toText)));
        }
    }

    void pickerOffersTheDaysFrom2020ToToday()
    {
        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        OrderHistoryExportScreen screen(db.helper());
        screen.show();
        // Moving the end to 9 March also moves the start from 14 to 9, which is why the start
        // picker below opens on the 9th.
        pickDay(screen.orderCard()->toField(), kEndPicker, QDate(2026, 3, 9));

        // By keyboard: Enter on the start field opens the picker on the current start day.
        screen.inventoryCard()->fromField()->lineEdit()->setFocus();
        QTest::keyClick(screen.inventoryCard()->fromField()->lineEdit(), Qt::Key_Return);
        auto *picker = qobject_cast<DatePickerDialog *>(waitForDialog(kStartPicker));
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 3, 9));
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
        // The last day offered is the fixed today, so a future day cannot be chosen.
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2026, 3, 14));
        // Keys are sent to the child that has the focus inside the calendar, as that child handles
        // them. Left moves from the 9th to the 8th and Return confirms it.
        QTest::keyClick(picker->calendar()->focusWidget(), Qt::Key_Left);
        QTest::keyClick(picker->calendar()->focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!visibleDialog(kStartPicker));
        QCOMPARE(screen.fromDate(), QDate(2026, 3, 8));
        QCOMPARE(screen.toDate(), QDate(2026, 3, 9));

        // The end picker opens on the current end day.
        QTest::keyClick(screen.orderCard()->toField()->lineEdit(), Qt::Key_Down, Qt::AltModifier);
        picker = qobject_cast<DatePickerDialog *>(waitForDialog(kEndPicker));
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 3, 9));
        // Escape closes the picker without a choice, so the end must still be the 9th.
        QTest::keyClick(picker, Qt::Key_Escape);
        QTRY_VERIFY(!visibleDialog(kEndPicker));
        QCOMPARE(screen.toDate(), QDate(2026, 3, 9));
    }

    // The file holds exactly the service's bytes, under the proposed name, whatever the card and
    // whether the period has rows.
    void savesTheServiceBytes_data()
    {
        // An unseeded row uses the same period on an empty database, where the export must still
        // succeed and write a file.
        QTest::addColumn<Card>("card");
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QString>("proposedName");
        QTest::addColumn<QString>("message");

        // The period holds two lines from 10 March and one from 12 March, hence 3; lines are
        // counted, not orders.
        QTest::addRow("orders with rows")
            << Card::Orders << true << QStringLiteral("historique-commandes-20260310-20260314.csv")
            << QStringLiteral("CSV exporté avec succès (3 ligne(s)).");
        QTest::addRow("orders without row")
            << Card::Orders << false << QStringLiteral("historique-commandes-20260310-20260314.csv")
            << QStringLiteral("CSV exporté avec succès. Aucune ligne de commande sur la période.");
        // The movements of 11 and 13 March both fall within the period, hence 2.
        QTest::addRow("inventory with rows")
            << Card::Inventory << true << QStringLiteral("historique-inventaire-20260310-20260314.csv")
            << QStringLiteral("CSV inventaire exporté avec succès (2 ligne(s)).");
        QTest::addRow("inventory without row")
            << Card::Inventory << false << QStringLiteral("historique-inventaire-20260310-20260314.csv")
            << QStringLiteral("CSV inventaire exporté avec succès. Aucun mouvement sur la période.");
        // One row for each closed day, 10 and 12 March.
        QTest::addRow("closings with rows")
            << Card::Closings << true << QStringLiteral("clotures-20260310-20260314.csv")
            << QStringLiteral("CSV clôtures exporté avec succès (2 ligne(s)).");
        QTest::addRow("closings without row")
            << Card::Closings << false << QStringLiteral("clotures-20260310-20260314.csv")
            << QStringLiteral("CSV clôtures exporté avec succès. Aucune clôture sur la période.");
    }

    void savesTheServiceBytes()
    {
        QFETCH(Card, card);
        QFETCH(bool, seeded);
        QFETCH(QString, proposedName);
        QFETCH(QString, message);

        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        if (seeded)
            seedHistory(db);
        const QDate from(2026, 3, 10), to(2026, 3, 14);
        // Built directly by the matching service from the same database and period, before the
        // screen exists, so the comparison does not depend on anything the screen does.
        const QByteArray expected = card == Card::Orders
            ? OrderHistoryExportService(db.helper()).buildCsvExport(from, to).utf8Bytes()
            : card == Card::Inventory ? InventoryHistoryExportService(db.helper()).buildCsvExport(from, to).utf8Bytes()
                                      : DayClosingExportService(db.helper()).buildCsvExport(from, to).utf8Bytes();
        // The UTF-8 byte order mark must come first; it also proves that the expected content is
        // not empty.
        QVERIFY(expected.startsWith("\xEF\xBB\xBF"));

        OrderHistoryExportScreen screen(db.helper());
        screen.resize(1280, 800);
        screen.show();
        HistoryExportCard *exportCard = cardOf(screen, card);
        // Only the start is picked. The end stays at today, 14 March, which equals the upper bound
        // given to the service.
        pickDay(exportCard->fromField(), kStartPicker, from);

        QTest::mouseClick(exportCard->exportButton(), Qt::LeftButton);
        QFileDialog *dialog = waitForSaveDialog(dialogOf(card));
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->nameFilters(), QStringList {QStringLiteral("CSV (*.csv)")});
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("csv"));
        // The dialog returns full paths, so only the last part is compared. Reading with value(0)
        // gives an empty string instead of an assertion if nothing is selected.
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), proposedName);
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), proposedName);

        // Removed with its content when the test ends. The absolute path typed below takes the
        // file here, whatever folder the dialog opened in.
        QTemporaryDir folder;
        const QString path = folder.filePath(proposedName);
        saveAs(dialog, path);
        waitForMessage(&screen, message, MessageBar::Kind::Success);
        QCOMPARE(fileBytes(path), expected);
        // The busy state must already be cleared by the time the message is visible.
        QVERIFY(!exportCard->isBusy());
        QCOMPARE(exportCard->exportButton()->text(), QStringLiteral("Exporter en CSV"));
        // Only the file itself: no temporary left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {proposedName});
    }

    void replacesAnExistingFileWhole()
    {
        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("export.csv"));
        {
            // The inner block closes the file, and so flushes it, before the export replaces it.
            // Any filler byte left behind would make the final comparison fail.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(4096, 'x'));
        }
        OrderHistoryExportScreen screen(db.helper());
        screen.show();
        QTest::mouseClick(screen.orderCard()->exportButton(), Qt::LeftButton);
        QFileDialog *dialog = waitForSaveDialog(kOrderDialog);
        QVERIFY(dialog);
        // The dialog asks before replacing; the user confirms.
        bool asked = false;
        answerNextMessageBox(dialog, QMessageBox::Yes, &asked);
        saveAs(dialog, path);
        // Proves that the confirmation really appeared; the content check alone would also pass
        // after a silent replacement.
        QTRY_VERIFY(asked);
        waitForMessage(&screen, QStringLiteral("CSV exporté avec succès. Aucune ligne de commande sur la période."),
            MessageBar::Kind::Success);
        // No picker was used, so the exported period is today alone at both ends.
        QCOMPARE(fileBytes(path),
            OrderHistoryExportService(db.helper()).buildCsvExport(kExportNow.date(), kExportNow.date()).utf8Bytes());
    }

    void cancellingWritesNothing_data()
    {
        QTest::addColumn<Card>("card");
        QTest::addColumn<bool>("byKeyboard");
        QTest::addRow("orders, Cancel button") << Card::Orders << false;
        QTest::addRow("inventory, Escape key") << Card::Inventory << true;
        QTest::addRow("closings, Escape key") << Card::Closings << true;
    }

    void cancellingWritesNothing()
    {
        QFETCH(Card, card);
        QFETCH(bool, byKeyboard);

        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        seedHistory(db);
        QTemporaryDir folder;
        OrderHistoryExportScreen screen(db.helper());
        screen.show();
        HistoryExportCard *exportCard = cardOf(screen, card);
        QTest::mouseClick(exportCard->exportButton(), Qt::LeftButton);
        QFileDialog *dialog = waitForSaveDialog(dialogOf(card));
        QVERIFY(dialog);
        // Points the dialog at the empty folder, so that a file written by mistake under the
        // proposed name would be seen by the last check.
        dialog->setDirectory(folder.path());
        // The keyboard rows send Escape to the name field, while the other row calls reject()
        // directly and does not click a button.
        if (byKeyboard)
            QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), Qt::Key_Escape);
        else
            dialog->reject();

        // A cancelled export is reported with the success kind, not as an error.
        waitForMessage(&screen, QStringLiteral("Export annulé."), MessageBar::Kind::Success);
        QVERIFY(!exportCard->isBusy());
        QVERIFY(exportCard->exportButton()->isEnabled());
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    void eachCardIsBusyOnlyDuringItsOwnExport()
    {
        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        seedHistory(db);
        QTemporaryDir folder;
        OrderHistoryExportScreen screen(db.helper());
        screen.resize(1280, 800);
        screen.show();
        BusyButton *orders = screen.orderCard()->exportButton();
        BusyButton *inventory = screen.inventoryCard()->exportButton();

        // Set on the order card but valid for both, which is why the inventory export below finds
        // its 2 rows and the order export its 3 lines.
        pickDay(screen.orderCard()->fromField(), kStartPicker, QDate(2026, 3, 10));
        QTest::mouseClick(orders, Qt::LeftButton);
        QFileDialog *orderDialog = waitForSaveDialog(kOrderDialog);
        QVERIFY(orderDialog);
        // The button counts as busy from the click onwards, so already while the save dialog waits
        // for the user.
        QCOMPARE(orders->text(), QStringLiteral("Export en cours..."));
        QVERIFY(!orders->isEnabled());
        QVERIFY(orders->isSpinning());
        QCOMPARE(inventory->text(), QStringLiteral("Exporter en CSV"));
        QVERIFY(inventory->isEnabled());
        QVERIFY(!inventory->isSpinning());

        // The busy card ignores a second request; the other card runs its own export meanwhile.
        QTest::mouseClick(orders, Qt::LeftButton);
        QTest::mouseClick(inventory, Qt::LeftButton);
        QFileDialog *inventoryDialog = waitForSaveDialog(kInventoryDialog);
        QVERIFY(inventoryDialog);
        // One dialog for each card. A third would mean that the second click on the busy order
        // button had started another export.
        QCOMPARE(screen.findChildren<QFileDialog *>().size(), 2);
        QVERIFY(!inventory->isEnabled());
        saveAs(inventoryDialog, folder.filePath(QStringLiteral("inventaire.csv")));
        waitForMessage(
            &screen, QStringLiteral("CSV inventaire exporté avec succès (2 ligne(s))."), MessageBar::Kind::Success);
        QVERIFY(inventory->isEnabled());
        // The finished inventory export must release only its own card; the order export still
        // waits in its open dialog.
        QVERIFY(!orders->isEnabled());
        QVERIFY(orderDialog->isVisible());

        // The first export can still be completed after the second, so neither depends on the
        // order in which the dialogs close.
        saveAs(orderDialog, folder.filePath(QStringLiteral("commandes.csv")));
        waitForMessage(&screen, QStringLiteral("CSV exporté avec succès (3 ligne(s))."), MessageBar::Kind::Success);
        QVERIFY(orders->isEnabled());
        QCOMPARE(orders->text(), QStringLiteral("Exporter en CSV"));
        QVERIFY(!orders->isSpinning());
    }

    void failuresAreReportedAndClearTheBusyState()
    {
        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        OrderHistoryExportScreen screen(db.helper());
        screen.show();

        // The file cannot be created where the user chose.
        QTest::mouseClick(screen.orderCard()->exportButton(), Qt::LeftButton);
        QFileDialog *dialog = waitForSaveDialog(kOrderDialog);
        QVERIFY(dialog);
        // On Linux, /proc is a virtual file system in which no ordinary file can be created, even
        // with administrator rights, so the failure does not depend on who runs the test.
        saveAs(dialog, QStringLiteral("/proc/servora-export-test.csv"));
        // waitForMessage compares whole texts, but this one ends with a reason that is not fixed
        // here, so only its beginning is checked.
        QTRY_VERIFY(MessageBar::of(&screen) && MessageBar::of(&screen)->isShowing());
        QCOMPARE(MessageBar::of(&screen)->kind(), MessageBar::Kind::Error);
        QVERIFY2(MessageBar::of(&screen)->text().startsWith(
                     QStringLiteral("Export CSV impossible: /proc/servora-export-test.csv : ")),
            qPrintable(MessageBar::of(&screen)->text()));
        QVERIFY(!screen.orderCard()->isBusy());
        QVERIFY(!QFile::exists(QStringLiteral("/proc/servora-export-test.csv")));

        // The history cannot be read: no dialog, the error, and the card is free again.
        db.connection().execute(QStringLiteral("DROP TABLE inventory_history"));
        // Hides the first error; otherwise the wait below would be met at once by the old message.
        MessageBar::of(&screen)->hide();
        QTest::mouseClick(screen.inventoryCard()->exportButton(), Qt::LeftButton);
        QTRY_VERIFY(MessageBar::of(&screen)->isShowing());
        QCOMPARE(MessageBar::of(&screen)->kind(), MessageBar::Kind::Error);
        QVERIFY2(MessageBar::of(&screen)->text().startsWith(QStringLiteral("Export CSV impossible: ")),
            qPrintable(MessageBar::of(&screen)->text()));
        // Together with the error, this shows that the rows are read before the user is asked for
        // a file name.
        QVERIFY(!visibleDialog(kInventoryDialog));
        QVERIFY(!screen.inventoryCard()->isBusy());
        QVERIFY(screen.inventoryCard()->exportButton()->isEnabled());
    }

    void leavingDuringAnExportShowsNothing()
    {
        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        QWidget window;
        window.resize(1280, 800);
        // The screen is a child of a separate window, so that the window survives its deletion and
        // can be searched for a leftover message. QPointer turns null once its object is
        // destroyed.
        QPointer<OrderHistoryExportScreen> screen = new OrderHistoryExportScreen(db.helper(), &window);
        window.show();
        QTest::mouseClick(screen->orderCard()->exportButton(), Qt::LeftButton);
        QPointer<QFileDialog> dialog = waitForSaveDialog(kOrderDialog);
        QVERIFY(dialog);
        // A second export is started so that the screen is deleted with two save dialogs pending.
        QTest::mouseClick(screen->inventoryCard()->exportButton(), Qt::LeftButton);
        QVERIFY(waitForSaveDialog(kInventoryDialog));

        delete screen.data();
        // Runs the event loop for 50 ms, giving a late reply from an interrupted export the chance
        // to show up before the checks.
        QTest::qWait(50);
        // The dialog must have been destroyed along with the screen, not just hidden.
        QVERIFY(!dialog);
        QVERIFY(!visibleDialog(kOrderDialog));
        QVERIFY(!visibleDialog(kInventoryDialog));
        // A window that never had a message bar is as good as one whose bar is hidden.
        QVERIFY(!MessageBar::of(&window) || !MessageBar::of(&window)->isShowing());
    }

    void accessibleToAssistiveTechnology()
    {
        TestDatabase db;
        ScopedFixedClock clock(kExportNow);
        OrderHistoryExportScreen screen(db.helper());
        screen.resize(1280, 800);
        screen.show();
        // The window must be on screen first, so that the states and names read below are those of
        // a visible screen.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        const QStringList names = accessibleNames(&screen);
        for (const QString &text :
            {QStringLiteral("Export historique"), QStringLiteral("Export historique inventaires"),
                QStringLiteral("Export clôtures"), screen.closingsCard()->summary(),
                QStringLiteral("Exportez l’historique des commandes sur une plage de dates inclusive au format CSV."),
                QStringLiteral("Exportez l’historique des ajustements de l’inventaire sur une plage de dates "
                               "inclusive au format CSV."),
                screen.orderCard()->summary(), screen.inventoryCard()->summary(), QStringLiteral("Depuis"),
                QStringLiteral("Jusqu’à"), QStringLiteral("Exporter en CSV")})
            QVERIFY2(names.contains(text), qPrintable(text));

        // Each card is a container named by its title, holding its own fields and button.
        for (HistoryExportCard *card : {screen.orderCard(), screen.inventoryCard(), screen.closingsCard()}) {
            QAccessibleInterface *node = accessibleOf(card);
            QCOMPARE(node->text(QAccessible::Name), card->title());
            QAccessibleInterface *from = findAccessible(card, QStringLiteral("Depuis"), QAccessible::EditableText);
            QVERIFY(from);
            QCOMPARE(from->text(QAccessible::Value), QStringLiteral("14/03/2026"));
            // The text cannot be typed over, since days are chosen in the picker, yet the field
            // must take the focus so that the keyboard can open it.
            QVERIFY(from->state().readOnly);
            QVERIFY(from->state().focusable);
            QAccessibleInterface *to = findAccessible(card, QStringLiteral("Jusqu’à"), QAccessible::EditableText);
            QVERIFY(to);
            QCOMPARE(to->text(QAccessible::Value), QStringLiteral("14/03/2026"));
            // The labels name their fields.
            const auto labelled = from->relations(QAccessible::Label);
            // Each relation is a pair whose first part is the related element, here the label;
            // exactly one must be attached to the field.
            QCOMPARE(labelled.size(), 1);
            QCOMPARE(labelled.first().first->text(QAccessible::Name), QStringLiteral("Depuis"));
            QVERIFY(findAccessible(card, QStringLiteral("Exporter en CSV"), QAccessible::PushButton));
        }

        // The icon button of a date field opens its picker.
        QAccessibleInterface *pickEnd = findAccessible(screen.inventoryCard(), kEndPicker, QAccessible::PushButton);
        QVERIFY(pressAccessible(pickEnd));
        auto *picker = qobject_cast<DatePickerDialog *>(waitForDialog(kEndPicker));
        QVERIFY(picker);
        // An end of 2 March lies before the start of 14 March, so the start follows. The order
        // card's start field therefore shows 02/03/2026 although the inventory card's end was
        // changed.
        picker->calendar()->setSelectedDate(QDate(2026, 3, 2));
        QTest::mouseClick(picker->okButton(), Qt::LeftButton);
        // Searches again on every retry, so the value is always read afresh while the change makes
        // its way to the other card.
        QTRY_COMPARE(findAccessible(screen.orderCard(), QStringLiteral("Depuis"), QAccessible::EditableText)
                         ->text(QAccessible::Value),
            QStringLiteral("02/03/2026"));

        // Pressing the export button starts the export; the busy button is announced as unavailable.
        QVERIFY(pressAccessible(findAccessible(screen.orderCard(), QStringLiteral("Exporter en CSV"))));
        QFileDialog *dialog = waitForSaveDialog(kOrderDialog);
        QVERIFY(dialog);
        // The accessible name follows the button text, so the busy button is found under its new
        // text.
        QAccessibleInterface *busy
            = findAccessible(screen.orderCard(), QStringLiteral("Export en cours..."), QAccessible::PushButton);
        QVERIFY(busy);
        QVERIFY(busy->state().disabled);
        QVERIFY(accessibleOf(dialog)->role() == QAccessible::Dialog);
        QCOMPARE(accessibleOf(dialog)->text(QAccessible::Name), kOrderDialog);
        dialog->reject();
        waitForMessage(&screen, QStringLiteral("Export annulé."), MessageBar::Kind::Success);
        // The outcome must also be reachable by name in the accessibility tree, not only visible
        // in the bar.
        QVERIFY(findAccessible(&screen, QStringLiteral("Export annulé.")));
    }
};

// Creates the application object and runs the tests. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestExportScreen)
#include "tst_export_screen.moc"
