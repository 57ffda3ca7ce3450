/*
 * Drives the cashier desk widget and the local web server over one shared stack, checking that a
 * payment attempt created or decided on one side shows up on the other. A test posts orders as a
 * phone, opens the desk, acts by mouse, keyboard or HTTP, then compares the cards with the served
 * page and the database. The desk is built by openScreen() and not by init(), so a test chooses
 * whether an order is there at the first load or arrives while the desk is open. The sidebar test
 * is apart: it builds the whole admin shell on its own database.
 */
#include "common/formats.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "screens/cashier/attempt_card.h"
#include "screens/cashier/cashier_screen.h"
#include "screens/shell/admin_shell.h"
#include "support/admin_stack.h"
#include "support/local_server_fixture.h"
#include "support/widget_driver.h"
#include "widgets/app_sidebar.h"
#include "widgets/chip.h"
#include "widgets/confirm_dialog.h"
#include "widgets/message_bar.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <memory>

using namespace WidgetDriver;

namespace {

const QByteArray kTable = "mesa-uno-qrzz";
// A change made elsewhere shows on the desk within this time.
constexpr int kFollowMs = 2000;

} // namespace

class TestCashierScreen : public QObject {
    Q_OBJECT

private:
    // Declared before the screen because members are destroyed in reverse order and the screen is
    // built on this fixture's services.
    std::unique_ptr<LocalServerFixture> f;
    // Null until a test calls openScreen().
    std::unique_ptr<CashierScreen> screen;
    QTemporaryDir m_data;

    // A customer's phone orders one product to pay at the cashier; returns the attempt id.
    qint64 phoneOrders(const QByteArray &reference = {})
    {
        // The key carries the product id: two units of product 1, which the stock checks below
        // read back.
        QByteArray form = "qty_1=2";
        // The reference goes into the form body unescaped, so callers must pass characters that
        // need no URL encoding, such as "MP-2026-77".
        if (!reference.isEmpty())
            form += "&customer_payment_reference=" + reference;
        const RawHttpResponse response = f->post("/order/manual-confirm?table=" + kTable, form);
        // QVERIFY cannot be used in a function that returns a value, so a refused order gives -1,
        // an id that matches no card.
        if (response.status != 200)
            return -1;
        // The newest attempt has the highest id; this holds because no other order is placed
        // between the post and this query.
        return f->count(QStringLiteral("SELECT MAX(id) FROM payment_attempts"));
    }

    // Fetched again on each call, so the text reflects the attempts at that moment.
    QString phonePage() { return f->get("/cashier?token=" + f->cashierToken()).text(); }

    void openScreen()
    {
        screen = std::make_unique<CashierScreen>(f->stack().payments, f->stack().silentPayments, f->stack().cashierSync,
            f->db().helper(), f->stack().stationPresence);
        // The spy is connected before show() and wait() needs an emission that comes after it
        // starts, so the first load has to finish through the event loop. A failed check here
        // leaves only this helper, not the calling test.
        QSignalSpy reloaded(screen.get(), &CashierScreen::loaded);
        screen->resize(1200, 800);
        screen->show();
        QVERIFY(reloaded.wait(5000));
    }

    static void waitForMessage(QWidget *where, const QString &text, MessageBar::Kind kind)
    {
        // The bar is looked up again at each poll, since there may be none yet when the wait
        // begins.
        QTRY_VERIFY(MessageBar::of(where) && MessageBar::of(where)->isShowing());
        QCOMPARE(MessageBar::of(where)->text(), text);
        QCOMPARE(MessageBar::of(where)->kind(), kind);
    }

