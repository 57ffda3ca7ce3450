/*
 * Walks through closing a day's till from the daily summary screen: open the form, type the
 * counted cash, save, answer the question about replacing, and export the closing as a PDF.
 * Results are checked on both sides, in the widgets and accessible names as well as in the stored
 * closing read back through DayClosingService. Saving, reloading and exporting finish later in the
 * event loop, so the tests wait for signals or poll before they compare. The clock is pinned to 14
 * March 2026 at 21:00, which the titles, the seeded payments and the replace question rely on.
 */
#include "common/clock.h"
#include "common/formats.h"
#include "reports/day_closing_export_service.h"
#include "reports/day_closing_service.h"
#include "screens/daily_summary/closings_panel.h"
#include "screens/daily_summary/daily_summary_screen.h"
#include "screens/daily_summary/day_closing_dialog.h"
#include "support/catalogue_fixture.h"
#include "support/pdf_reader.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/confirm_dialog.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/message_bar.h"

#include <QCalendarWidget>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace WidgetDriver;

namespace {

// The hour matters too: the replace question quotes the moment of the earlier closing as
// 14/03/2026 21:00.
const QDateTime kNow(QDate(2026, 3, 14), QTime(21, 0));
const QString kTodayTitle = QStringLiteral("Clôture du 14/03/2026");
const QString kReplaceTitle = QStringLiteral("Remplacer la clôture ?");

// Today: 12 500 in cash, 11 000 by MVola; 10 March: 3 000 in cash.
void seedTakings(SqliteConnection &c)
{
    const qint64 terrace = fixture::table(c, QStringLiteral("Terrasse"));
    // An order alone does not say how it was paid. The payment attempt, linked through
    // confirmed_order_id, carries the provider: "manual" is shown as cash in the till and
    // "papi_mvola" as MVola. The order id makes each token different.
    const auto paid = [&](const char *at, double amount, const char *provider) {
        const qint64 order = fixture::order(c, terrace, QLatin1String(at), {{QStringLiteral("Plat"), 1, amount}});
        c.insert(QStringLiteral("INSERT INTO payment_attempts (attempt_token, table_id, amount, status, "
                                "payment_provider, cashier_status, confirmed_order_id) "
                                "VALUES (?, ?, ?, 'accepted', ?, 'confirmed', ?)"),
            {QStringLiteral("attempt-%1").arg(order), terrace, amount, QLatin1String(provider), order});
    };
    // Only the first amount is cash of the day, so the form must expect 12 500 in the till
    // although the day's takings are 23 500.
    paid("2026-03-14T12:00:00.000", 12500, "manual");
    paid("2026-03-14T13:00:00.000", 11000, "papi_mvola");
    paid("2026-03-10T20:00:00.000", 3000, "manual");
}

} // namespace

class TestDayClosingScreen : public QObject {
    Q_OBJECT

private:
    static void open(DailySummaryScreen &screen)
    {
        // The spy exists before show(), so a load that ends early cannot be missed.
        QSignalSpy loaded(&screen, &DailySummaryScreen::loaded);
        screen.resize(1280, 900);
        screen.show();
        QVERIFY(loaded.wait(5000));
    }

    static void waitForMessage(QWidget *screen, const QString &text, MessageBar::Kind kind)
    {
        // The bar may not exist yet when the wait begins, hence the null check before isShowing().
        // Text and kind are compared once it is up, so a failure reported with the right words
        // would still be caught by its kind.
        QTRY_VERIFY(MessageBar::of(screen) && MessageBar::of(screen)->isShowing());
        QCOMPARE(MessageBar::of(screen)->text(), text);
        QCOMPARE(MessageBar::of(screen)->kind(), kind);
    }

    // Opens the closing form of the shown day with a click on "Clôture".
    static DayClosingDialog *openClosing(DailySummaryScreen &screen, const QString &title)
    {
        // The dialog is waited for by its title, which contains the day, so a form opened for
        // another day is not accepted.
        clickButton(&screen, QStringLiteral("Clôture"));
        return qobject_cast<DayClosingDialog *>(waitForDialog(title));
    }

