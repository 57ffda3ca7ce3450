/*
 * Drives PaymentService through checkouts, cashier decisions and customer references, and checks
 * both the answers and what is left in the database. Database tests build a PaymentFixture, then a
 * service on the fixture's helper and its two sync services, and await the returned tasks with
 * TestAwait: value() for an answer, failure() for the text of an error. Rows are then read back
 * through the fixture, so a test sees what was stored as well as what was reported. Provider tests
 * put a scripted local HTTP server behind an environment variable, and tests about expiry or
 * ordering fix the clock and advance it by hand.
 */
#include "common/clock.h"
#include "payments/payment_service.h"
#include "support/await_task.h"
#include "support/payment_fixture.h"
#include "support/scripted_http_server.h"

#include <QTest>

namespace {

using Cart = PaymentService::Cart;

// Body the scripted provider sends on success. The repeated-form test compares redirect addresses
// with the paymentLink in here, so the two texts have to change together.
const QByteArray kLinkAnswer
    = "{\"data\":{\"paymentLink\":\"https://pay.example/l/1\",\"notificationToken\":\"tok-1\"}}";

// Remembers both sync counters at construction and later reports how far each has moved. Build it
// after the preparatory checkouts: a manual checkout alone moves the payments counter by two,
// which would otherwise be counted as part of the step under test.
struct Revisions {
    explicit Revisions(PaymentFixture &fixture)
        : cashier(fixture.cashierSync)
        , service(fixture.serviceSync)
    {
    }

    // These references have to stay declared before the two counters. Members are initialised in
    // declaration order, and the default initialisers of the counters already call revision()
    // through them.
    const CashierDashboardSyncService &cashier;
    const ServiceDashboardSyncService &service;
    qint64 payments = cashier.revision();
    qint64 orders = service.revision();

    qint64 paymentsSince() const { return cashier.revision() - payments; }
    qint64 ordersSince() const { return service.revision() - orders; }
};

} // namespace

// Each database test starts from a fresh fixture, so attempt ids begin at 1 and the starting shelf
// is the same: 2 pizzas and 10 sodas. Qt Test runs a slot ending in _data first and then calls its
// namesake once per row. The expected French messages are compared in full, so changing a wording
// in the service means changing it here too.
class TestPaymentService : public QObject {
    Q_OBJECT

