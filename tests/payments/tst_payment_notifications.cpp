/*
 * Drives the payment service through the life of a Papi payment: checkout, notification, the
 * guest's return and the cashier's decision. One local server plays both Papi and the capture
 * service; Setup joins it to a test database and remembers the id, token and reference of the
 * latest attempt, so a checkout has to come before a notification is built. The tests check the
 * returned result and then the stored rows: attempt, orders, reservations, stock, inventory
 * history. The rule behind most of them is that one paid attempt yields at most one order and
 * takes its stock once, however the signals arrive.
 */
#include "common/errors.h"
#include "payments/payment_service.h"
#include "support/await_task.h"
#include "support/payment_fixture.h"
#include "support/scripted_http_server.h"

#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

// Papi and the capture service in one scripted server: every link carries the token "tok-1"; the
// capture listing shows `captured` (newest first).
struct PapiStandIn {
    // Starts as an array because a null Json would be sent as "data": null, which is not an empty
    // listing.
    Json captured = Json::array();
    // Affects the listing alone: the handler answers link requests before it looks at this flag,
    // so a checkout still works while it is set.
    bool captureDown = false;
    int captureDelayMs = 0; // a slow capture service
    // Declared after the members its handler reads through `this`, so it is destroyed before them.
    ScriptedHttpServer server;

    PapiStandIn()
    {
        // The handler keeps `this`, so the object must stay where it was built: a copy or a move
        // would leave the handler reading the old one. Every path other than the link request is
        // answered as a capture listing.
        server.setHandler([this](const ScriptedHttpServer::Request &request) -> ScriptedHttpServer::Reply {
            if (request.path() == QLatin1String("/dashboard/api/payment-links"))
                return {
                    200, "{\"data\":{\"paymentLink\":\"https://pay.example/l/1\",\"notificationToken\":\"tok-1\"}}"};
            if (captureDown)
                return {503, "{}"};
            return {200, QByteArray::fromStdString(Json {{"data", captured}}.dump()), false, {}, captureDelayMs};
        });
        // The environment belongs to the whole process, so two of these objects alive at once
        // would overwrite each other's address. The destructor removes the variable again, so that
        // it does not outlive the server it points to.
        qputenv("SERVORA_PAPI_BASE_URL", server.baseUrl().toUtf8());
    }
    ~PapiStandIn() { qunsetenv("SERVORA_PAPI_BASE_URL"); }

    void capture(const Json &notification)
    {
        // Inserted at the front to keep the newest first. The uuid uses the size before the
        // insertion, "u0" then "u1", and stays unique as long as nothing is removed.
        captured.insert(
            captured.begin(), Json {{"uuid", "u" + std::to_string(captured.size())}, {"content", notification.dump()}});
    }
};

// The order of the members counts: `service` is built from parts of `fixture`, and the constructor
// of `papi` sets the base URL, so both come first. Destruction runs the other way round and ends
// the service before what it was built from.
struct Setup {
    PaymentFixture fixture;
    PapiStandIn papi;
    PaymentService service {fixture.helper(), fixture.cashierSync, fixture.serviceSync};
    // These three describe the latest checkout. A second one overwrites them, so a test that needs
    // the earlier attempt copies the values first.
    qint64 attemptId = 0;
    QString token;
    QString reference;

    Setup()
    {
        // No capture API key: polling would list nothing, the returns from Papi still look notifications up.
        fixture.configurePapi("key", papi.server.baseUrl() + "/abc", "");
    }

    void papiAttempt()
    {
        // " mvola " is padded and in lower case on purpose; the checkout test expects "MVOLA" in
        // the request and "papi_mvola" in the database.
        const CheckoutResult result = TestAwait::value(service.checkout(PaymentCheckoutMode::papiSandbox,
            {{fixture.pizza, 2}}, fixture.tableId, {std::nullopt, " mvola ", QUrl("http://192.168.1.5:8080/order")}));
        // Throws instead of using QVERIFY, which would merely return from this helper and let the
        // test go on without an attempt.
        if (!result.success)
            throw std::runtime_error(result.message.toStdString());
        const PaymentAttemptDetails details = *service.paymentAttemptByToken(*result.attemptToken);
        attemptId = details.id;
        token = details.attemptToken;
        reference = *details.providerReference;
    }

    // 0 stands for the pizza. Another product lets a test hold a second attempt next to a Papi
    // one: the pizza stock is 2 and an attempt reserves 2, so two pizza attempts cannot be open
    // together.
    void manualAttempt(qint64 product = 0)
    {
        const CheckoutResult result = TestAwait::value(
            service.checkout(PaymentCheckoutMode::manual, {{product ? product : fixture.pizza, 2}}, fixture.tableId));
        const PaymentAttemptDetails details = *service.paymentAttemptByToken(*result.attemptToken);
        attemptId = details.id;
        token = details.attemptToken;
        reference = *details.providerReference;
    }

    // Uses the reference of the latest checkout. The token is the constant "tok-1" because the
    // scripted server gives that same token with every link.
    Json notification(const QString &status) const
    {
        return {{"paymentStatus", status.toStdString()}, {"merchantPaymentReference", reference.toStdString()},
            {"notificationToken", "tok-1"}, {"clientName", "Chez Lova"}};
    }
};

} // namespace