    // Types the amount and the note as a user would, then presses "Clôturer".
    static void fillAndClose(DayClosingDialog *dialog, const QString &amount, const QString &note = {})
    {
        // Cleared first so that the field holds exactly the given text. With an empty amount
        // nothing is typed and the field stays empty, which the "nothing" row below uses.
        dialog->countedCashField()->clear();
        QTest::keyClicks(dialog->countedCashField(), amount);
        if (!note.isEmpty())
            QTest::keyClicks(dialog->noteField(), note);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    }

    // Reads the database through a service of its own, independent of what the screen shows. A day
    // without a closing gives -1, which differs from all the amounts these tests expect.
    static double storedCount(TestDatabase &db, QDate day)
    {
        const std::optional<DayClosing> closing = DayClosingService(db.helper()).closingForDay(day);
        return closing ? closing->countedCash : -1;
    }

private Q_SLOTS:
    void init() { Clock::setFixed(kNow); }
    void cleanup() { Clock::reset(); }

    // One story in three steps, each building on the last: 12 000 is saved, a second count of 12
    // 500.50 is cancelled at the question, and the same count is then confirmed. The stored amount
    // is read after each step.
    void closingTheDayListsItAndASecondClosingAsksFirst()
    {
        TestDatabase db;
        seedTakings(db.connection());
        DailySummaryScreen screen(db.helper());
        open(screen);
        QVERIFY(screen.closingsPanel());
        QCOMPARE(screen.closingsPanel()->rowCount(), 0);
        QVERIFY(accessibleNames(&screen).contains(QStringLiteral("Aucune clôture enregistrée pour le moment.")));

        // The form shows the takings by way of payment and the difference as the amount is typed.
        DayClosingDialog *dialog = openClosing(screen, kTodayTitle);
        QVERIFY(dialog);
        const QStringList names = accessibleNames(dialog);
        for (const QString &text : {QStringLiteral("Espèces à la caisse"), QStringLiteral("MVola (Papi)"),
                 QStringLiteral("Total des commandes payées (2)"), QStringLiteral("Espèces comptées"),
                 QStringLiteral("Note"), QStringLiteral("Clôturer"), QStringLiteral("Annuler")})
            QVERIFY2(names.contains(text), qPrintable(text));
        QVERIFY(names.contains(formatMoney(12500)));
        QVERIFY(names.contains(formatMoney(11000)));
        // Before anything is typed only the expected cash is shown, without a difference. The 11
        // 000 paid by MVola is not part of it.
        QCOMPARE(dialog->differenceLabel()->text(), QStringLiteral("Espèces attendues : ") + formatMoney(12500));
        QTest::keyClicks(dialog->countedCashField(), QStringLiteral("12 000"));
        // 12 000 counted minus 12 500 expected is -500. The sign is part of the surrounding text,
        // and the amount after it is formatted without one.
        QCOMPARE(dialog->differenceLabel()->text(),
            QStringLiteral("Espèces attendues : ") + formatMoney(12500) + QStringLiteral(" · Écart : -")
                + formatMoney(500));
        QTest::keyClicks(dialog->noteField(), QStringLiteral("Fond de caisse rendu"));
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);

        waitForMessage(&screen, QStringLiteral("Clôture du 14/03/2026 enregistrée."), MessageBar::Kind::Success);
        // The panel is fetched again at each poll and checked for null, not kept in a variable,
        // because saving refreshes the page and an earlier pointer may no longer be valid.
        QTRY_VERIFY(screen.closingsPanel() && screen.closingsPanel()->rowOf(kNow.date()));
        QCOMPARE(storedCount(db, kNow.date()), 12000.0);
        QVERIFY(findAccessible(&screen, QStringLiteral("14/03/2026")));