    // A manual checkout that must succeed; returns the attempt id.
    static qint64 manualAttempt(PaymentService &service, PaymentFixture &fixture, const Cart &cart,
        std::optional<QString> customerReference = std::nullopt)
    {
        // The options are filled by position: customer reference, provider, public base address.
        // The form key stays unset, so repeated calls with the same cart create separate attempts.
        const CheckoutResult result = TestAwait::value(service.checkout(
            PaymentCheckoutMode::manual, cart, fixture.tableId, {customerReference, std::nullopt, std::nullopt}));
        // QVERIFY normally expands to a bare return, which does not compile in a function
        // returning a value. Throwing stops the calling test before it works with a meaningless
        // id.
        if (!result.success || !result.attemptToken)
            throw std::runtime_error("manual checkout failed");
        // The checkout answers with a token, while the cashier's methods and the fixture work with
        // row ids, so the token is resolved here.
        return service.paymentAttemptByToken(*result.attemptToken)->id;
    }

private Q_SLOTS:
    // The kind column selects how the test body alters a valid request. The withdrawn product's id
    // is not known until a fixture exists, and rows are built before that, so its message carries
    // a %1 to be filled in later.
    void checkoutRefusesBeforeWritingAnything_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::addRow("empty cart") << "empty"
                                    << "Bad state: Cannot process an empty cart";
        QTest::addRow("unknown table") << "table"
                                       << "Bad state: Unknown table";
        QTest::addRow("second product withdrawn") << "withdrawn"
                                                  << "Bad state: Product %1 unavailable";
        QTest::addRow("unknown product") << "unknown"
                                         << "Bad state: Product 999 unavailable";
        QTest::addRow("Papi provider unknown") << "provider"
                                               << "Bad state: Provider Papi invalide.";
        QTest::addRow("Papi provider absent") << "noProvider"
                                              << "Bad state: Provider Papi invalide.";
    }
    // Invalid requests end as a failed task, not as a result with success false. The row counts
    // and the payments counter then show that validation came before the first write.
    void checkoutRefusesBeforeWritingAnything()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        const Revisions revisions(fixture);
        // The sellable soda comes first and the withdrawn product second, so a service that wrote
        // line by line while validating would leave traces of the soda. Kinds that do not replace
        // the cart have to be refused for a reason checked before product availability.
        Cart cart {{fixture.soda, 1}, {fixture.withdrawn, 1}};
        qint64 table = fixture.tableId;
        PaymentCheckoutMode mode = PaymentCheckoutMode::manual;
        PaymentService::CheckoutOptions options;
        if (kind == "empty")
            cart.clear();
        if (kind == "table")
            table = 4242;
        if (kind == "unknown")
            cart = {{fixture.soda, 1}, {999, 1}};
        // Both provider kinds use a sellable cart and a base address, so the provider is the one
        // thing wrong. "WAVE" is a name the service does not accept, and nullopt is no choice at
        // all; they must give the same message.
        if (kind == "provider" || kind == "noProvider") {
            cart = {{fixture.soda, 1}};
            mode = PaymentCheckoutMode::papiSandbox;
            options.papiProvider = kind == "provider" ? std::optional<QString>("WAVE") : std::nullopt;
            options.publicBaseUri = QUrl("http://192.168.1.5:8080/order/checkout");
        }
        // QString::arg() prints a warning when the text has no place marker, so it is applied to
        // the one message that has it.
        if (expected.contains(QLatin1String("%1")))
            expected = expected.arg(fixture.withdrawn);
        QCOMPARE(TestAwait::failure(service.checkout(mode, cart, table, options)), expected);
        QCOMPARE(fixture.count("payment_attempts"), 0);
        QCOMPARE(fixture.count("stock_reservations"), 0);
        QCOMPARE(revisions.paymentsSince(), 0);
    }

    // A closed table exists but takes no orders, so the customer gets an ordinary answer with
    // status "refused", where an unknown table makes the task fail. No attempt is created, hence
    // no token, reference, order or redirect.
    void inactiveTableIsRefusedWithoutWriting()
    {
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        const CheckoutResult result = TestAwait::value(
            service.checkout(PaymentCheckoutMode::manual, {{fixture.soda, 1}}, fixture.closedTableId));
        QVERIFY(!result.success);
        QCOMPARE(result.status, QStringLiteral("refused"));
        QCOMPARE(result.message, QStringLiteral("La table est inactive."));
        QVERIFY(!result.attemptToken && !result.providerReference && !result.orderId && !result.redirectUri);
        QVERIFY(!result.needsManualReference && !result.waitingForCashierApproval);
        QCOMPARE(fixture.count("payment_attempts"), 0);
    }

    // A reference made of spaces has to behave like no reference at all, with the same message and
    // nothing stored. The padded one has to be trimmed before it is stored and shown.
    void manualCheckoutHoldsTheStockAndWaitsForTheCashier_data()
    {
        QTest::addColumn<std::optional<QString>>("reference");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("showsCustomerReference");
        const QString without = QStringLiteral(
            "Commande transmise. La caisse doit maintenant confirmer votre paiement avant envoi au service.");
        QTest::addRow("no reference") << std::optional<QString>() << without << false;
        QTest::addRow("blank reference") << std::optional<QString>("   ") << without << false;
        QTest::addRow("customer reference")
            << std::optional<QString>("  MP240101.1234  ")
            << "Commande transmise avec votre référence. La caisse doit maintenant confirmer le paiement." << true;
    }
    // Follows one manual checkout from answer to stored attempt. The money is not confirmed yet,
    // so the stock is reserved without being reduced, no order exists and the attempt appears in
    // the cashier's list.
    void manualCheckoutHoldsTheStockAndWaitsForTheCashier()
    {
        QFETCH(std::optional<QString>, reference);
        QFETCH(QString, message);
        QFETCH(bool, showsCustomerReference);
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        const Revisions revisions(fixture);
        // Fixing the clock makes time-based values predictable: 12:30:05 gives a reference
        // starting with "PAY-123005-", and the 300-second hold ends at 12:35:05.
        const QDateTime now(QDate(2026, 12, 15), QTime(12, 30, 5), Qt::LocalTime);
        ScopedFixedClock clock(now);

        // Two pizzas come to 24000 and 1.5 sodas to 4500, which gives the 28500 checked below. The
        // fractional quantity also shows that quantities are not rounded to whole units.
        const CheckoutResult result = TestAwait::value(service.checkout(PaymentCheckoutMode::manual,
            {{fixture.pizza, 2}, {fixture.soda, 1.5}}, fixture.tableId, {reference, std::nullopt, std::nullopt}));
        QVERIFY(result.success);
        QCOMPARE(result.status, QStringLiteral("accepted"));
        QCOMPARE(result.message, message);
        QVERIFY(result.waitingForCashierApproval);
        QVERIFY(!result.needsManualReference && !result.orderId && !result.redirectUri);
        QVERIFY(result.attemptToken->startsWith(QLatin1String("attempt-")));

        // The spaces around the token are deliberate: the lookup has to find the attempt despite
        // them.
        const PaymentAttemptDetails details = *service.paymentAttemptByToken(" " + *result.attemptToken + " ");
        QVERIFY(details.providerReference->startsWith(QLatin1String("PAY-123005-")));
        // A customer's own reference replaces the generated one in the answer, but not in the
        // attempt: details.providerReference keeps its "PAY-" value and the customer's text has a
        // field of its own.
        QCOMPARE(*result.providerReference,
            showsCustomerReference ? QStringLiteral("MP240101.1234") : *details.providerReference);
        QCOMPARE(details.customerPaymentReference,
            showsCustomerReference ? std::optional<QString>("MP240101.1234") : std::nullopt);
        QCOMPARE(details.amount, 28500.0);
        QCOMPARE(details.paymentProvider, QStringLiteral("manual"));
        QCOMPARE(details.cashierStatus, QStringLiteral("pending"));
        QCOMPARE(details.tableName, QStringLiteral("Terrasse 1"));
        QCOMPARE(details.tableToken, QStringLiteral("qr-t1"));
        QCOMPARE(details.createdAt, now);
        QCOMPARE(*details.expiresAt, now.addSecs(300));
        QVERIFY(details.waitingForCashierApproval());
        QCOMPARE(details.items.size(), 2);
        QCOMPARE(details.items.at(0).productName, QStringLiteral("Pizza"));
        QCOMPARE(details.items.at(0).total, 24000.0);
        QCOMPARE(details.items.at(1).quantity, 1.5);
        // One reservation row per cart line, both belonging to this attempt.
        QCOMPARE(fixture.reservationStatuses(details.id), (QStringList {"active", "active"}));
        QCOMPARE(fixture.stock(fixture.pizza), 2.0); // held, not consumed
        QCOMPARE(revisions.paymentsSince(), 2); // created, then accepted
        QCOMPARE(service.cashierPendingApprovals().size(), 1);
    }

    // Asks for 3 pizzas when 2 are there. The attempt and its line are written before the
    // reservation is tried and are kept when it fails, so the row remains "processing" with no
    // reservation group and no stock held.
    void refusedReservationLeavesTheAttemptProcessing()
    {
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        QCOMPARE(
            TestAwait::failure(service.checkout(PaymentCheckoutMode::manual, {{fixture.pizza, 3}}, fixture.tableId)),
            QStringLiteral("Bad state: Insufficient stock for product %1. Available: 2.0").arg(fixture.pizza));
        QCOMPARE(fixture.count("payment_attempts"), 1);
        QCOMPARE(fixture.count("payment_attempt_items"), 1);
        // Id 1 is the first attempt of a fresh database. The failed task returns no token through
        // which the row could be found.
        const QVariantMap attempt = fixture.attempt(1);
        QCOMPARE(attempt.value("status").toString(), QStringLiteral("processing"));
        QVERIFY(attempt.value("reservation_group_token").isNull());
        QCOMPARE(fixture.count("stock_reservations"), 0);
    }

    // Checkouts on one service run in the order they were submitted, each seeing what the earlier
    // ones reserved. Without that order, two customers could both be promised the same last pizza.
    void queuedCheckoutsForTheLastUnitsRunOneAfterTheOther()
    {
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        // Submitted together, before either has run: the second must see the first one's reservation.
        QCoro::Task<CheckoutResult> first
            = service.checkout(PaymentCheckoutMode::manual, {{fixture.pizza, 2}}, fixture.tableId);
        QCoro::Task<CheckoutResult> second
            = service.checkout(PaymentCheckoutMode::manual, {{fixture.pizza, 1}}, fixture.tableId);
        QCoro::Task<CheckoutResult> third = service.checkout(PaymentCheckoutMode::manual, {}, fixture.tableId);
        // Ten sodas are the whole shelf, so this succeeds only if none of the earlier submissions
        // left a soda reserved.
        QCoro::Task<CheckoutResult> fourth
            = service.checkout(PaymentCheckoutMode::manual, {{fixture.soda, 10}}, fixture.tableId);
        QVERIFY(TestAwait::value(std::move(first)).success);
        // Available is the shelf less what is held: 2 pizzas less the 2 reserved by the first
        // checkout gives 0.0, although the stock column itself still says 2.
        QCOMPARE(TestAwait::failure(std::move(second)),
            QStringLiteral("Bad state: Insufficient stock for product %1. Available: 0.0").arg(fixture.pizza));
        QCOMPARE(TestAwait::failure(std::move(third)), QStringLiteral("Bad state: Cannot process an empty cart"));
        QVERIFY(TestAwait::value(std::move(fourth)).success); // a failing task does not block the next
    }

    // The wait for the provider must take place outside the queue, or one silent provider would
    // stop cash payments for the whole restaurant. When the wait runs out, the attempt is closed
    // as a technical error and its stock is given back.
    void hungProviderTimesOutWithoutHoldingTheQueue()
    {
        PaymentFixture fixture;
        ScriptedHttpServer papi([](const ScriptedHttpServer::Request &) {
            // The third value is true here and false in the other scripted replies; with it the
            // request gets no answer, which is what lets the service's own time limit expire.
            return ScriptedHttpServer::Reply {200, {}, true};
        });
        // The variable sends the service's provider requests to the scripted server. It belongs to
        // the whole process, so it is removed again once the provider checkout has finished and
        // later tests do not inherit a server that is gone.
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        fixture.configurePapi("key", "https://capture.example/abc", "ck");
        // The shortened limit keeps the test quick. The same 400 appears in the expected message
        // below, so change both together.
        PaymentService service(
            fixture.helper(), fixture.cashierSync, fixture.serviceSync, std::chrono::milliseconds(400));

        QCoro::Task<CheckoutResult> papiCheckout
            = service.checkout(PaymentCheckoutMode::papiSandbox, {{fixture.pizza, 2}}, fixture.tableId,
                {std::nullopt, "mvola", QUrl("http://192.168.1.5:8080/order/checkout")});
        // While Papi keeps the link to itself, the queue goes on: a cash checkout and its confirmation.
        const qint64 manual = manualAttempt(service, fixture, {{fixture.soda, 1}});
        // Confirmation also goes through the queue. An order id here, with the provider checkout
        // still not ready on the next line, shows that the waiting checkout does not occupy its
        // place in the queue.
        QVERIFY(TestAwait::value(service.cashierConfirmPayment(manual)).orderId);
        QVERIFY(!papiCheckout.isReady());
        // The server and the service share this thread's event loop, so the request is waited for
        // with QTRY_COMPARE, which keeps processing events, and not checked just once.
        QTRY_COMPARE(papi.requests().size(), 1);

        // A provider that does not answer gives a normal result and not a failed task. It still
        // carries the attempt token, so the attempt can be found and its stored error compared
        // with the message shown.
        const CheckoutResult failed = TestAwait::value(std::move(papiCheckout));
        qunsetenv("SERVORA_PAPI_BASE_URL");
        QVERIFY(!failed.success);
        QCOMPARE(failed.status, QStringLiteral("technical_error"));
        QCOMPARE(
            failed.message, QStringLiteral("Bad state: Connexion au sandbox Papi impossible: no answer within 400 ms"));
        const qint64 papiAttempt = service.paymentAttemptByToken(*failed.attemptToken)->id;
        QCOMPARE(fixture.attempt(papiAttempt).value("error_message").toString(), failed.message);
        QCOMPARE(fixture.reservationStatuses(papiAttempt), QStringList {"released"});
        // The released units can be ordered again.
        QVERIFY(manualAttempt(service, fixture, {{fixture.pizza, 2}}) > 0);
    }

    // Whatever the provider answers after the cashier's refusal, the outcome has to be the same: a
    // usable link must not be offered, and the provider's own refusal must not replace the
    // cashier's message.
    void aLinkComingBackAfterTheCashierRefusedIsNotOffered_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("link") << 200 << kLinkAnswer;
        QTest::addRow("refusal") << 422 << QByteArray("{\"error\":{\"message\":\"Montant refusé.\"}}");
    }
    void aLinkComingBackAfterTheCashierRefusedIsNotOffered()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        PaymentFixture fixture;
        ScriptedHttpServer papi([&](const ScriptedHttpServer::Request &) {
            // Status and body are captured by reference, which holds because both locals are
            // declared before the server and so outlive it. The test depends on this reply
            // arriving after the cashier has refused.
            return ScriptedHttpServer::Reply {status, body, false, {}, 1000};
        });
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        fixture.configurePapi("key", "https://capture.example/abc", "ck");
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);

        QCoro::Task<CheckoutResult> papiCheckout
            = service.checkout(PaymentCheckoutMode::papiSandbox, {{fixture.pizza, 2}}, fixture.tableId,
                {std::nullopt, "mvola", QUrl("http://192.168.1.5:8080/order/checkout")});
        // Once the request has reached the server, the checkout is past its writes and is waiting
        // for the link. Refusing earlier would test a different moment.
        QTRY_COMPARE(papi.requests().size(), 1);
        // The checkout has not returned, so there is no token to resolve yet. The highest id is
        // the right one because this database holds a single attempt.
        const qint64 id = fixture.connection()
                              .query(QStringLiteral("SELECT MAX(id) AS id FROM payment_attempts"))
                              .front()
                              .value("id")
                              .toLongLong();
        QVERIFY(TestAwait::value(service.cashierRefusePayment(id)).success);

        // The late answer is still received, but the service has to look at the attempt again
        // before using it. It then returns the cashier's refusal without a redirect.
        const CheckoutResult result = TestAwait::value(std::move(papiCheckout));
        qunsetenv("SERVORA_PAPI_BASE_URL");
        QVERIFY(!result.success);
        QVERIFY(!result.redirectUri);
        QCOMPARE(result.message, QStringLiteral("Paiement refusé par la caisse."));
        const QVariantMap attempt = fixture.attempt(id);
        // The status stays "processing" for both rows: the late link does not turn it into
        // "accepted", nor does the 422 turn it into "technical_error". The extra text shows the
        // stored error when this fails.
        QVERIFY2(attempt.value("status").toString() == QLatin1String("processing"),
            qPrintable(attempt.value("error_message").toString() + " / " + result.message));
        QCOMPARE(attempt.value("cashier_status").toString(), QStringLiteral("refused"));
        QCOMPARE(attempt.value("error_message").toString(), QStringLiteral("Paiement refusé par la caisse."));
        // Token and link must both be absent from the row, so nothing stored can later lead the
        // customer to pay an attempt the cashier has refused.
        QVERIFY(attempt.value("notification_token").isNull());
        QVERIFY(attempt.value("payment_link").isNull());
        QCOMPARE(fixture.reservationStatuses(id), QStringList {"released"});
    }

    // Covers a form sent twice while the first submission is still waiting. The repeat must join
    // the running request: a second attempt would reserve the pizzas twice and could have the
    // customer pay twice.
    void theSameFormSentWhileItsLinkIsAskedForGetsThatLink()
    {
        PaymentFixture fixture;
        ScriptedHttpServer papi([](const ScriptedHttpServer::Request &) {
            return ScriptedHttpServer::Reply {200, kLinkAnswer, false, {}, 1000};
        });
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        fixture.configurePapi("key", "https://capture.example/abc", "ck");
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        PaymentService::CheckoutOptions options {std::nullopt, "mvola", QUrl("http://192.168.1.5:8080/order/checkout")};
        // A submission is recognised by form key, client address and table together, so the
        // repeats below use the same three values.
        options.formKey = QStringLiteral("0123456789abcdef0123456789abcdef");
        options.clientAddress = QStringLiteral("192.168.1.5");

        QCoro::Task<CheckoutResult> first
            = service.checkout(PaymentCheckoutMode::papiSandbox, {{fixture.pizza, 2}}, fixture.tableId, options);
        // Repeating only after the request has arrived ensures that the first submission is really
        // waiting for its link, and is not merely ahead in the queue.
        QTRY_COMPARE(papi.requests().size(), 1);
        QCoro::Task<CheckoutResult> again
            = service.checkout(PaymentCheckoutMode::papiSandbox, {{fixture.pizza, 2}}, fixture.tableId, options);
        // Asks for the earlier result without a cart, using just the three identifying values. It
        // has to wait for the pending link as well, instead of reporting that there is nothing
        // yet.
        QCoro::Task<std::optional<CheckoutResult>> emptied
            = service.previousCheckout(options.clientAddress, fixture.tableId, *options.formKey);
        // Other payments go on while both wait for the first submission's link.
        QVERIFY(manualAttempt(service, fixture, {{fixture.soda, 1}}) > 0);
        QVERIFY(!again.isReady());
        QVERIFY(!emptied.isReady());

        const CheckoutResult original = TestAwait::value(std::move(first));
        const CheckoutResult repeated = TestAwait::value(std::move(again));
        const std::optional<CheckoutResult> fromEmptyForm = TestAwait::value(std::move(emptied));
        qunsetenv("SERVORA_PAPI_BASE_URL");
        const QUrl link("https://pay.example/l/1");
        // value_or() turns a missing link into an empty address, so a failure shows up as a
        // readable mismatch; dereferencing an empty optional would be undefined behaviour.
        QCOMPARE(original.redirectUri.value_or(QUrl()), link);
        QCOMPARE(repeated.redirectUri.value_or(QUrl()), link);
        QCOMPARE(repeated.attemptToken.value_or(QString()), original.attemptToken.value_or(QString()));
        QVERIFY(fromEmptyForm);
        QCOMPARE(fromEmptyForm->redirectUri.value_or(QUrl()), link);
        // One request reached the provider for two submissions. The two attempts counted below are
        // the shared provider attempt and the manual soda checkout made in between.
        QCOMPARE(papi.requests().size(), 1);
        QCOMPARE(fixture.count("payment_attempts"), 2);
    }

    // The customer's reference is optional for a manual payment and required for a demo one,
    // because the order's payment reference falls back on the generated "PAY-" value for the
    // manual provider alone. An empty provider has to follow the demo rule.
    void cashierConfirmation_data()
    {
        QTest::addColumn<QString>("setup"); // SQL assignments applied to a fresh manual attempt
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("orderReference"); // "" when no order; "PAY" for the attempt's reference
        const QString confirmed = QStringLiteral("Paiement confirmé. La commande est transmise au service.");
        QTest::addRow("manual without customer reference") << "" << true << confirmed << "PAY";
        QTest::addRow("manual with customer reference")
            << "customer_payment_reference = '  MP-9 '" << true << confirmed << "MP-9";
        QTest::addRow("demo without customer reference")
            << "payment_provider = 'demo'" << false << "La référence client est encore manquante."
            << "";
        QTest::addRow("empty provider counts as demo")
            << "payment_provider = ''" << false << "La référence client est encore manquante."
            << "";
        QTest::addRow("demo with customer reference")
            << "payment_provider = 'demo', customer_payment_reference = 'MP-7'" << true << confirmed << "MP-7";
        QTest::addRow("not accepted") << "status = 'technical_error'" << false << "Le paiement n’a pas été accepté."
                                      << "";
        QTest::addRow("refused by the cashier")
            << "cashier_status = 'refused'" << false << "Cette tentative a déjà été refusée par la caisse."
            << "";
    }
    // Confirms one attempt prepared by its row. A refused confirmation must leave no trace, while
    // an accepted one creates the order, consumes the reservations, lowers the stock and notifies
    // both lists together.
    void cashierConfirmation()
    {
        QFETCH(QString, setup);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(QString, orderReference);
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        const qint64 id = manualAttempt(service, fixture, {{fixture.pizza, 2}, {fixture.soda, 3}});
        if (!setup.isEmpty())
            fixture.setAttempt(id, setup);
        // Read after the setup has been applied, so the later comparison of the whole row detects
        // a change made by the confirmation and not the one made here.
        const QVariantMap before = fixture.attempt(id);
        const QString payReference = before.value("provider_reference").toString();
        const Revisions revisions(fixture);

        const CheckoutResult result = TestAwait::value(service.cashierConfirmPayment(id));
        QCOMPARE(result.success, success);
        QCOMPARE(result.message, message);
        QVERIFY(!result.needsManualReference && !result.waitingForCashierApproval);
        // Confirmations turned down for a business reason return a result with success false. The
        // complete row is compared, so even an altered error message or timestamp would be
        // noticed.
        if (orderReference.isEmpty()) {
            QCOMPARE(fixture.count("orders"), 0);
            QCOMPARE(fixture.attempt(id), before);
            QCOMPARE(fixture.stock(fixture.pizza), 2.0);
            QCOMPARE(revisions.paymentsSince() + revisions.ordersSince(), 0);
            return;
        }
        const QString expectedReference = orderReference == "PAY" ? payReference : orderReference;
        QCOMPARE(result.status, QStringLiteral("accepted"));
        QCOMPARE(*result.providerReference, expectedReference);
        QVERIFY(result.orderId);
        const QVariantMap order = fixture.order(*result.orderId);
        QCOMPARE(order.value("payment_reference").toString(), expectedReference);
        // Two pizzas at 12000 and three sodas at 3000 give 33000. The same quantities take the
        // shelf from 2 to 0 pizzas and from 10 to 7 sodas.
        QCOMPARE(order.value("total").toDouble(), 33000.0);
        QCOMPARE(order.value("table_id").toLongLong(), fixture.tableId);
        QCOMPARE(fixture.count("order_items"), 2);
        QCOMPARE(fixture.stock(fixture.pizza), 0.0);
        QCOMPARE(fixture.stock(fixture.soda), 7.0);
        // One history row per line sold; the reservations made at checkout add none.
        QCOMPARE(fixture.count("inventory_history"), 2);
        QCOMPARE(fixture.reservationStatuses(id), (QStringList {"consumed", "consumed"}));
        const QVariantMap after = fixture.attempt(id);
        QCOMPARE(after.value("cashier_status").toString(), QStringLiteral("confirmed"));
        QCOMPARE(after.value("confirmed_order_id").toLongLong(), *result.orderId);
        QVERIFY(!after.value("confirmed_at").toString().isEmpty());
        // Both columns must carry the same moment, so the confirmation has to use one reading of
        // the clock for the two.
        QCOMPARE(after.value("cashier_action_at"), after.value("confirmed_at"));
        QCOMPARE(revisions.paymentsSince(), 1);
        QCOMPARE(revisions.ordersSince(), 1);

        // Confirming again answers with the same order and creates nothing.
        const CheckoutResult again = TestAwait::value(service.cashierConfirmPayment(id));
        QVERIFY(again.success);
        QCOMPARE(again.message, QStringLiteral("La commande a déjà été confirmée."));
        // A cashier who presses twice gets success and the original order id, with a different
        // message. Failing here would suggest that the payment had been lost.
        QCOMPARE(again.orderId, result.orderId);
        QCOMPARE(fixture.count("orders"), 1);
        QCOMPARE(fixture.stock(fixture.soda), 7.0);
        QVERIFY(service.cashierPendingApprovals().isEmpty());
    }

    // Each row breaks one thing a confirmation depends on. The TEMP trigger exists only on the
    // connection that created it, so it works because the service writes through the fixture's
    // connection. A reservation token of spaces counts as missing, and id 1 is the first attempt
    // of the fresh database.
    void failedConfirmationChangesNothing_data()
    {
        QTest::addColumn<QString>("sabotage");
        QTest::addColumn<QString>("expected");
        QTest::addRow("order not writable")
            << "CREATE TEMP TRIGGER no_orders BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'disk full'); END"
            << "disk full";
        QTest::addRow("no reservation group")
            << "UPDATE payment_attempts SET reservation_group_token = '  ' WHERE id = 1"
            << "Bad state: Aucune réservation de stock n’est associée à ce paiement.";
        QTest::addRow("no lines") << "DELETE FROM payment_attempt_items"
                                  << "Bad state: La tentative de paiement ne contient aucun article.";
    }
    // Here the confirmation fails with an error, possibly after some writes, so it has to run in
    // one transaction. Neither counter may move either, or screens would be told of a change that
    // was rolled back.
    void failedConfirmationChangesNothing()
    {
        QFETCH(QString, sabotage);
        QFETCH(QString, expected);
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        const qint64 id = manualAttempt(service, fixture, {{fixture.soda, 1}, {fixture.pizza, 2}});
        fixture.connection().execute(sabotage.contains(QLatin1String("%1")) ? sabotage.arg(fixture.pizza) : sabotage);
        const QVariantMap before = fixture.attempt(id);
        const Revisions revisions(fixture);

        const QString failure = TestAwait::failure(service.cashierConfirmPayment(id));
        // Compares the beginning only, since a database error may carry further details after the
        // trigger's own text.
        QVERIFY2(failure.startsWith(expected), qPrintable(failure));
        QCOMPARE(fixture.count("orders"), 0);
        QCOMPARE(fixture.count("inventory_history"), 0);
        QCOMPARE(fixture.stock(fixture.soda), 10.0); // the first line's decrease was rolled back
        QCOMPARE(fixture.attempt(id), before);
        QCOMPARE(revisions.paymentsSince() + revisions.ordersSince(), 0);
        // The queue goes on.
        QVERIFY(TestAwait::value(service.cashierRefusePayment(id)).success);
    }

    // A paid attempt always becomes its order, and what it sold leaves the shelf exactly once, never
    // below zero: the pizzas (stock 2) of a confirmation that comes late or after the stock was lowered.
    void aLateConfirmationStillSellsOnce_data()
    {
        // Two things vary: whether the hold ran out and how many pizzas are left on the shelf. The
        // sale takes what is there and records the rest as missing. With 2 sold and 1 left, the
        // adjustment is -1, the new stock 0 and the shortfall 1; with none left, the adjustment is
        // 0 and the shortfall 2.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<double>("stock"); // pizzas after the confirmation
        QTest::addColumn<double>("adjustment");
        QTest::addColumn<QString>("itemName");
        QTest::addColumn<QString>("reservation");
        QTest::addColumn<double>("shortfall"); // what the cashier is told beforehand
        QTest::addRow("in time") << "" << 0.0 << -2.0 << "Pizza"
                                 << "consumed" << 0.0;
        QTest::addRow("reservation expired, another checkout ran") << "expire" << 0.0 << -2.0 << "Pizza"
                                                                   << "expired" << 0.0;
        QTest::addRow("stock lowered meanwhile") << "lower" << 0.0 << -1.0 << "Pizza (vente de 2, manque 1 en stock)"
                                                 << "consumed" << 1.0;
        QTest::addRow("expired and stock lowered")
            << "expire,lower" << 0.0 << -1.0 << "Pizza (vente de 2, manque 1 en stock)"
            << "expired" << 1.0;
        QTest::addRow("shelf emptied meanwhile") << "empty" << 0.0 << 0.0 << "Pizza (vente de 2, manque 2 en stock)"
                                                 << "consumed" << 2.0;
    }
    void aLateConfirmationStillSellsOnce()
    {
        QFETCH(QString, meanwhile);
        QFETCH(double, stock);
        QFETCH(double, adjustment);
        QFETCH(QString, itemName);
        QFETCH(QString, reservation);
        QFETCH(double, shortfall);
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        ScopedFixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::LocalTime));
        const qint64 id = manualAttempt(service, fixture, {{fixture.pizza, 2}});
        if (meanwhile.contains(QLatin1String("expire"))) {
            // The hold lasts 300 seconds, so 301 puts the attempt just past its end.
            Clock::advance(301 * 1000);
            manualAttempt(service, fixture, {{fixture.soda, 1}}); // its clean-up marks the first group expired
        }
        // Testing with contains() lets "expire,lower" go through both branches. The stock is
        // lowered directly in the table, as a correction made behind the reservation's back would
        // do.
        if (meanwhile.contains(QLatin1String("lower")))
            fixture.connection().execute("UPDATE products SET stock_quantity = 1 WHERE id = ?", {fixture.pizza});
        if (meanwhile.contains(QLatin1String("empty")))
            fixture.connection().execute("UPDATE products SET stock_quantity = 0 WHERE id = ?", {fixture.pizza});

        // The cashier's list tells beforehand what the confirmation will lack.
        std::optional<PaymentAttemptDetails> pending;
        // The wanted attempt is picked by id because the expired rows have a second, newer attempt
        // in the list. It is copied, since the list lives no longer than the loop.
        for (const PaymentAttemptDetails &details : service.cashierPendingApprovals())
            if (details.id == id)
                pending = details;
        // An expired hold does not remove the attempt from the cashier's list: the customer may
        // have paid, so the cashier must still be able to decide.
        QVERIFY(pending);
        QCOMPARE(pending->items.size(), 1);
        QCOMPARE(pending->items.first().productId, fixture.pizza);
        // The shortfall compares the line with the shelf, and the attempt's own hold must not
        // count against it: 2 ordered with 2 on the shelf gives 0 although both are reserved.
        QCOMPARE(pending->items.first().stockShortfall, shortfall);

        const CheckoutResult result = TestAwait::value(service.cashierConfirmPayment(id));
        QVERIFY(result.success && result.orderId);
        QCOMPARE(fixture.count("orders"), 1);
        QCOMPARE(fixture.stock(fixture.pizza), stock);
        // A hold that has expired keeps that status after the sale; one still active becomes
        // "consumed". The stock falls in both cases, so it cannot depend on finding an active
        // reservation.
        QCOMPARE(fixture.reservationStatuses(id), QStringList {reservation});
        const Rows history = fixture.connection().query(
            "SELECT item_name, adjustment, new_quantity FROM inventory_history WHERE product_id = ?", {fixture.pizza});
        // A history row is written even when the shelf was empty and the adjustment is 0, because
        // its item name is where the missing quantity is recorded.
        QCOMPARE(history.size(), size_t(1));
        QCOMPARE(history[0].value(0).toString(), itemName);
        QCOMPARE(history[0].value(1).toDouble(), adjustment);
        QCOMPARE(history[0].value(2).toDouble(), stock);

        // Confirming again sells nothing more.
        QCOMPARE(TestAwait::value(service.cashierConfirmPayment(id)).orderId, result.orderId);
        QCOMPARE(fixture.count("inventory_history"), 1);
    }

    // The one-time key of a basket form: the same form sent again gets the attempt it created.
    void aFormKeyCreatesOneAttempt_data()
    {
        // The first attempt is given back only when key, table and client address all match and
        // the first submission got as far as reserving. A refused attempt still answers for its
        // form, whereas one that failed to reserve must let the customer try again.
        QTest::addColumn<QString>("second"); // how the second checkout differs from the first
        QTest::addColumn<bool>("sameAttempt");
        QTest::addRow("same key, same table") << "" << true;
        QTest::addRow("same key, key padded") << "padded" << false;
        QTest::addRow("same key, another table") << "table" << false;
        QTest::addRow("same key from another address") << "client" << false;
        QTest::addRow("another key") << "key" << false;
        QTest::addRow("key too short") << "short" << false;
        QTest::addRow("same key after the cashier refused it") << "refused" << true;
        QTest::addRow("same key after the first failed to reserve") << "unreserved" << false;
    }
    // Sends two checkouts and counts attempts: 1 means that the second was answered from the
    // first, 2 that it was treated as new.
    void aFormKeyCreatesOneAttempt()
    {
        QFETCH(QString, second);
        QFETCH(bool, sameAttempt);
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        // In the "short" case both submissions carry the same six characters and still create two
        // attempts, so a key of that length is ignored instead of being matched.
        const QString key = second == "short" ? QStringLiteral("abc123") : QStringLiteral("0123456789abcdef0123");
        PaymentService::CheckoutOptions options;
        options.formKey = key;
        options.clientAddress = QStringLiteral("192.168.1.20");
        const Cart cart {{fixture.soda, 2}};
        const double firstQuantity = second == "unreserved" ? 15 : 2; // more than the shelf holds
        std::optional<CheckoutResult> first;
        if (second == "unreserved") {
            QVERIFY(TestAwait::failure(service.checkout(PaymentCheckoutMode::manual, {{fixture.soda, firstQuantity}},
                                           fixture.tableId, options))
                        .startsWith(QLatin1String("Bad state: Insufficient stock")));
        } else {
            first = TestAwait::value(service.checkout(PaymentCheckoutMode::manual, cart, fixture.tableId, options));
        }
        if (second == "refused")
            TestAwait::value(service.cashierRefusePayment(service.paymentAttemptByToken(*first->attemptToken)->id));

        qint64 table = fixture.tableId;
        // The added character makes a different, 21-character key, so keys have to be compared
        // whole and not by their beginning.
        if (second == "padded")
            options.formKey = key + "0";
        if (second == "key")
            options.formKey = QStringLiteral("fedcba9876543210fedc");
        if (second == "client")
            options.clientAddress = QStringLiteral("192.168.1.21");
        // The second table has to be active. On an inactive one the checkout would be refused
        // before writing, and the count would be 1 for the wrong reason.
        if (second == "table")
            table
                = fixture.connection().insert("INSERT INTO tables (name, qr_token, is_active) VALUES ('B', 'qr-b', 1)");
        const CheckoutResult again
            = TestAwait::value(service.checkout(PaymentCheckoutMode::manual, cart, table, options));
        // After a failed reservation the count is 2 as well: the first attempt's row was kept, and
        // the retry adds its own.
        QCOMPARE(fixture.count("payment_attempts"), sameAttempt ? 1 : 2);
        if (!sameAttempt)
            return;
        QCOMPARE(again.attemptToken, first->attemptToken);
        QCOMPARE(again.providerReference, first->providerReference);
        // The repeat must not reserve the sodas again; one line means one reservation row.
        QCOMPARE(fixture.count("stock_reservations"), 1);
        // The repeat is answered from the attempt as it stands now, not from a saved copy of the
        // first answer, so the customer learns of the refusal.
        if (second == "refused") {
            QVERIFY(!again.success);
            QCOMPARE(again.message, QStringLiteral("Paiement refusé par la caisse."));
        } else {
            QCOMPARE(again.success, first->success);
            QCOMPARE(again.message, first->message);
            QCOMPARE(again.waitingForCashierApproval, first->waitingForCashierApproval);
        }
    }

    // Refusing gives the stock back and settles the attempt for the cashier. A second refusal is
    // harmless, a later confirmation is turned down, and once there is an order the refusal itself
    // is turned down.
    void cashierRefusal()
    {
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        const qint64 id = manualAttempt(service, fixture, {{fixture.pizza, 2}}, QStringLiteral("MP-1"));
        const Revisions revisions(fixture);

        const CheckoutResult refused = TestAwait::value(service.cashierRefusePayment(id));
        QVERIFY(refused.success);
        QCOMPARE(refused.status, QStringLiteral("accepted")); // refusal leaves the payment status alone
        QCOMPARE(refused.message, QStringLiteral("Paiement refusé. La réservation de stock a été libérée."));
        // The checkout was given a customer reference, so that is the one returned here, as it was
        // at checkout, and not the generated one.
        QCOMPARE(*refused.providerReference, QStringLiteral("MP-1"));
        QCOMPARE(fixture.reservationStatuses(id), QStringList {"released"});
        const QVariantMap attempt = fixture.attempt(id);
        QCOMPARE(attempt.value("cashier_status").toString(), QStringLiteral("refused"));
        QCOMPARE(attempt.value("error_message").toString(), QStringLiteral("Paiement refusé par la caisse."));
        QCOMPARE(revisions.paymentsSince(), 1);
        QVERIFY(service.cashierPendingApprovals().isEmpty());

        // Repeating a refusal succeeds, so a double press is not shown as an error. The
        // confirmation that follows must still see the refusal and create no order.
        QVERIFY(TestAwait::value(service.cashierRefusePayment(id)).success); // accepted again
        QCOMPARE(TestAwait::value(service.cashierConfirmPayment(id)).message,
            QStringLiteral("Cette tentative a déjà été refusée par la caisse."));
        QCOMPARE(fixture.count("orders"), 0);

        // An attempt with an order can no longer be refused, and keeps its consumed stock.
        const qint64 other = manualAttempt(service, fixture, {{fixture.pizza, 1}});
        const CheckoutResult confirmed = TestAwait::value(service.cashierConfirmPayment(other));
        const CheckoutResult late = TestAwait::value(service.cashierRefusePayment(other));
        QVERIFY(!late.success);
        QCOMPARE(late.message, QStringLiteral("La commande est déjà confirmée et ne peut plus être refusée."));
        QCOMPARE(late.orderId, confirmed.orderId);
        QCOMPARE(fixture.reservationStatuses(other), QStringList {"consumed"});
        QCOMPARE(fixture.attempt(other).value("cashier_status").toString(), QStringLiteral("confirmed"));
    }

    // Cashier actions, reference submission and markPaymentSuccessful all fail with the same error
    // when the attempt does not exist, and a blank token is treated as an unknown one.
    void unknownAttemptsAreNotFound()
    {
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        const QString notFound = QStringLiteral("Bad state: Tentative de paiement introuvable.");
        QCOMPARE(TestAwait::failure(service.cashierConfirmPayment(77)), notFound);
        QCOMPARE(TestAwait::failure(service.cashierRefusePayment(77)), notFound);
        QCOMPARE(TestAwait::failure(service.submitCustomerPaymentReference("MP-1", "attempt-nope")), notFound);
        QCOMPARE(TestAwait::failure(service.submitCustomerPaymentReference("MP-1", "  ")), notFound);
        QCOMPARE(TestAwait::failure(service.markPaymentSuccessful("attempt-nope")), notFound);
        // Lookups differ: by token, a miss gives an empty optional the caller has to check; by id,
        // it throws StateError.
        QVERIFY(!service.paymentAttemptByToken("  "));
        QVERIFY(!service.paymentAttemptByToken("attempt-nope"));
        QVERIFY_THROWS_EXCEPTION(StateError, service.paymentAttemptById(77));
    }

    // A reference is taken only if it has visible characters and the payment is already accepted.
    // The padded one shows that it is trimmed before storing.
    void customerReference_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addRow("blank") << "accepted"
                               << "  " << false << "Entrez la référence affichée après le paiement.";
        QTest::addRow("not accepted") << "processing"
                                      << "MP-5" << false << "Le paiement n’est pas encore accepté.";
        QTest::addRow("accepted") << "accepted"
                                  << " MP-5 " << true
                                  << "Référence transmise. Le caissier peut maintenant confirmer votre paiement.";
    }
    void customerReference()
    {
        QFETCH(QString, status);
        QFETCH(QString, reference);
        QFETCH(bool, success);
        QFETCH(QString, message);
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        // Starting from "OLD" distinguishes a rejected submission that left the reference alone
        // from one that cleared it.
        const qint64 id = manualAttempt(service, fixture, {{fixture.soda, 1}}, QStringLiteral("OLD"));
        // The demo provider makes the reference matter, since such an attempt cannot be confirmed
        // without one. The status comes from the row under test.
        fixture.setAttempt(id, "status = ?, payment_provider = 'demo'", {status});
        const QString token = fixture.attempt(id).value("attempt_token").toString();

        const CheckoutResult result = TestAwait::value(service.submitCustomerPaymentReference(reference, token));
        QCOMPARE(result.success, success);
        QCOMPARE(result.message, message);
        // The customer is asked for the reference again only when it was blank. For a payment not
        // yet accepted, typing it again would not help.
        QCOMPARE(result.needsManualReference, reference.trimmed().isEmpty());
        QCOMPARE(result.waitingForCashierApproval, success);
        QCOMPARE(fixture.attempt(id).value("customer_payment_reference").toString(),
            success ? reference.trimmed() : QStringLiteral("OLD"));
        if (success) {
            // Confirming carries the check through to the order: it has to receive the new "MP-5",
            // not the value given at checkout.
            const CheckoutResult confirmed = TestAwait::value(service.cashierConfirmPayment(id));
            QCOMPARE(fixture.order(*confirmed.orderId).value("payment_reference").toString(), QStringLiteral("MP-5"));
        }
    }

    // Five attempts are created a second apart, and the middle three leave the list for different
    // reasons: refused, confirmed and not accepted. Newest and oldest remain, in that order.
    void pendingApprovalsListTheNewestFirst()
    {
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        ScopedFixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::LocalTime));
        const qint64 oldest = manualAttempt(service, fixture, {{fixture.soda, 1}});
        // On a fixed clock the attempts would otherwise share one creation time, and the expected
        // order would not follow from their age.
        Clock::advance(1000);
        const qint64 refused = manualAttempt(service, fixture, {{fixture.soda, 1}});
        Clock::advance(1000);
        const qint64 confirmed = manualAttempt(service, fixture, {{fixture.soda, 1}});
        Clock::advance(1000);
        const qint64 processing = manualAttempt(service, fixture, {{fixture.soda, 1}});
        Clock::advance(1000);
        const qint64 newest = manualAttempt(service, fixture, {{fixture.soda, 1}});
        TestAwait::value(service.cashierRefusePayment(refused));
        TestAwait::value(service.cashierConfirmPayment(confirmed));
        fixture.setAttempt(processing, "status = 'processing'");

        QList<qint64> ids;
        for (const PaymentAttemptDetails &details : service.cashierPendingApprovals())
            ids.append(details.id);
        QCOMPARE(ids, (QList<qint64> {newest, oldest}));
    }

    // A cash payment whose hold ran out is marked for the cashier; a reference cannot move once confirmed.
    void expiredHoldsAreMarkedAndConfirmedReferencesStay()
    {
        // Times in this test: the first hold starts at 0 s and ends at 300 s, the second starts at
        // 200 s and ends at 500 s. The list is read at 301 s, so exactly one of the two has
        // expired.
        PaymentFixture fixture;
        PaymentService service(fixture.helper(), fixture.cashierSync, fixture.serviceSync);
        ScopedFixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::LocalTime));
        const qint64 early = manualAttempt(service, fixture, {{fixture.soda, 1}});
        Clock::advance(200 * 1000);
        const qint64 late = manualAttempt(service, fixture, {{fixture.soda, 1}});
        Clock::advance(101 * 1000);
        const QList<PaymentAttemptDetails> pending = service.cashierPendingApprovals();
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending[0].id, late);
        QVERIFY(!pending[0].reservationExpired);
        QCOMPARE(pending[1].id, early);
        QVERIFY(pending[1].reservationExpired);

        const QString token = service.paymentAttemptById(early).attemptToken;
        // An expired hold blocks neither the reference nor the confirmation; the mark informs the
        // cashier without deciding for them.
        QVERIFY(TestAwait::value(service.submitCustomerPaymentReference(QStringLiteral("MV-1"), token)).success);
        QVERIFY(TestAwait::value(service.cashierConfirmPayment(early)).success);
        // Once confirmed, the order already carries the reference. Accepting another one would
        // leave attempt and order disagreeing about the same payment.
        const CheckoutResult moved
            = TestAwait::value(service.submitCustomerPaymentReference(QStringLiteral("OTHER"), token));
        QVERIFY(!moved.success);
        QCOMPARE(
            moved.message, QStringLiteral("Le paiement est déjà confirmé : sa référence ne peut plus être modifiée."));
        QCOMPARE(fixture.attempt(early).value("customer_payment_reference").toString(), QStringLiteral("MV-1"));
    }

    // The base is the address of the checkout page; its path and query have to be replaced and its
    // scheme, host and port kept.
    void returnUrlsKeepOnlyAnExplicitPort_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::addRow("explicit port") << "http://192.168.1.5:8080/order/checkout?table=x"
                                       << "http://192.168.1.5:8080/order/payment/success?attempt=attempt-1-2";
        QTest::addRow("no port") << "https://resto.example/order/checkout"
                                 << "https://resto.example/order/payment/success?attempt=attempt-1-2";
    }
    // QUrl::port() returns -1 when no port is given, and that value must not find its way into the
    // address the customer is sent back to. The function is static, so no fixture or service is
    // needed.
    void returnUrlsKeepOnlyAnExplicitPort()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(PaymentCheckout::routeFromBase(QUrl(base), "/order/payment/success",
                     {{QStringLiteral("attempt"), QStringLiteral("attempt-1-2")}}),
            expected);
    }
};

// Runs without a GUI but with an application object, whose event loop the HTTP server and the
// awaited tasks need. The class is declared in a .cpp file, so its moc output is included right
// after this.
QTEST_GUILESS_MAIN(TestPaymentService)
#include "tst_payment_service.moc"
