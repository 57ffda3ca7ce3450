/*
 * Drives the cashier desk through mobile payments whose outcome reaches the till late, badly or
 * not at all. One sandbox process serves the whole run, while init() gives each test a new
 * database fixture and new payment services under a fixed clock. A typical test starts a checkout,
 * lets the sandbox decide it or not, moves the clock past the alert delay, opens the desk and
 * clicks a card. Results are then read twice: from the screen's message and cards, and from the
 * rows in the database. The clock has to be moved before the desk opens, because the cards are
 * looked at right after its first load.
 */
#include "common/clock.h"
#include "common/formats.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/silent_payment_service.h"
#include "screens/cashier/attempt_card.h"
#include "screens/cashier/cashier_screen.h"
#include "screens/home/admin_home_screen.h"
#include "support/await_task.h"
#include "support/papi_sandbox_process.h"
#include "support/payment_fixture.h"
#include "support/widget_driver.h"
#include "web/cashier_back_office/cashier_back_office_html.h"
#include "widgets/confirm_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/total_summary_card.h"

#include "services/station_presence.h"
#include <QLabel>
#include <QPushButton>

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace WidgetDriver;

namespace {

// The moment init() fixes the clock at, so the minutes of silence in the tests count from here and
// not from the real time.
const QDateTime kOrderedAt(QDate(2026, 3, 14), QTime(20, 0));

} // namespace

// Mobile-money payments that Papi leaves without answer, on the desk: flagged after the delay, checked
// at once against the stand-in's capture service, and refused like any waiting payment.
class TestSilentPayments : public QObject {
    Q_OBJECT

    std::unique_ptr<PapiSandboxProcess> m_sandbox;
    // Declared ahead of the services and the screen built on it. Members are destroyed in reverse
    // order, so the screen goes first and the fixture outlives its users, the same order cleanup()
    // follows.
    std::unique_ptr<PaymentFixture> m_fixture;
    std::unique_ptr<PaymentService> m_payments;
    // Handed to the desk by openDesk(). It belongs to the test and not to the screen, which lets a
    // check go on after the screen is destroyed.
    std::unique_ptr<SilentPaymentService> m_silent;
    StationPresence m_presence;
    std::unique_ptr<CashierScreen> m_screen;

    // A customer starts an Orange Money payment at 20:00; returns its link and its attempt.
    std::pair<QUrl, qint64> papiCheckout()
    {
        // Orders one soda, and waits for the checkout task to end before anything is read from its
        // result.
        const CheckoutResult result
            = TestAwait::value(m_payments->checkout(PaymentCheckoutMode::papiSandbox, {{m_fixture->soda, 1}},
                m_fixture->tableId, {std::nullopt, "ORANGE_MONEY", QUrl("http://127.0.0.1:8080/order/checkout")}));
        // A failed checkout gives an empty link and attempt 0, which is why tests check attempt >
        // 0 before going on.
        if (!result.success || !result.redirectUri)
            return {};
        // The checkout result carries only the token, so the numeric id used by the cashier calls
        // and the fixture's queries is looked up from it.
        return {*result.redirectUri, m_payments->paymentAttemptByToken(*result.attemptToken)->id};
    }

    // Builds the desk on the services made by init() and returns once its list is loaded.
    // Payments, clock and sandbox mode have to be set up before the call, since tests read cards()
    // directly afterwards.
    void openDesk()
    {
        m_screen = std::make_unique<CashierScreen>(
            *m_payments, *m_silent, m_fixture->cashierSync, m_fixture->helper(), m_presence);
        // Connected before show(), so no load is missed. wait() counts only a signal that arrives
        // while it runs, which means the load has to end from the event loop and not inside
        // show().
        QSignalSpy reloaded(m_screen.get(), &CashierScreen::loaded);
        m_screen->resize(1200, 800);
        m_screen->show();
        QVERIFY(reloaded.wait(5000));
    }

    // Presses "Vérifier maintenant" and waits for the check's end.
    void checkNow(AttemptCard *card)
    {
        // Created before the click and polled by count, so a check that ends during the click
        // itself is seen as well as one that ends later.
        QSignalSpy finished(m_screen.get(), &CashierScreen::decisionFinished);
        QVERIFY(card->checkButton());
        QTest::mouseClick(card->checkButton(), Qt::LeftButton);
        // Ten seconds instead of the usual five of QTRY_VERIFY, because the check goes over HTTP
        // to another process.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 10000);
    }