// Each run of a test slot builds its own Setup, so a row starts from a fresh fixture and can count
// orders and history lines from zero.
class TestPaymentNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void papiCheckoutAsksForALinkAndWaits()
    {
        Setup setup;
        setup.papiAttempt();
        const ScriptedHttpServer::Request &request = setup.papi.server.requests().first();
        const Json body = Json::parse(request.body.toStdString());
        QCOMPARE(body.at("provider").get<std::string>(), "MVOLA");
        // dump() compares the JSON text, not just the value: the amount has to travel as the
        // decimal 24000.0, where the integer 24000 would fail. It is the price of the two pizzas.
        QCOMPARE(body.at("amount").dump(), "24000.0");
        QCOMPARE(body.at("clientName").get<std::string>(), "Chez Lova");
        // The return address is the public base URI with its path kept, /order, followed by the
        // payment path and the attempt's token, by which the returning guest is recognized.
        QCOMPARE(QString::fromStdString(body.at("successUrl").get<std::string>()),
            "http://192.168.1.5:8080/order/payment/success?attempt=" + setup.token);
        // Papi is told to notify the capture URL, not this application, which is why the service
        // has to look notifications up there.
        QCOMPARE(QString::fromStdString(body.at("notificationUrl").get<std::string>()),
            setup.papi.server.baseUrl() + "/abc");
        const QVariantMap attempt = setup.fixture.attempt(setup.attemptId);
        QCOMPARE(attempt.value("payment_provider").toString(), QStringLiteral("papi_mvola"));
        QCOMPARE(attempt.value("status").toString(), QStringLiteral("processing"));
        QCOMPARE(attempt.value("notification_token").toString(), QStringLiteral("tok-1"));
        QCOMPARE(attempt.value("payment_link").toString(), QStringLiteral("https://pay.example/l/1"));
        // The pizzas are held for this attempt but not yet taken from stock; "consumed" comes with
        // the order and "released" with a refusal.
        QCOMPARE(setup.fixture.reservationStatuses(setup.attemptId), QStringList {"active"});
    }

    void startupFailures_data()
    {
        QTest::addColumn<QString>("captureUrl");
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<QString>("stored");
        // Two blanks, not an empty text: a blank URL counts as missing.
        QTest::addRow("no capture URL")
            << "  " << true << "Configurez une URL Captahook dans l’écran Validation avant d’utiliser Papi.";
        QTest::addRow("no base URI") << "https://capture.example/abc" << false
                                     << "Impossible de calculer les URLs de retour Papi depuis cette requête.";
    }
    void startupFailures()
    {
        QFETCH(QString, captureUrl);
        QFETCH(bool, withBase);
        QFETCH(QString, stored);
        Setup setup;
        // Replaces the settings made by the Setup constructor, which had a valid capture URL.
        setup.fixture.configurePapi("key", captureUrl, "");
        PaymentService::CheckoutOptions options {std::nullopt, "AIRTEL_MONEY", std::nullopt};
        if (withBase)
            options.publicBaseUri = QUrl("http://192.168.1.5:8080/order");
        const CheckoutResult result = TestAwait::value(setup.service.checkout(
            PaymentCheckoutMode::papiSandbox, {{setup.fixture.pizza, 2}}, setup.fixture.tableId, options));
        QVERIFY(!result.success);
        QCOMPARE(result.status, QStringLiteral("technical_error"));
        QCOMPARE(result.message, QStringLiteral("Impossible de demarrer le paiement Papi."));
        // The caller gets neither token nor reference although an attempt was stored, so the row
        // is read by id 1, the first attempt of a fresh fixture.
        QVERIFY(!result.attemptToken && !result.providerReference);
        const QVariantMap attempt = setup.fixture.attempt(1);
        QCOMPARE(attempt.value("status").toString(), QStringLiteral("technical_error"));
        // The guest sees the general message above; the exact reason is kept in the attempt for
        // the staff.
        QCOMPARE(attempt.value("error_message").toString(), stored);
        QCOMPARE(attempt.value("payment_provider").toString(), QStringLiteral("papi_airtel_money"));
        // The stock had been reserved before the link was tried. Without this release a failed
        // start would go on blocking the pizzas.
        QCOMPARE(setup.fixture.reservationStatuses(1), QStringList {"released"});
        QVERIFY(setup.papi.server.requests().isEmpty());
    }

    // From state × notification → state, order, reservations, texts.
    void notificationStateMachine_data()
    {
        QTest::addColumn<QString>("from"); // processing | refused | technical_error | confirmed
        QTest::addColumn<QString>("eventJson"); // merged into a notification for the attempt
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("orders");
        QTest::addColumn<QString>("reservations");
        // A reservation does not change this number: it stays at 2.0 while the attempt is open or
        // refused and drops to 0.0 when an order takes both pizzas.
        QTest::addColumn<double>("pizzaStock");
        QTest::addColumn<QString>("errorMessage"); // "-" for none
        QTest::addColumn<QString>("customerReference"); // "-" for none; "PAY" the attempt's reference
        // The reference kept for the payer is the trimmed transaction id, not paymentReference,
        // which here repeats the attempt's own reference.
        QTest::addRow("processing, SUCCESS with a transaction id")
            << "processing"
            << "{\"paymentStatus\":\"SUCCESS\",\"paymentReference\":\"PAY\",\"transactionId\":\" TX-9 \"}"
            << "accepted" << 1 << "consumed" << 0.0 << "-"
            << "TX-9";
        // The status is trimmed before it is compared, so the padded text still counts as a
        // success.
        QTest::addRow("processing, SUCCESS without payer reference") << "processing"
                                                                     << "{\"paymentStatus\":\" SUCCESS \"}"
                                                                     << "accepted" << 1 << "consumed" << 0.0 << "-"
                                                                     << "-";
        QTest::addRow("processing, FAILED with a message")
            << "processing"
            << "{\"paymentStatus\":\"FAILED\",\"message\":\"Solde insuffisant\"}"
            << "refused" << 0 << "released" << 2.0 << "Solde insuffisant"
            << "-";
        // A message that is not a string is ignored and the standard text stored instead. That is
        // milder than for paymentStatus, where a number raises a type error.
        QTest::addRow("processing, FAILED without message")
            << "processing"
            << "{\"paymentStatus\":\"FAILED\",\"message\":12}"
            << "refused" << 0 << "released" << 2.0 << "Le paiement a été refusé par Papi."
            << "-";
        // The comparison respects case: "success" is not a known outcome, so the attempt stays
        // open and keeps its reservation.
        QTest::addRow("processing, lower-case success") << "processing"
                                                        << "{\"paymentStatus\":\"success\"}"
                                                        << "processing" << 0 << "active" << 2.0 << "-"
                                                        << "-";
        QTest::addRow("processing, no status") << "processing"
                                               << "{\"paymentStatus\":null}"
                                               << "processing" << 0 << "active" << 2.0 << "-"
                                               << "-";
        // PENDING brings a technical error back to "processing", while the old error text stays in
        // the row. The reservation is active because the test sets this state directly in the
        // database, without the release a real failure makes.
        QTest::addRow("technical error, PENDING") << "technical_error"
                                                  << "{\"paymentStatus\":\"PENDING\"}"
                                                  << "processing" << 0 << "active" << 2.0 << "link failed"
                                                  << "-";
        // The second refusal is ignored as a whole: "Premier refus" is not replaced by "Autre".
        QTest::addRow("refused, FAILED again") << "refused"
                                               << "{\"paymentStatus\":\"FAILED\",\"message\":\"Autre\"}"
                                               << "refused" << 0 << "released" << 2.0 << "Premier refus"
                                               << "-";
        // A refusal is not reopened by PENDING; only a success moves the attempt on from there.
        QTest::addRow("refused, PENDING") << "refused"
                                          << "{\"paymentStatus\":\"PENDING\"}"
                                          << "refused" << 0 << "released" << 2.0 << "Premier refus"
                                          << "-";
        // The released reservation no longer holds the pizzas: the sale takes them from the attempt's lines.
        QTest::addRow("refused, SUCCESS") << "refused"
                                          << "{\"paymentStatus\":\"SUCCESS\"}"
                                          << "accepted" << 1 << "released" << 0.0 << "-"
                                          << "-";
        // The cashier refused it (the guest paid cash or ordered again): the late success takes nothing and
        // waits for the cashier's choice, paid after refusal.
        QTest::addRow("cashier refused, SUCCESS")
            << "cashier refused"
            << "{\"paymentStatus\":\"SUCCESS\",\"transactionId\":\"TX-9\"}"
            << "accepted" << 0 << "released" << 2.0 << "Paiement refusé par la caisse."
            << "TX-9";
        // Once the late payment is recorded, a repeated success changes nothing: the stored
        // reference stays TX-9 and does not become TX-10.
        QTest::addRow("paid after refusal, SUCCESS again")
            << "paid after refusal"
            << "{\"paymentStatus\":\"SUCCESS\",\"transactionId\":\"TX-10\"}"
            << "accepted" << 0 << "released" << 2.0 << "Paiement refusé par la caisse."
            << "TX-9";
        // A refusal that arrives after the order exists undoes neither the order nor the stock.
        QTest::addRow("confirmed, FAILED") << "confirmed"
                                           << "{\"paymentStatus\":\"FAILED\"}"
                                           << "accepted" << 1 << "consumed" << 0.0 << "-"
                                           << "-";
        QTest::addRow("confirmed, SUCCESS again") << "confirmed"
                                                  << "{\"paymentStatus\":\"SUCCESS\"}"
                                                  << "accepted" << 1 << "consumed" << 0.0 << "-"
                                                  << "-";
    }
    void notificationStateMachine()
    {
        QFETCH(QString, from);
        QFETCH(QString, eventJson);
        QFETCH(QString, status);
        QFETCH(int, orders);
        QFETCH(QString, reservations);
        QFETCH(double, pizzaStock);
        QFETCH(QString, errorMessage);
        QFETCH(QString, customerReference);
        Setup setup;
        setup.papiAttempt();
        // The starting states are reached through the service itself, so that reservations and
        // cashier status are those of real use. Only the technical error is written straight into
        // the row.
        if (from == "refused") {
            Json failed = setup.notification("FAILED");
            failed["message"] = "Premier refus";
            TestAwait::done(setup.service.handlePapiNotification(failed));
        } else if (from == "technical_error") {
            setup.fixture.setAttempt(setup.attemptId, "status = 'technical_error', error_message = 'link failed'");
        } else if (from == "confirmed") {
            TestAwait::done(setup.service.handlePapiNotification(setup.notification("SUCCESS")));
        } else if (from == "cashier refused" || from == "paid after refusal") {
            QVERIFY(TestAwait::value(setup.service.cashierRefusePayment(setup.attemptId)).success);
            if (from == "paid after refusal") {
                Json first = setup.notification("SUCCESS");
                first["transactionId"] = "TX-9";
                TestAwait::done(setup.service.handlePapiNotification(first));
            }
        }

        // The event starts as a complete success and the row's JSON is merged over it, so a row
        // lists just what differs. "PAY" is replaced together with its quotes, so it matches as a
        // whole value and not inside a longer text.
        Json event = setup.notification("SUCCESS");
        event.merge_patch(Json::parse(eventJson.replace("\"PAY\"", "\"" + setup.reference + "\"").toStdString()));
        if (event.contains("paymentStatus") && event["paymentStatus"].is_null())
            event.erase("paymentStatus");
        TestAwait::done(setup.service.handlePapiNotification(event));

        const QVariantMap attempt = setup.fixture.attempt(setup.attemptId);
        QCOMPARE(attempt.value("status").toString(), status);
        QCOMPARE(setup.fixture.count("orders"), orders);
        QCOMPARE(setup.fixture.reservationStatuses(setup.attemptId), QStringList {reservations});
        QCOMPARE(setup.fixture.stock(setup.fixture.pizza), pizzaStock);
        // A database NULL is shown as "-" and an empty string stays empty, so a row that expects
        // no text fails if an empty one was stored.
        QCOMPARE(
            attempt.value("error_message").isNull() ? QStringLiteral("-") : attempt.value("error_message").toString(),
            errorMessage);
        const QString storedReference = attempt.value("customer_payment_reference").isNull()
            ? QStringLiteral("-")
            : attempt.value("customer_payment_reference").toString();
        QCOMPARE(storedReference, customerReference);
        if (from == "cashier refused" || from == "paid after refusal")
            QCOMPARE(attempt.value("cashier_status").toString(), QStringLiteral("paid_after_refusal"));
        // One product line per order makes one history line per order, so the same number serves
        // for both; a late or repeated event must not add a second one.
        QCOMPARE(setup.fixture.count("inventory_history"), orders);
        if (orders == 1) {
            QCOMPARE(attempt.value("cashier_status").toString(), QStringLiteral("confirmed"));
            const QVariantMap order = setup.fixture.order(attempt.value("confirmed_order_id").toLongLong());
            // The order takes the payer's reference when there is one and falls back to the
            // attempt's own reference otherwise.
            QCOMPARE(order.value("payment_reference").toString(),
                customerReference == "-" ? setup.reference : customerReference);
        }
    }

    void badNotificationsChangeNothing_data()
    {
        QTest::addColumn<QString>("patchJson");
        QTest::addColumn<QString>("expected");
        // A missing and a blank reference are refused with the same message, before an attempt is
        // looked for.
        QTest::addRow("no reference") << "{\"merchantPaymentReference\":null}"
                                      << "Bad state: Notification Papi incomplete.";
        QTest::addRow("blank reference") << "{\"merchantPaymentReference\":\"  \"}"
                                         << "Bad state: Notification Papi incomplete.";
        QTest::addRow("no token") << "{\"notificationToken\":null}"
                                  << "Bad state: Notification Papi incomplete.";
        QTest::addRow("wrong token") << "{\"notificationToken\":\"tok-2\"}"
                                     << "Bad state: Notification Papi invalide.";
        QTest::addRow("unknown reference") << "{\"merchantPaymentReference\":\"PAY-000000-000000\"}"
                                           << "Bad state: Tentative Papi introuvable.";
        // MANUAL is replaced by the reference of a real cashier payment. The attempt exists, so
        // the refusal reads "invalide" where an unknown reference gives "introuvable".
        QTest::addRow("reference of a cashier payment") << "{\"merchantPaymentReference\":\"MANUAL\"}"
                                                        << "Bad state: Notification Papi invalide.";
        // The wrongly typed fields raise an error that names the field. They must fail before
        // anything is written, which the comparison of the whole row checks.
        QTest::addRow("status is a number") << "{\"paymentStatus\":1}"
                                            << "Type error in a Papi notification: \"paymentStatus\" is not a string";
        QTest::addRow("token is an object")
            << "{\"notificationToken\":{}}"
            << "Type error in a Papi notification: \"notificationToken\" is not a string";
        QTest::addRow("transaction id is a number")
            << "{\"transactionId\":42}"
            << "Type error in a Papi notification: \"transactionId\" is not a string";
    }
    void badNotificationsChangeNothing()
    {
        QFETCH(QString, patchJson);
        QFETCH(QString, expected);
        Setup setup;
        // Made with the soda so that both pizzas stay free for the Papi attempt. Its reference is
        // copied at once because the next checkout overwrites it.
        setup.manualAttempt(setup.fixture.soda);
        const QString manualReference = setup.reference;
        setup.papiAttempt();
        // The complete row is kept, so a change in a column that no other check looks at is
        // noticed too.
        const QVariantMap before = setup.fixture.attempt(setup.attemptId);
        Json event = setup.notification("SUCCESS");
        event.merge_patch(Json::parse(patchJson.replace("MANUAL", manualReference).toStdString()));
        // merge_patch drops null members; the rows that set null mean "absent".
        QCOMPARE(TestAwait::failure(setup.service.handlePapiNotification(event)), expected);
        QCOMPARE(setup.fixture.attempt(setup.attemptId), before);
        QCOMPARE(setup.fixture.count("orders"), 0);
        QCOMPARE(setup.fixture.reservationStatuses(setup.attemptId), QStringList {"active"});
    }

    void aFailedConfirmationKeepsTheAcceptanceAndSucceedsLater()
    {
        Setup setup;
        setup.papiAttempt();
        // Makes the insertion of the order fail while the rest of the database keeps working. A
        // temporary trigger belongs to the connection that created it, so it has to be set on the
        // connection the service writes through.
        setup.fixture.connection().execute(
            "CREATE TEMP TRIGGER no_orders BEFORE INSERT ON orders BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        Json success = setup.notification("SUCCESS");
        success["transactionId"] = "TX-3";

        // Only the beginning is compared, since the error text goes on after the trigger's own
        // message.
        QVERIFY(
            TestAwait::failure(setup.service.handlePapiNotification(success)).startsWith(QLatin1String("disk full")));
        QVariantMap attempt = setup.fixture.attempt(setup.attemptId);
        // Acceptance is stored apart from the creation of the order. The failed order does not
        // take it back, so the payment and its transaction id are not lost.
        QCOMPARE(attempt.value("status").toString(), QStringLiteral("accepted"));
        QCOMPARE(attempt.value("customer_payment_reference").toString(), QStringLiteral("TX-3"));
        QVERIFY(attempt.value("confirmed_order_id").isNull());
        QCOMPARE(setup.fixture.count("orders"), 0);
        QCOMPARE(setup.fixture.count("inventory_history"), 0);
        // Still active, so nobody else can buy the pizzas before the confirmation is tried again.
        QCOMPARE(setup.fixture.reservationStatuses(setup.attemptId), QStringList {"active"});
        // Accepted Papi payments left without order wait for the cashier's list until handled again.
        QCOMPARE(setup.service.cashierPendingApprovals().size(), 1);

        // With the trigger gone the very same notification is handled again. The attempt is
        // accepted but has no order yet, so this time the order is created instead of the event
        // being passed over as a repeat.
        setup.fixture.connection().execute("DROP TRIGGER temp.no_orders");
        TestAwait::done(setup.service.handlePapiNotification(success));
        attempt = setup.fixture.attempt(setup.attemptId);
        QCOMPARE(setup.fixture.count("orders"), 1);
        QCOMPARE(
            setup.fixture.order(attempt.value("confirmed_order_id").toLongLong()).value("payment_reference").toString(),
            QStringLiteral("TX-3"));
        QCOMPARE(setup.fixture.stock(setup.fixture.pizza), 0.0);
    }

    // The notification, the browser's return and the cashier arrive together, in any order: one order,
    // stock consumed once.
    void oneOrderWhateverArrivesFirst_data()
    {
        QTest::addColumn<QStringList>("arrivals");
        QTest::addRow("notification first") << QStringList {"notify", "return", "cashier"};
        QTest::addRow("return first") << QStringList {"return", "notify", "cashier"};
        QTest::addRow("cashier first") << QStringList {"cashier", "return", "notify"};
        QTest::addRow("notification twice") << QStringList {"notify", "notify", "return"};
    }
    void oneOrderWhateverArrivesFirst()
    {
        QFETCH(QStringList, arrivals);
        Setup setup;
        setup.papiAttempt();
        Json success = setup.notification("SUCCESS");
        success["transactionId"] = "TX-1";
        // The return carries no payment data of its own: it finds the success in the capture
        // listing, which therefore has to be filled before the arrivals start.
        setup.papi.capture(success);

        // The tasks are stored, not awaited. A QCoro task runs from its call to its first
        // suspension, so the arrivals start in the order of the row and overlap from there.
        std::vector<QCoro::Task<CheckoutResult>> results;
        std::vector<QCoro::Task<void>> notifications;
        for (const QString &arrival : arrivals) {
            if (arrival == "notify")
                notifications.push_back(setup.service.handlePapiNotification(success));
            else if (arrival == "return")
                results.push_back(setup.service.markPaymentSuccessful(setup.token));
            else
                results.push_back(setup.service.cashierConfirmPayment(setup.attemptId));
        }
        // Waiting for the notifications first does not change who came first; the tasks were
        // started above and move on together while the event loop runs.
        for (QCoro::Task<void> &task : notifications)
            TestAwait::done(std::move(task));
        QList<qint64> orderIds;
        for (QCoro::Task<CheckoutResult> &task : results) {
            const CheckoutResult result = TestAwait::value(std::move(task));
            // A result may come without an order id; one that has an id must name the same order
            // as the attempt.
            if (result.orderId)
                orderIds.append(*result.orderId);
        }
        QCOMPARE(setup.fixture.count("orders"), 1);
        QCOMPARE(setup.fixture.count("inventory_history"), 1);
        // From 2.0 down to 0.0 once. A second consumption would show here or as a second history
        // line.
        QCOMPARE(setup.fixture.stock(setup.fixture.pizza), 0.0);
        const qint64 orderId = setup.fixture.attempt(setup.attemptId).value("confirmed_order_id").toLongLong();
        for (qint64 id : orderIds)
            QCOMPARE(id, orderId);
        // Also holds when the cashier comes first, whose call carries no transaction id: the
        // payer's reference still has to reach the order.
        QCOMPARE(setup.fixture.order(orderId).value("payment_reference").toString(), QStringLiteral("TX-1"));
    }

    // A success after the cashier's refusal, by the notification or by the guest's return: no order, no
    // stock taken, the guest told; then the cashier's choice.
    void aSuccessAfterTheCashiersRefusalWaitsForTheirChoice_data()
    {
        QTest::addColumn<QString>("arrival"); // notify | return
        QTest::addColumn<QString>("choice"); // order | order, stock sold | refund
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("orders");
        QTest::addColumn<double>("pizzaStock");
        QTest::addColumn<QString>("cashierStatus");
        const QString created = QStringLiteral("Commande créée. La commande est transmise au service.");
        const QString refund = QStringLiteral("Paiement à rembourser : il figure sur la clôture du jour.");
        QTest::addRow("notification, order") << "notify"
                                             << "order" << true << created << 1 << 0.0 << "confirmed";
        QTest::addRow("return, order") << "return"
                                       << "order" << true << created << 1 << 0.0 << "confirmed";
        // The one order expected here is the other table's. The paid attempt gets none and stays
        // "paid_after_refusal", so a refund can still be chosen.
        QTest::addRow("notification, order, stock sold meanwhile")
            << "notify"
            << "order, stock sold" << false
            << "Stock insuffisant pour créer la commande : le paiement peut être marqué à rembourser." << 1 << 0.0
            << "paid_after_refusal";
        QTest::addRow("notification, refund") << "notify"
                                              << "refund" << true << refund << 0 << 2.0 << "to_refund";
        QTest::addRow("return, refund") << "return"
                                        << "refund" << true << refund << 0 << 2.0 << "to_refund";
    }
    void aSuccessAfterTheCashiersRefusalWaitsForTheirChoice()
    {
        QFETCH(QString, arrival);
        QFETCH(QString, choice);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(int, orders);
        QFETCH(double, pizzaStock);
        QFETCH(QString, cashierStatus);
        Setup setup;
        setup.papiAttempt();
        // Copied because the row with the sold stock makes a second checkout, which overwrites the
        // fields of Setup.
        const qint64 paidId = setup.attemptId;
        const QString paidToken = setup.token;
        QVERIFY(TestAwait::value(setup.service.cashierRefusePayment(paidId)).success);

        Json late = setup.notification("SUCCESS");
        late["transactionId"] = "TX-5";
        if (arrival == "notify") {
            TestAwait::done(setup.service.handlePapiNotification(late));
        } else {
            // On this path nobody hands the notification over: the return has to find it in the
            // listing, and leaves the attempt in the same state as a direct notification.
            setup.papi.capture(late);
            const CheckoutResult back = TestAwait::value(setup.service.markPaymentSuccessful(paidToken));
            // Not a success for the guest although the money arrived, since no order exists yet;
            // the message explains what happens next.
            QVERIFY(!back.success);
            QCOMPARE(back.message,
                QStringLiteral("Paiement reçu après le refus de la caisse : la caisse va créer votre commande ou vous "
                               "rembourser."));
        }
        QCOMPARE(setup.fixture.count("orders"), 0);
        QCOMPARE(setup.fixture.stock(setup.fixture.pizza), 2.0);
        // Such payments have a list of their own. The check on the pending approvals further down
        // makes sure that the same payment is not offered twice.
        const QList<PaymentAttemptDetails> waiting = setup.service.cashierPaidAfterRefusal();
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.front().id, paidId);
        QCOMPARE(waiting.front().customerPaymentReference.value_or(QString()), QStringLiteral("TX-5"));
        QVERIFY(setup.service.cashierPendingApprovals().isEmpty());
        // Refusing or confirming it as a waiting payment is not one of the choices.
        QCOMPARE(TestAwait::value(setup.service.cashierConfirmPayment(paidId)).message,
            QStringLiteral("Cette tentative a déjà été refusée par la caisse."));

        if (choice == "order, stock sold") {
            // Another table bought the pizzas meanwhile.
            setup.manualAttempt();
            // Possible because the refusal released the two pizzas. This sale takes both, from 2.0
            // to 0.0, and leaves nothing for the late order.
            QVERIFY(TestAwait::value(setup.service.cashierConfirmPayment(setup.attemptId)).success);
        }
        CheckoutResult result;
        if (choice == "refund") {
            result = TestAwait::value(setup.service.cashierMarkToRefund(paidId));
        } else {
            // A lack of stock may come back as a result or as a raised error. Either way its text
            // ends up in result.message, so the checks below serve both; when raised, `success`
            // keeps its default.
            try {
                result = TestAwait::value(setup.service.cashierCreateOrderAfterRefusal(paidId));
            } catch (const std::exception &error) {
                result.message = describeError(error);
            }
        }
        QCOMPARE(result.success, success);
        QCOMPARE(result.message, message);
        QCOMPARE(setup.fixture.count("orders"), orders);
        QCOMPARE(setup.fixture.stock(setup.fixture.pizza), pizzaStock);
        const QVariantMap attempt = setup.fixture.attempt(paidId);
        QCOMPARE(attempt.value("cashier_status").toString(), cashierStatus);
        // The single history line shows that the stock was taken by this order alone. The row with
        // the sold stock is left out, as its order and history belong to the other table.
        if (choice == "order") {
            const QVariantMap order = setup.fixture.order(attempt.value("confirmed_order_id").toLongLong());
            QCOMPARE(order.value("payment_reference").toString(), QStringLiteral("TX-5"));
            QCOMPARE(setup.fixture.count("inventory_history"), 1);
            QVERIFY(setup.service.cashierPaidAfterRefusal().isEmpty());
        }
        if (choice == "refund") {
            QVERIFY(setup.service.cashierPaidAfterRefusal().isEmpty());
            // Once decided, neither choice is offered again.
            QCOMPARE(TestAwait::value(setup.service.cashierCreateOrderAfterRefusal(paidId)).message,
                QStringLiteral("Ce paiement est déjà marqué à rembourser."));
            QCOMPARE(setup.fixture.count("orders"), 0);
            // The guest's return says so.
            const CheckoutResult back = TestAwait::value(setup.service.markPaymentSuccessful(paidToken));
            QCOMPARE(back.message,
                QStringLiteral(
                    "Paiement reçu après le refus de la caisse : il vous sera remboursé. Présentez-vous à la caisse."));
        }
    }

    // The capture service is slow: a return from Papi waits for it outside the payment queue. The notification
    // handled meanwhile creates the order; the return, once the capture service answers, finds it done.
    void aReturnWaitingForTheCaptureServiceHoldsNothingUp()
    {
        Setup setup;
        setup.papiAttempt();
        const Json success = setup.notification("SUCCESS");
        setup.papi.capture(success);
        // Delays the listing but not the link request, so the checkout above is not slowed down.
        setup.papi.captureDelayMs = 1000;

        // Kept without awaiting it: the return starts here and is left waiting for the slow
        // listing while the notification below is handled.
        QCoro::Task<CheckoutResult> back = setup.service.markPaymentSuccessful(setup.token);
        TestAwait::done(setup.service.handlePapiNotification(success));
        QCOMPARE(setup.fixture.count("orders"), 1);
        // Shows that the notification really was handled while the return was still waiting. If
        // the return held the payment queue, the line above would have waited out the delay and
        // this task could be finished already.
        QVERIFY(!back.isReady());

        const CheckoutResult result = TestAwait::value(std::move(back));
        QVERIFY(result.success);
        QCOMPARE(result.message, QStringLiteral("La commande a déjà été finalisée."));
        // A missing order id becomes -1 while a NULL column reads as 0, so the two cannot pass for
        // equal when both are absent.
        QCOMPARE(result.orderId.value_or(-1),
            setup.fixture.attempt(setup.attemptId).value("confirmed_order_id").toLongLong());
        QCOMPARE(setup.fixture.count("orders"), 1);
        QCOMPARE(setup.fixture.count("inventory_history"), 1);
    }

    void returnsFromPapi_data()
    {
        QTest::addColumn<QString>("kind"); // papi | manual | demo
        QTest::addColumn<QString>("from"); // status to start from
        QTest::addColumn<QString>("captured"); // "", SUCCESS, FAILED, down
        QTest::addColumn<bool>("successUrl");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("needsReference");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<QString>("storedStatus");
        QTest::addColumn<QString>("reservations");
        const QString pendingCapture = QStringLiteral(
            "Retour reçu depuis Papi, mais la notification Captahook n’a pas encore confirmé le paiement. Rechargez "
            "dans quelques instants.");
        const QString stillWaiting
            = QStringLiteral("Le paiement reste en attente tant que Captahook n’a pas confirmé un échec Papi.");
        QTest::addRow("success: Papi, nothing captured")
            << "papi"
            << "processing"
            << "" << true << false << "processing" << pendingCapture << false << false << "processing"
            << "active";
        // An unreachable capture service looks to the guest like a notification that has not come
        // yet: same message, attempt left open.
        QTest::addRow("success: Papi, capture down")
            << "papi"
            << "processing"
            << "down" << true << false << "processing" << pendingCapture << false << false << "processing"
            << "active";
        // The lookup hands the captured success to the normal handling, which creates the order;
        // the return then finds it done, hence "déjà" in the message.
        QTest::addRow("success: Papi, SUCCESS captured")
            << "papi"
            << "processing"
            << "SUCCESS" << true << true << "accepted"
            << "La commande a déjà été finalisée." << false << false << "accepted"
            << "consumed";
        // Nothing is captured here. The payment was accepted earlier but has no order, so the
        // return itself completes the confirmation and the reservation is consumed.
        QTest::addRow("success: Papi accepted, earlier confirmation failed")
            << "papi"
            << "accepted"
            << "" << true << true << "accepted"
            << "Paiement confirmé via Papi. La commande est transmise au service." << false << false << "accepted"
            << "consumed";
        // The guest is shown the error text stored in the attempt. The reservation is active
        // because the state was written directly into the row.
        QTest::addRow("success: Papi, technical error") << "papi"
                                                        << "technical_error"
                                                        << "" << true << false << "technical_error"
                                                        << "link failed" << false << false << "technical_error"
                                                        << "active";
        // A demo payment has no outside confirmation, so the return is enough to accept it. The
        // reservation stays active because the order still waits for the reference and the
        // cashier.
        QTest::addRow("success: demo, processing")
            << "demo"
            << "processing"
            << "" << true << true << "accepted"
            << "Paiement accepté. Saisissez maintenant votre référence de paiement pour la vérification caisse." << true
            << false << "accepted"
            << "active";
        QTest::addRow("success: demo, accepted without reference")
            << "demo"
            << "accepted"
            << "" << true << true << "accepted"
            << "Paiement accepté. Ajoutez votre référence de paiement." << true << false << "accepted"
            << "active";
        // Needs no further reference, unlike the demo row above, and therefore goes straight to
        // waiting for the cashier.
        QTest::addRow("success: manual, accepted")
            << "manual"
            << "accepted"
            << "" << true << true << "accepted"
            << "Référence déjà enregistrée. La caisse doit maintenant confirmer." << false << true << "accepted"
            << "active";
        // The active reservation comes from writing "refused" directly into the row. A refusal
        // made by the service releases it, as the failure rows below show.
        QTest::addRow("success: manual, refused")
            << "manual"
            << "refused"
            << "" << true << false << "refused"
            << "Le paiement n’a pas pu être validé pour cette commande." << false << false << "refused"
            << "active";
        // Arriving at the failure address proves nothing for Papi: without a captured FAILED the
        // attempt stays open and keeps its stock.
        QTest::addRow("failure: Papi, nothing captured")
            << "papi"
            << "processing"
            << "" << false << false << "processing" << stillWaiting << false << false << "processing"
            << "active";
        QTest::addRow("failure: Papi, FAILED captured")
            << "papi"
            << "processing"
            << "FAILED" << false << false << "refused"
            << "Le paiement a été refusé par Papi." << false << false << "refused"
            << "released";
        // The captured notification outweighs the address the guest came back to: the payment is
        // accepted and the stock consumed, although the result of the failure page itself is not a
        // success.
        QTest::addRow("failure: Papi, SUCCESS captured")
            << "papi"
            << "processing"
            << "SUCCESS" << false << false << "accepted"
            << "Le paiement est déjà considéré comme accepté pour cette commande." << false << false << "accepted"
            << "consumed";
        // Nothing is looked up for a cashier payment, so the return alone refuses it and releases
        // the stock.
        QTest::addRow("failure: manual, processing")
            << "manual"
            << "processing"
            << "" << false << false << "refused"
            << "Le paiement a été annulé ou refusé." << false << false << "refused"
            << "released";
        // An accepted payment is not undone by a visit to the failure address; status and
        // reservation stay as they were.
        QTest::addRow("failure: manual, accepted")
            << "manual"
            << "accepted"
            << "" << false << false << "accepted"
            << "Le paiement est déjà considéré comme accepté pour cette commande." << false << false << "accepted"
            << "active";
    }
    void returnsFromPapi()
    {
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, captured);
        QFETCH(bool, successUrl);
        QFETCH(bool, success);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(bool, needsReference);
        QFETCH(bool, waiting);
        QFETCH(QString, storedStatus);
        QFETCH(QString, reservations);
        Setup setup;
        if (kind == "papi")
            setup.papiAttempt();
        else
            setup.manualAttempt();
        // A real checkout first creates the attempt and its reservation, then status, error text
        // and provider are overwritten. A demo attempt is thus a manual one under another
        // provider, and the reservation stays active whatever status is written.
        setup.fixture.setAttempt(setup.attemptId, "status = ?, error_message = ?, payment_provider = ?",
            {from, from == "technical_error" ? QVariant("link failed") : QVariant(),
                kind == "papi" ? "papi_mvola" : kind});
        // Done after the checkout because the notification needs the attempt's reference.
        if (captured == "down")
            setup.papi.captureDown = true;
        else if (!captured.isEmpty())
            setup.papi.capture(setup.notification(captured));

        const CheckoutResult result = TestAwait::value(successUrl ? setup.service.markPaymentSuccessful(setup.token)
                                                                  : setup.service.markPaymentFailed(setup.token));
        QCOMPARE(result.success, success);
        QCOMPARE(result.status, status);
        QCOMPARE(result.message, message);
        QCOMPARE(result.needsManualReference, needsReference);
        QCOMPARE(result.waitingForCashierApproval, waiting);
        // The token comes back in every row, refused ones included, so it can be dereferenced
        // without a check.
        QCOMPARE(*result.attemptToken, setup.token);
        QCOMPARE(setup.fixture.attempt(setup.attemptId).value("status").toString(), storedStatus);
        QCOMPARE(setup.fixture.reservationStatuses(setup.attemptId), QStringList {reservations});
    }
};

// Qt Test runs the slots one after another in this process, which the environment variable set by
// PapiStandIn depends on.
QTEST_GUILESS_MAIN(TestPaymentNotifications)
#include "tst_payment_notifications.moc"