    // Presses the card's button, then the action of the confirmation that opens.
    void decide(AttemptCard *card, QPushButton *button, const QString &dialogTitle)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        auto *dialog = qobject_cast<ConfirmDialog *>(waitForDialog(dialogTitle));
        QVERIFY2(dialog, qPrintable(dialogTitle));
        // The question must open with this card's table name, which ties the dialog to the card
        // pressed. The card is read before the decision, because it may be gone afterwards.
        QVERIFY(dialog->message().startsWith(card->attempt().tableName));
        // Counting emissions, instead of calling wait(), also accepts a decision that finishes
        // during the click itself.
        QSignalSpy finished(screen.get(), &CashierScreen::decisionFinished);
        QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The shell's sections use the application's database: keep it in a folder of this test.
        QVERIFY(m_data.isValid());
        // Environment variables belong to the whole process, so this is set once, before a test
        // asks for the default database path.
        qputenv("SERVORA_DATA_DIR", m_data.path().toUtf8());
    }

    // Checks such as "one order in the table" rely on starting from a new fixture.
    void init() { f = std::make_unique<LocalServerFixture>(); }
    void cleanup()
    {
        // The screen goes first: it still refers to services that the fixture owns.
        screen.reset();
        f.reset();
    }

    // The desk shows what the phone page shows: the same attempts, newest first, with their details.
    void aPhoneOrderAppearsWithTheDetailsOfThePhonePage()
    {
        openScreen();
        // Opened before any order exists, so the cards below can only come from the desk following
        // changes, not from its first load.
        QVERIFY(screen->cards().isEmpty());
        // French keeps the singular for zero, hence "0 paiement" here and "2 paiements" further
        // down.
        QCOMPARE(screen->countChip()->text(), QStringLiteral("0 paiement à vérifier"));
        QVERIFY(accessibleNames(screen.get()).contains(QStringLiteral("Aucun paiement en attente")));

        const qint64 first = phoneOrders();
        QTRY_COMPARE_WITH_TIMEOUT(screen->cards().size(), 1, kFollowMs);
        const qint64 second = phoneOrders("MP-2026-77");
        QTRY_COMPARE_WITH_TIMEOUT(screen->cards().size(), 2, kFollowMs);
        // Newest first: the second order takes index 0 and pushes the first one to index 1.
        QCOMPARE(screen->cards().at(0)->attempt().id, second);
        QCOMPARE(screen->cards().at(1)->attempt().id, first);
        QCOMPARE(screen->countChip()->text(), QStringLiteral("2 paiements à vérifier"));

        // Each value of the phone page's card is on the desk's card.
        const QString page = phonePage();
        AttemptCard *card = screen->cards().at(0);
        const QStringList names = accessibleNames(card);
        // The reference and the expiry are optionals read without a check, so the attempt must
        // carry both. The 7000 is the amount for the two units ordered.
        for (const QString &text :
            {QStringLiteral("Table 1"), QStringLiteral("Paiement à confirmer"), QStringLiteral("Référence client"),
                QStringLiteral("MP-2026-77"), QStringLiteral("Référence interne"), *card->attempt().providerReference,
                QStringLiteral("Mode"), QStringLiteral("Paiement manuel"), QStringLiteral("Expire le"),
                formatDayTime(*card->attempt().expiresAt), QStringLiteral("Coca Cola x 2"), formatMoney(7000),
                QStringLiteral("Total"), QStringLiteral("Confirmer"), QStringLiteral("Refuser")}) {
            QVERIFY2(names.contains(text), qPrintable(text));
            // The page is HTML, so each text is escaped before the search. The product line is
            // exempt and is checked on the card alone.
            QVERIFY2(page.contains(escapeHtml(text)) || text == QStringLiteral("Coca Cola x 2"), qPrintable(text));
        }
    }

    void confirmingOnTheDeskMakesTheOrderAndClearsThePhonePage()
    {
        const qint64 attempt = phoneOrders();
        openScreen();
        QCOMPARE(screen->cards().size(), 1);
        // Matches the page's markup: the count closes a strong element and its label, singular for
        // one, follows in a span.
        QVERIFY(phonePage().contains(QStringLiteral("1</strong><span>paiement à vérifier")));

        AttemptCard *card = screen->cardOf(attempt);
        decide(card, card->confirmButton(), QStringLiteral("Confirmer le paiement ?"));
        waitForMessage(screen.get(), QStringLiteral("Paiement confirmé. La commande est transmise au service."),
            MessageBar::Kind::Success);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
        // The attempt must point to the order it produced. Reading the id without a WHERE works
        // because the line above proved there is a single order.
        QCOMPARE(f->count(QStringLiteral("SELECT confirmed_order_id FROM payment_attempts WHERE id = ?"), {attempt}),
            f->count(QStringLiteral("SELECT id FROM orders")));
        QVERIFY(screen->cards().isEmpty());
        QVERIFY(phonePage().contains(QStringLiteral("Aucun paiement en attente.")));
        // The waiters see it.
        QVERIFY(f->get("/service?token=" + f->serviceToken()).text().contains(QStringLiteral("Table 1")));
    }

    // A payment the shelf can no longer cover says so on the desk as on the phone page; confirming it
    // still makes the order.
    void aPaymentShortOfStockSaysSoBeforeTheDecision()
    {
        const qint64 attempt = phoneOrders();
        // Written straight to the table after the order was accepted: 2 units ordered against 1
        // left gives the "1 manquant(s)" expected below.
        f->db().connection().execute(QStringLiteral("UPDATE products SET stock_quantity = 1 WHERE id = 1"));
        openScreen();
        const QString warning = QStringLiteral("Stock insuffisant : 1 manquant(s)");
        AttemptCard *card = screen->cardOf(attempt);
        QVERIFY(card);
        QVERIFY(accessibleNames(card).contains(warning));
        QVERIFY(phonePage().contains(warning));

        decide(card, card->confirmButton(), QStringLiteral("Confirmer le paiement ?"));
        waitForMessage(screen.get(), QStringLiteral("Paiement confirmé. La commande est transmise au service."),
            MessageBar::Kind::Success);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
        // Taking 2 units from a stock of 1 ends at 0, not at -1.
        QCOMPARE(f->count(QStringLiteral("SELECT stock_quantity FROM products WHERE id = 1")), 0);
    }

    void aDecisionOnThePhonePageLeavesTheDesk()
    {
        const qint64 kept = phoneOrders();
        const qint64 refused = phoneOrders();
        openScreen();
        QCOMPARE(screen->cards().size(), 2);
        // The refusal goes through the server alone; the desk has to find out by itself within
        // kFollowMs.
        const RawHttpResponse response
            = f->post("/cashier/attempts/" + QByteArray::number(refused) + "/refuse?token=" + f->cashierToken(), {});
        // 303 sends the browser on to another page with a GET after the form post.
        QCOMPARE(response.status, 303);
        QTRY_COMPARE_WITH_TIMEOUT(screen->cards().size(), 1, kFollowMs);
        QCOMPARE(screen->cards().first()->attempt().id, kept);
    }

    // The desk's refusal is the phone page's: same message, same effect; "Annuler" does nothing.
    void refusingOnTheDesk()
    {
        const qint64 attempt = phoneOrders();
        openScreen();
        AttemptCard *card = screen->cardOf(attempt);
        QTest::mouseClick(card->refuseButton(), Qt::LeftButton);
        auto *dialog = qobject_cast<ConfirmDialog *>(waitForDialog(QStringLiteral("Refuser le paiement ?")));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Nothing signals that a cancelled dialog did nothing, so the event loop gets 50 ms in
        // which a wrong decision could still be written.
        QTest::qWait(50);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE cashier_status = 'pending'")), 1);

        // The card is looked up again so that the test does not depend on the earlier pointer
        // surviving the cancelled dialog.
        decide(
            screen->cardOf(attempt), screen->cardOf(attempt)->refuseButton(), QStringLiteral("Refuser le paiement ?"));
        waitForMessage(screen.get(), QStringLiteral("Paiement refusé. La réservation de stock a été libérée."),
            MessageBar::Kind::Success);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE cashier_status = 'refused'")), 1);
        // The order had reserved units of product 1; a refusal must leave none of them reserved.
        QCOMPARE(f->reserved(1), 0.0);
        QVERIFY(screen->cards().isEmpty());
    }

    // The phone page refused while the desk's confirmation was open: the desk gets the service's refusal.
    void aLateConfirmationGetsTheServicesAnswer()
    {
        const qint64 attempt = phoneOrders();
        openScreen();
        AttemptCard *card = screen->cardOf(attempt);
        QTest::mouseClick(card->confirmButton(), Qt::LeftButton);
        auto *dialog = qobject_cast<ConfirmDialog *>(waitForDialog(QStringLiteral("Confirmer le paiement ?")));
        QVERIFY(dialog);
        // decide() cannot be used here, because the refusal has to land between the opening of the
        // dialog and the press on its action.
        f->post("/cashier/attempts/" + QByteArray::number(attempt) + "/refuse?token=" + f->cashierToken(), {});
        QSignalSpy finished(screen.get(), &CashierScreen::decisionFinished);
        QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
        // decisionFinished is expected for a decision the service turns down as well, not only for
        // a success.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 5000);
        waitForMessage(
            screen.get(), QStringLiteral("Cette tentative a déjà été refusée par la caisse."), MessageBar::Kind::Error);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 0);
    }

    // Tab reaches the cards; Enter asks the same confirmation as a click, then confirms.
    void keyboardConfirmation()
    {
        // Two orders, so that a card is left to take the focus once the newest is confirmed.
        phoneOrders();
        const qint64 newest = phoneOrders();
        openScreen();
        // Keyboard focus needs a window that is on screen and active, so both are settled before
        // the first Tab.
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        screen->activateWindow();
        QWidget *focused = nullptr;
        // Twelve presses at most: a broken focus chain then fails the check below instead of
        // looping forever.
        for (int i = 0; i < 12 && !qobject_cast<AttemptCard *>(focused); ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen.get(), Qt::Key_Tab);
            focused = QApplication::focusWidget();
        }
        auto *card = qobject_cast<AttemptCard *>(focused);
        QVERIFY2(card, "Tab never reached a card");
        QCOMPARE(card->attempt().id, newest);
        QAccessibleInterface *node = accessibleOf(card);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Table 1"));
        QVERIFY(node->state().focused);

        QTest::keyClick(card, Qt::Key_Return);
        auto *dialog = qobject_cast<ConfirmDialog *>(waitForDialog(QStringLiteral("Confirmer le paiement ?")));
        QVERIFY(dialog);
        QSignalSpy finished(screen.get(), &CashierScreen::decisionFinished);
        QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 5000);
        // SQLite gives 1 for a true IS NOT NULL, so this reads as "an order is linked to the
        // attempt".
        QCOMPARE(f->count(QStringLiteral("SELECT confirmed_order_id IS NOT NULL FROM payment_attempts WHERE id = ?"),
                     {newest}),
            1);
        // The keyboard stays on the list: the remaining card.
        QCOMPARE(screen->cards().size(), 1);
        // Focus may move only after the list is rebuilt, hence the retry. The cast gives both
        // sides the same type, as the comparison requires.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->cards().first()));
    }

    // The sidebar entry, after "Commandes", counts the payments waiting and follows them.
    void theSidebarCountsThePaymentsWaiting()
    {
        AdminStack app(DatabaseHelper::defaultDatabasePath());
        app.database.seedDemoData();
        AdminShell shell(app.context());
        shell.resize(1280, 800);
        shell.show();
        // Stays -1 if no section has the label, which then fails the comparison with 7.
        int caisse = -1;
        for (int i = 0; i < shell.sections().size(); ++i) {
            if (shell.sections().at(i).label == QLatin1String("Caisse"))
                caisse = i;
        }
        QCOMPARE(caisse, 7);
        QCOMPARE(shell.sections().at(caisse - 1).label, QStringLiteral("Commandes"));
        QTRY_COMPARE(shell.sidebar()->badge(caisse), 0);

        PaymentService &payments = app.stack.payments;
        // The checkout goes directly to the service, without the web server; waitFor runs the
        // event loop until the coroutine ends.
        const CheckoutResult result
            = QCoro::waitFor(payments.checkout(PaymentCheckoutMode::manual, {{1, 1.0}}, 1, PaymentCheckoutOptions {}));
        QVERIFY(result.success);
        QTRY_COMPARE_WITH_TIMEOUT(shell.sidebar()->badge(caisse), 1, kFollowMs);
        // Not waited for: the drawer's badge must already agree once the sidebar's has changed.
        QCOMPARE(shell.drawerSidebar()->badge(caisse), 1);
        QAccessibleInterface *entry = findAccessible(shell.sidebar(), QStringLiteral("Caisse"), QAccessible::ListItem);
        QVERIFY(entry);
        QCOMPARE(entry->text(QAccessible::Value), QStringLiteral("1"));

        shell.selectSection(caisse);
        auto *desk = qobject_cast<CashierScreen *>(shell.currentScreen());
        QVERIFY(desk);
        QTRY_COMPARE(desk->cards().size(), 1);
    }
};

QTEST_MAIN(TestCashierScreen)
#include "tst_cashier_screen.moc"