    // Waits for a bar to be visible, then compares its text and kind at once. Call it after
    // decisionFinished: with an older message still on screen, the wait would end immediately and
    // the old text would be compared.
    void expectMessage(const QString &text, MessageBar::Kind kind)
    {
        QTRY_VERIFY(MessageBar::of(m_screen.get()) && MessageBar::of(m_screen.get())->isShowing());
        QCOMPARE(MessageBar::of(m_screen.get())->text(), text);
        QCOMPARE(MessageBar::of(m_screen.get())->kind(), kind);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Started once for all tests. When it does not run, the failure here makes Qt Test skip
        // the test functions, and the process's own error is printed.
        m_sandbox = std::make_unique<PapiSandboxProcess>();
        QVERIFY2(m_sandbox->isRunning(), qPrintable(m_sandbox->error()));
        // The sandbox's address is known only once it runs. The variable is set for the whole
        // process, ahead of the services that init() builds, and cleanupTestCase() removes it.
        qputenv("SERVORA_PAPI_BASE_URL", m_sandbox->baseUrl().toUtf8());
    }

    void init()
    {
        // Fixed before the fixture and the services exist, so nothing they do at start sees the
        // real time.
        Clock::setFixed(kOrderedAt);
        m_fixture = std::make_unique<PaymentFixture>();
        // The capture URL and the restaurant's name both carry the test function's name, which
        // keeps the functions apart in the one shared sandbox. Data rows of the same function get
        // the same two values.
        m_fixture->configurePapi(PapiSandboxProcess::kApiKey, m_sandbox->captureUrl(QTest::currentTestFunction()),
            PapiSandboxProcess::kCaptureApiKey, QStringLiteral("Chez Lova ") + QTest::currentTestFunction());
        m_payments = std::make_unique<PaymentService>(
            m_fixture->helper(), m_fixture->cashierSync, m_fixture->serviceSync, std::chrono::milliseconds(3000));
        m_silent = std::make_unique<SilentPaymentService>(*m_payments, m_fixture->helper());
    }

    void cleanup()
    {
        // Users go before what they use: the screen holds references to both services, and the
        // services work on the fixture's database.
        m_screen.reset();
        m_silent.reset();
        m_payments.reset();
        m_fixture.reset();
        Clock::reset();
    }

    void cleanupTestCase()
    {
        m_sandbox.reset();
        qunsetenv("SERVORA_PAPI_BASE_URL");
    }

    // Flagged once the delay has passed, on the desk, on the phone page and on the home screen.
    void flaggedAfterTheDelay()
    {
        const auto [link, attempt] = papiCheckout();
        QVERIFY(attempt > 0);
        // A second service beside m_silent, on the same database. The desk opened below uses
        // m_silent and still flags the same payment.
        SilentPaymentService silent(*m_payments, m_fixture->helper());
        QCOMPARE(silent.alertMinutes(), 5);

        // 299 seconds after the order, one second short of the 5 minutes: nothing may be flagged
        // yet.
        Clock::advance((4 * 60 + 59) * 1000);
        QVERIFY(silent.silentPayments().isEmpty());
        // 299 s + 121 s = 420 s, so exactly 7 minutes of silence are expected below.
        Clock::advance(2 * 60 * 1000 + 1000); // 7 minutes after the order
        const QList<SilentPayment> found = silent.silentPayments();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().attempt.id, attempt);
        QCOMPARE(found.first().silentMinutes, 7);

        openDesk();
        QCOMPARE(m_screen->cards().size(), 1);
        AttemptCard *card = m_screen->cards().first();
        QVERIFY(card->isFlagged());
        const QStringList names = accessibleNames(card);
        for (const QString &text : {QStringLiteral("Paiement mobile sans réponse depuis 7 min"),
                 QStringLiteral("Papi ORANGE_MONEY"), QStringLiteral("Vérifier maintenant"), QStringLiteral("Refuser")})
            QVERIFY2(names.contains(text), qPrintable(text));
        // A silent payment can be checked or refused, but the cashier is not offered to confirm it
        // by hand.
        QVERIFY(!names.contains(QStringLiteral("Confirmer")));