        // A second closing of the same day asks first; "Annuler" keeps the first one.
        dialog = openClosing(screen, kTodayTitle);
        QVERIFY(dialog);
        // Spaces between thousands and a decimal comma are accepted: this reads as 12500.5. The
        // question appears only after that amount has been understood.
        fillAndClose(dialog, QStringLiteral("12 500,50"));
        auto *confirm = qobject_cast<ConfirmDialog *>(waitForDialog(kReplaceTitle));
        QVERIFY(confirm);
        QCOMPARE(confirm->message(),
            QStringLiteral("Le 14/03/2026 a déjà été clôturé le 14/03/2026 21:00 (espèces comptées : ")
                + formatMoney(12000) + QStringLiteral("). La nouvelle clôture remplacera l’ancienne."));
        QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
        // The question must be gone before the stored amount is read, so that the cancel has taken
        // effect; the first count must still be there.
        QTRY_VERIFY(!visibleDialog(kReplaceTitle));
        QCOMPARE(storedCount(db, kNow.date()), 12000.0);

        // "Remplacer" puts the new count in its place; still one closing for the day.
        dialog = openClosing(screen, kTodayTitle);
        QVERIFY(dialog);
        // The same amount in another spelling, with a decimal point and no spaces.
        fillAndClose(dialog, QStringLiteral("12500.5"));
        confirm = qobject_cast<ConfirmDialog *>(waitForDialog(kReplaceTitle));
        QVERIFY(confirm);
        QTest::mouseClick(confirm->actionButton(), Qt::LeftButton);
        waitForMessage(&screen, QStringLiteral("Clôture du 14/03/2026 enregistrée."), MessageBar::Kind::Success);
        QCOMPARE(storedCount(db, kNow.date()), 12500.5);
        // Counts the rows of the table itself: replacing must leave one closing for the day, not a
        // second one beside the first.
        QCOMPARE(fixture::count(db.connection(), QStringLiteral("day_closings")), 1);
        // While the panel is missing the value is -1, so polling goes on and no null pointer is
        // followed.
        QTRY_COMPARE(screen.closingsPanel() ? screen.closingsPanel()->rowCount() : -1, 1);
    }

    void anUnreadableAmountKeepsTheFormOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addRow("nothing") << QString() << QStringLiteral("Saisissez les espèces comptées dans la caisse.");
        // A point before three digits could separate thousands or decimals, 12 500 or 12.5, so the
        // form refuses to choose. 12500.5 in the test above has a single digit after the point and
        // is accepted.
        QTest::addRow("ambiguous point") << QStringLiteral(
            "12.500") << QStringLiteral("Montant illisible : écrivez par exemple 125 000, 12 500,50 ou 12500.5.");
        QTest::addRow("words") << QStringLiteral("douze mille")
                               << QStringLiteral("Montant illisible : écrivez par exemple 125 000, 12 500,50 ou "
                                                 "12500.5.");
    }

    void anUnreadableAmountKeepsTheFormOpen()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        TestDatabase db;
        // No takings are seeded, which also shows that the form opens for a day without orders.
        DailySummaryScreen screen(db.helper());
        open(screen);
        DayClosingDialog *dialog = openClosing(screen, kTodayTitle);
        QVERIFY(dialog);
        fillAndClose(dialog, typed);
        // Leaves time for a wrong save or close to happen; checked at once, the form would look
        // open in either case.
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        // The error must belong to the amount field and also be readable by assistive technology,
        // and nothing may have been written.
        QCOMPARE(dialog->fieldError(dialog->countedCashField()), error);
        QVERIFY(accessibleNames(dialog).contains(error));
        QCOMPARE(fixture::count(db.connection(), QStringLiteral("day_closings")), 0);
        dialog->reject();
    }

    void aPastDayIsClosedAndSavedAsAPdf()
    {
        TestDatabase db;
        seedTakings(db.connection());
        DailySummaryScreen screen(db.helper());
        open(screen);

        // Created after open(), so the wait below is for the reload of the picked day and not for
        // the first load.
        QSignalSpy loaded(&screen, &DailySummaryScreen::loaded);
        clickButton(&screen, QStringLiteral("Choisir une date"));
        auto *picker = qobject_cast<DatePickerDialog *>(waitForDialog(QStringLiteral("Choisir le jour à analyser")));
        QVERIFY(picker);
        picker->calendar()->setSelectedDate(QDate(2026, 3, 10));
        QTest::mouseClick(picker->okButton(), Qt::LeftButton);
        // "Clôture" acts on the day shown, so the new day has to be loaded before the button is
        // pressed.
        QVERIFY(loaded.wait(5000));

        DayClosingDialog *dialog = openClosing(screen, QStringLiteral("Clôture du 10/03/2026"));
        QVERIFY(dialog);
        // One paid order, where 14 March has two: the form follows the picked day and not the
        // clock.
        QVERIFY(accessibleNames(dialog).contains(QStringLiteral("Total des commandes payées (1)")));
        fillAndClose(dialog, QStringLiteral("3 000"));
        waitForMessage(&screen, QStringLiteral("Clôture du 10/03/2026 enregistrée."), MessageBar::Kind::Success);
        QTRY_VERIFY(screen.closingsPanel() && screen.closingsPanel()->rowOf(QDate(2026, 3, 10)));
        QCOMPARE(storedCount(db, QDate(2026, 3, 10)), 3000.0);

        // The row's PDF button saves the one-page closing where the user chooses.
        QSignalSpy finished(&screen, &DailySummaryScreen::closingPdfFinished);
        QTest::mouseClick(screen.closingsPanel()->pdfButtonOf(QDate(2026, 3, 10)), Qt::LeftButton);
        auto *save = qobject_cast<QFileDialog *>(waitForDialog(QStringLiteral("Enregistrer la clôture en PDF")));
        QVERIFY(save);
        // "fileNameEdit" is the object name Qt gives the name field of its own file dialog. A
        // native system dialog has no such child, so the test depends on the Qt one being used.
        auto *name = save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QCOMPARE(name->text(), QStringLiteral("cloture-20260310.pdf"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cloture-20260310.pdf"));
        // The full path replaces the suggested name, so the file lands in the temporary folder.
        // QTemporaryDir deletes that folder at the end of the scope, so the PDF has to be read
        // before then.
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 5000);
        waitForMessage(&screen, QStringLiteral("PDF de la clôture enregistré."), MessageBar::Kind::Success);
        QCOMPARE(PdfReader::pageCount(path), 1);
        QStringList words;
        // The reader returns single words, so they are joined with spaces before a whole phrase is
        // searched.
        for (const PdfReader::Word &word : PdfReader::words(path, 1))
            words << word.text;
        QVERIFY(words.join(u' ').contains(QStringLiteral("Clôture de caisse du 10/03/2026")));
    }

    // Cash counted with a fraction reads as typed wherever the closing shows, so that it adds up with the
    // difference: on the list, in the PDF and in the CSV. The message of the saving does not cover the row.
    void countedCashReadsTheSameEverywhere()
    {
        TestDatabase db;
        seedTakings(db.connection());
        DailySummaryScreen screen(db.helper());
        open(screen);
        screen.resize(900, 700);

        DayClosingDialog *dialog = openClosing(screen, kTodayTitle);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->countedCashField(), QStringLiteral("12 500,50"));
        // 12 500.50 minus 12 500 is +0.50. The plus sign is shown, and the cents must not be
        // rounded away.
        QCOMPARE(dialog->differenceLabel()->text(),
            QStringLiteral("Espèces attendues : ") + formatMoney(12500) + QStringLiteral(" · Écart : +")
                + QStringLiteral("0,50\u00A0MGA "));
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        waitForMessage(&screen, QStringLiteral("Clôture du 14/03/2026 enregistrée."), MessageBar::Kind::Success);
        QTRY_VERIFY(screen.closingsPanel() && screen.closingsPanel()->rowOf(kNow.date()));
        QCOMPARE(storedCount(db, kNow.date()), 12500.5);

        // The comparison is exact down to the kind of space: a narrow no-break space (U+202F)
        // between thousands and a no-break space (U+00A0) before the currency. Ordinary spaces
        // would look alike but fail.
        const QString counted = QStringLiteral("12\u202F500,50\u00A0MGA ");
        QWidget *row = screen.closingsPanel()->rowOf(kNow.date());
        // The total takes both ways of payment, 12 500 + 11 000 = 23 500, while the difference is
        // measured against the cash alone.
        const QString line = QStringLiteral("Total %1 · espèces attendues %2 · comptées %3 · écart +0,50\u00A0MGA ")
                                 .arg(formatMoney(23500), formatMoney(12500), counted);
        QVERIFY2(accessibleNames(row).contains(line), qPrintable(accessibleNames(row).join(u'|')));

        // Brought into sight, the row stays clear of the message.
        auto *scroll = screen.findChild<QScrollArea *>();
        QVERIFY(scroll);
        scroll->ensureWidgetVisible(row);
        MessageBar *bar = MessageBar::of(&screen);
        QVERIFY(bar && bar->isShowing());
        // Tells the bar which widget it must leave uncovered. The bar may move a moment later, so
        // the overlap is polled below.
        bar->setSubject(row);
        // The row sits inside the scroll area and its own position is relative to its parent. It
        // is mapped to the screen's coordinates so that the two rectangles can be compared.
        const QRect rowInWindow(row->mapTo(&screen, QPoint(0, 0)), row->size());
        QTRY_VERIFY(!bar->geometry().intersects(rowInWindow));

        const QString csv
            = DayClosingExportService(db.helper()).buildCsv(DayClosingService(db.helper()).latestClosings(1));
        // The CSV writes numbers for programs: a decimal point, two decimals, no spaces between
        // thousands and a sign on the difference. The two quoted fields must stand next to each
        // other.
        QVERIFY2(csv.contains(QStringLiteral("\"12500.50\";\"+0.50\"")), qPrintable(csv));

        QSignalSpy finished(&screen, &DailySummaryScreen::closingPdfFinished);
        QTest::mouseClick(screen.closingsPanel()->pdfButtonOf(kNow.date()), Qt::LeftButton);
        auto *save = qobject_cast<QFileDialog *>(waitForDialog(QStringLiteral("Enregistrer la clôture en PDF")));
        QVERIFY(save);
        auto *name = save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cloture.pdf"));
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 5000);
        QStringList words;
        for (const PdfReader::Word &word : PdfReader::words(path, 1))
            words << word.text;
        const QString text = words.join(u' ');
        // Only "500,50" is searched, without the thousands before it, so the check does not depend
        // on how the narrow space comes out of the PDF text.
        QVERIFY2(text.contains(QStringLiteral("500,50")) && text.contains(QStringLiteral("+0,50")), qPrintable(text));
    }

    void theClosingIsReachableByKeyboardAndAssistiveTechnology()
    {
        TestDatabase db;
        DailySummaryScreen screen(db.helper());
        open(screen);
        QAccessibleInterface *button = findAccessible(&screen, QStringLiteral("Clôture"), QAccessible::PushButton);
        QVERIFY(button);
        QVERIFY(button->state().focusable);
        QVERIFY(findAccessible(&screen, QStringLiteral("Clôtures enregistrées")));
        QVERIFY(pressAccessible(button));
        DayClosingDialog *dialog = qobject_cast<DayClosingDialog *>(waitForDialog(kTodayTitle));
        QVERIFY(dialog);
        // The amount field has the focus; Tab leads to the note, and from the note onwards.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->countedCashField()));
        QTest::keyClicks(dialog->countedCashField(), QStringLiteral("0"));
        QTest::keyClick(dialog->countedCashField(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->noteField()));
        // A QPlainTextEdit takes Tab as text by default. The note field must pass it on, or
        // keyboard users could not get from it to the buttons.
        QTest::keyClick(dialog->noteField(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != dialog->noteField());
        // Leaves the form without saving, although an amount has been typed.
        dialog->reject();
    }
};

QTEST_MAIN(TestDayClosingScreen)
#include "tst_day_closing_screen.moc"