        // The phone page shows the same flag and actions.
        const QString page
            = cashierBackOfficeHtml(QStringLiteral("t"), 0, m_payments->cashierPendingApprovals(), found);
        // The "t" given as first argument has to come back as the token in both action links, next
        // to the attempt's id.
        QVERIFY(page.contains(QStringLiteral("Paiement mobile sans réponse depuis 7 min")));
        QVERIFY(page.contains(QStringLiteral("/cashier/attempts/%1/check?token=t").arg(attempt)));
        QVERIFY(page.contains(QStringLiteral("Vérifier maintenant")));
        QVERIFY(page.contains(QStringLiteral("/cashier/attempts/%1/refuse?token=t").arg(attempt)));
        QVERIFY(page.contains(QStringLiteral("<strong>1</strong><span>paiement à vérifier")));

        // The home screen says how many, above its four cards.
        StationPresence presence;
        AdminHomeScreen home(m_fixture->helper(), presence);
        QSignalSpy loaded(&home, &AdminHomeScreen::loaded);
        home.resize(1280, 800);
        home.show();
        QVERIFY(loaded.wait(5000));
        QVERIFY(home.silentNotice());
        // The notice names the configured delay, 5 minutes, whereas the card gives the time really
        // elapsed, 7 minutes.
        QCOMPARE(home.silentNotice()->text(),
            QStringLiteral("1 paiement mobile sans réponse depuis plus de 5 min. Vérifiez-le dans la section Caisse."));
        QCOMPARE(home.cards().size(), 4);
        // Both positions are mapped to the home screen first, because y() values of widgets with
        // different parents cannot be compared.
        QVERIFY(home.silentNotice()->mapTo(&home, QPoint(0, 0)).y() < home.cards().first()->mapTo(&home, QPoint()).y());

        // A longer delay set by the manager: not flagged yet.
        silent.saveAlertMinutes(10);
        // 7 minutes of silence are now below the 10 allowed. The same attempt leaves the list
        // through the setting alone, and the static count reads the new value from the database
        // too.
        QVERIFY(silent.silentPayments().isEmpty());
        QCOMPARE(SilentPaymentService::silentPaymentCount(m_fixture->helper()), 0);
        // Zero minutes is refused with an exception, not stored.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, silent.saveAlertMinutes(0));
    }

    // The payer paid but no poller ran: "Vérifier maintenant" reads the capture service and makes the order.
    void checkingFindsThePayment()
    {
        const auto [link, attempt] = papiCheckout();
        QVERIFY(attempt > 0);
        // The payer's side is finished here, yet the till has not been told: only the sandbox
        // knows of the payment until the check asks.
        QCOMPARE(m_sandbox->decide(link, "pay").path(), QStringLiteral("/order/payment/success"));
        Clock::advance(6 * 60 * 1000);
        openDesk();
        QCOMPARE(m_screen->cards().size(), 1);

        checkNow(m_screen->cards().first());
        expectMessage(QStringLiteral("Paiement confirmé via Papi. La commande est transmise au service."),
            MessageBar::Kind::Success);
        QCOMPARE(m_fixture->count(QStringLiteral("orders")), 1);
        // A NULL column converts to 0, so a value above 0 means that the attempt is linked to its
        // order.
        QVERIFY(m_fixture->attempt(attempt).value("confirmed_order_id").toLongLong() > 0);
        // Stored like a polled notification, and handled.
        QCOMPARE(m_fixture->count(QStringLiteral("payment_transactions")), 1);
        QVERIFY(!m_fixture->connection()
                     .query(QStringLiteral("SELECT processed_at FROM payment_transactions"))
                     .front()
                     .value(0)
                     .isNull());
        // The card goes away by itself, without the test reloading the desk.
        QVERIFY(m_screen->cards().isEmpty());
    }

    void checkingFindsARefusal()
    {
        const auto [link, attempt] = papiCheckout();
        m_sandbox->decide(link, "refuse");
        Clock::advance(6 * 60 * 1000);
        openDesk();
        checkNow(m_screen->cards().first());
        QTRY_VERIFY(MessageBar::of(m_screen.get()) && MessageBar::of(m_screen.get())->isShowing());
        QCOMPARE(MessageBar::of(m_screen.get())->kind(), MessageBar::Kind::Error);
        // Only the start of the text is compared, as a reason follows the colon. The full text is
        // printed on failure.
        QVERIFY2(MessageBar::of(m_screen.get())->text().startsWith(QStringLiteral("Paiement refusé : ")),
            qPrintable(MessageBar::of(m_screen.get())->text()));
        // A refusal by the operator is written in status. The cashier's own refusal, tested below,
        // is read from cashier_status.
        QCOMPARE(m_fixture->attempt(attempt).value("status").toString(), QStringLiteral("refused"));
        // One reservation, for the one soda, and its stock is given back.
        QCOMPARE(m_fixture->reservationStatuses(attempt), QStringList {"released"});
        QVERIFY(m_screen->cards().isEmpty());
    }

    // Still nothing from Papi: the card stays, and the cashier refuses it as any waiting payment.
    void stillWaitingThenRefused()
    {
        const auto [link, attempt] = papiCheckout();
        Clock::advance(6 * 60 * 1000);
        openDesk();
        checkNow(m_screen->cards().first());
        // A check that gets through without finding an answer is no failure, hence the Success
        // kind. A capture service that fails gives the Error kind instead.
        expectMessage(QStringLiteral("Toujours aucune réponse de Papi pour ce paiement."), MessageBar::Kind::Success);
        QCOMPARE(m_screen->cards().size(), 1);

        AttemptCard *card = m_screen->cards().first();
        QTest::mouseClick(card->refuseButton(), Qt::LeftButton);
        auto *dialog = qobject_cast<ConfirmDialog *>(waitForDialog(QStringLiteral("Refuser le paiement ?")));
        QVERIFY(dialog);
        // Created once the dialog is open, so it counts the refusal and not the check that ended
        // before.
        QSignalSpy finished(m_screen.get(), &CashierScreen::decisionFinished);
        QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(finished.count() > 0);
        expectMessage(
            QStringLiteral("Paiement refusé. La réservation de stock a été libérée."), MessageBar::Kind::Success);
        QCOMPARE(m_fixture->attempt(attempt).value("cashier_status").toString(), QStringLiteral("refused"));
        QCOMPARE(m_fixture->reservationStatuses(attempt), QStringList {"released"});
        QVERIFY(m_screen->cards().isEmpty());
    }

    // The capture service answers late: the card says the check runs; the section is left meanwhile, and the
    // late answer still makes the order, on the process's own services, without touching the screen gone.
    void leavingWhileACheckRuns()
    {
        const auto [link, attempt] = papiCheckout();
        QCOMPARE(m_sandbox->decide(link, "pay").path(), QStringLiteral("/order/payment/success"));
        Clock::advance(6 * 60 * 1000);
        // Set before the click, so that the request is still open when the button's state is read
        // and the screen is left.
        m_sandbox->control({{"captureMode", "hang"}});
        openDesk();
        AttemptCard *card = m_screen->cards().first();
        QTest::mouseClick(card->checkButton(), Qt::LeftButton);
        // Compared with no wait: the card has to change during the click itself. With both buttons
        // disabled, neither a second check nor a refusal can be started from the card meanwhile.
        QCOMPARE(card->checkButton()->text(), QStringLiteral("Vérification en cours…"));
        QVERIFY(!card->checkButton()->isEnabled() && !card->refuseButton()->isEnabled());

        // Destroys the screen with its cards, so card must not be used from here on. m_payments
        // and m_silent stay alive to take the answer.
        m_screen.reset();
        m_sandbox->control({{"captureMode", "normal"}});
        // No screen is left to send decisionFinished, so the end of the check is watched in the
        // database.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->attempt(attempt).value("confirmed_order_id").toLongLong() > 0, 10000);
        QCOMPARE(m_fixture->count(QStringLiteral("orders")), 1);
    }

    // The operator's success arrives after the cashier refused the payment: the desk shows it apart, and the
    // cashier either makes the order after all or keeps the money to give back; nothing before that choice.
    void paidAfterRefusalWaitsForTheCashiersChoice_data()
    {
        QTest::addColumn<bool>("createOrder");
        QTest::addRow("Créer la commande") << true;
        QTest::addRow("À rembourser") << false;
    }

    void paidAfterRefusalWaitsForTheCashiersChoice()
    {
        QFETCH(bool, createOrder);
        const auto [link, attempt] = papiCheckout();
        QVERIFY(attempt > 0);
        QVERIFY(TestAwait::value(m_payments->cashierRefusePayment(attempt)).success);
        // Read after the refusal, so the released reservation is already counted and the two
        // choices can be compared with this value.
        const double stockBefore = m_fixture->stock(m_fixture->soda);
        QCOMPARE(m_sandbox->decide(link, "pay").path(), QStringLiteral("/order/payment/success"));
        const QString token = m_fixture->attempt(attempt).value("attempt_token").toString();
        // Brings the late success in directly by the attempt's token, where other tests press the
        // check button. The clock is not moved either: this card shows without waiting for the
        // alert delay.
        TestAwait::value(m_payments->markPaymentSuccessful(token));
        QCOMPARE(m_fixture->attempt(attempt).value("cashier_status").toString(), QStringLiteral("paid_after_refusal"));
        QCOMPARE(m_fixture->count(QStringLiteral("orders")), 0);
        QCOMPARE(m_fixture->stock(m_fixture->soda), stockBefore);

        openDesk();
        QCOMPARE(m_screen->cards().size(), 1);
        AttemptCard *card = m_screen->cards().first();
        QVERIFY(card->isPaidAfterRefusal());
        const QStringList names = accessibleNames(card);
        // The label goes on after the comma, so the names are joined and searched for a part. The
        // amount is trimmed so that the comma follows it directly.
        QVERIFY2(names.join(u'|').contains(
                     QStringLiteral("Payé après refus — ") + formatMoney(3000).trimmed() + QStringLiteral(", ")),
            qPrintable(names.join(u'|')));
        QVERIFY(names.contains(QStringLiteral("Créer la commande")));
        QVERIFY(names.contains(QStringLiteral("À rembourser")));

        QTest::mouseClick(createOrder ? card->createOrderButton() : card->refundButton(), Qt::LeftButton);
        auto *dialog = qobject_cast<ConfirmDialog *>(waitForDialog(
            createOrder ? QStringLiteral("Créer la commande ?") : QStringLiteral("Rembourser ce paiement ?")));
        QVERIFY(dialog);
        // Opening the dialog must not count as a decision; the spy starts with the dialog already
        // open.
        QSignalSpy finished(m_screen.get(), &CashierScreen::decisionFinished);
        QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(finished.count() > 0);
        QCOMPARE(m_fixture->count(QStringLiteral("orders")), createOrder ? 1 : 0);
        // Making the order takes the one soda out of stock, while a payment kept for refund leaves
        // the stock as the refusal left it.
        QCOMPARE(m_fixture->stock(m_fixture->soda), createOrder ? stockBefore - 1 : stockBefore);
        if (createOrder)
            QVERIFY(m_fixture->attempt(attempt).value("confirmed_order_id").toLongLong() > 0);
        else
            QCOMPARE(m_fixture->attempt(attempt).value("cashier_status").toString(), QStringLiteral("to_refund"));
        QTRY_VERIFY(m_screen->cards().isEmpty());
    }

    // The capture service is down: the check says so and changes nothing.
    void checkingWhileTheCaptureServiceFails()
    {
        const auto [link, attempt] = papiCheckout();
        Clock::advance(6 * 60 * 1000);
        m_sandbox->control({{"captureMode", "fail500"}});
        openDesk();
        checkNow(m_screen->cards().first());
        // The sandbox is shared by all tests and init() does not reset its mode, so it is put back
        // to normal here.
        m_sandbox->control({{"captureMode", "normal"}});
        QTRY_VERIFY(MessageBar::of(m_screen.get()) && MessageBar::of(m_screen.get())->isShowing());
        QCOMPARE(MessageBar::of(m_screen.get())->kind(), MessageBar::Kind::Error);
        QVERIFY2(MessageBar::of(m_screen.get())->text().startsWith(QStringLiteral("Vérification impossible : ")),
            qPrintable(MessageBar::of(m_screen.get())->text()));
        // The attempt is still processing and its card is still there, so the cashier can check
        // again later.
        QCOMPARE(m_fixture->attempt(attempt).value("status").toString(), QStringLiteral("processing"));
        QCOMPARE(m_screen->cards().size(), 1);
    }
};

// Creates the QApplication that widgets need and runs the private slots as tests. The .moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSilentPayments)
#include "tst_silent_payments.moc"
