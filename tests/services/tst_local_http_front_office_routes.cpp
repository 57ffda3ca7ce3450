// The customer routes against the real server: the menu, the basket, confirmation, payment returns,
// reference, status poll and Papi notifications; and many customers confirming at once.
#include "services/local_http_server_service.h"
#include "support/local_server_fixture.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// Written in lower case on purpose for the case test below, which sends the same token in capitals
// and must not find the table.
const QByteArray kTable = "mesa-uno-qrzz";

bool contains(const RawHttpResponse &response, const QString &text)
{
    return response.text().contains(text);
}

} // namespace

class TestLocalHttpFrontOfficeRoutes : public QObject {
    Q_OBJECT

private:
    // Rebuilt for each test function and each data row, so products, holds and payment attempts
    // from one case cannot reach the next.
    std::unique_ptr<LocalServerFixture> f;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Some tests point the
    // variable at a fake Papi that dies with them, so it is cleared before the next server starts.
    void init()
    {
        qunsetenv("SERVORA_PAPI_BASE_URL");
        f = std::make_unique<LocalServerFixture>();
    }
    void cleanup() { f.reset(); }

    // A target starting with "POST " is sent as a form post, any other as a GET. The back link is
    // expected only where the request carried a table token that is not blank.
    void menuErrors_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("backLink"); // empty: none
        QTest::addRow("no table") << QByteArray("/order") << "Table manquante"
                                  << "Le QR code ne contient aucun token de table exploitable."
                                  << "";
        // The escape decodes to a single blank, which counts as no token at all, so the page has
        // no back link.
        QTest::addRow("one encoded blank") << QByteArray("/order?table=%20") << "Table manquante"
                                           << "Le QR code ne contient aucun token de table exploitable."
                                           << "";
        QTest::addRow("unknown table") << QByteArray("/order?table=nope") << "Menu indisponible"
                                       << "Bad state: Table inconnue pour ce QR code."
                                       << "/order?table=nope";
        QTest::addRow("other case") << QByteArray("/order?table=MESA-UNO-QRZZ") << "Menu indisponible"
                                    << "Bad state: Table inconnue pour ce QR code."
                                    << "/order?table=MESA-UNO-QRZZ";
        // Neither "%zz" nor "%4" is a valid escape, so the text stays as it is. In the back link
        // its percent signs have to be escaped in turn: "%zz%4" becomes "%25zz%254".
        QTest::addRow("malformed escapes kept as text") << QByteArray("/order?table=%zz%4") << "Menu indisponible"
                                                        << "Bad state: Table inconnue pour ce QR code."
                                                        << "/order?table=%25zz%254";
        QTest::addRow("checkout without table") << QByteArray("POST /order/checkout") << "Table manquante"
                                                << "Le token de table est requis pour finaliser la commande."
                                                << "";
        // The plus sign decodes to a blank, and the link writes that blank as "%20".
        QTest::addRow("checkout unknown table") << QByteArray("POST /order/checkout?table=x+y") << "Table indisponible"
                                                << "Bad state: Table inconnue pour ce QR code."
                                                << "/order?table=x%20y";
        // A lone plus sign is a blank token and is refused as missing, not as unknown.
        QTest::addRow("confirm without table") << QByteArray("POST /order/manual-confirm?table=+") << "Table manquante"
                                               << "Le token de table est requis pour confirmer la commande."
                                               << "";
        QTest::addRow("success without attempt") << QByteArray("/order/payment/success") << "Paiement introuvable"
                                                 << "Le token de paiement est manquant."
                                                 << "";
        QTest::addRow("failure with unknown attempt")
            << QByteArray("/order/payment/failure?attempt=attempt-1-123456") << "Paiement introuvable"
            << "La tentative de paiement n’existe plus."
            << "";
        // The table is known, so the customer gets a way back to the menu even though the payment
        // token is empty.
        QTest::addRow("reference without token")
            << QByteArray("POST /order/payment/reference?table=mesa-uno-qrzz") << "Référence impossible"
            << "Les informations de paiement sont incomplètes."
            << "/order?table=mesa-uno-qrzz";
        QTest::addRow("reference without table")
            << QByteArray("POST /order/payment/reference") << "Référence impossible"
            << "Les informations de paiement sont incomplètes."
            << "";
    }

    void menuErrors()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, backLink);
        // sliced(5) removes "POST " from the target. The same form goes with all the posts; its
        // empty payment_attempt_token is what the reference rows rely on.
        const RawHttpResponse response
            = target.startsWith("POST ") ? f->post(target.sliced(5), "payment_attempt_token=&qty_1=1") : f->get(target);
        QCOMPARE(response.status, 400);
        QCOMPARE(response.header("content-type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY2(contains(response, title), qPrintable(response.text().left(300)));
        QVERIFY2(contains(response, message), qPrintable(response.text()));
        // Looks for the start of such a link with any token, so a link to an empty table would
        // fail too.
        if (backLink.isEmpty())
            QVERIFY(!contains(response, QStringLiteral("href=\"/order?table=")));
        else
            QVERIFY2(contains(response, QStringLiteral("href=\"%1\"").arg(backLink)), qPrintable(response.text()));
    }

    void menuPageAndItsHeadAnswer()
    {
        // The blanks around the token are ignored, so this must give the same page as the clean
        // token used for HEAD below.
        const RawHttpResponse get = f->get("/order?table=%20" + kTable + "%20");
        QCOMPARE(get.status, 200);
        QVERIFY(contains(get, QStringLiteral("Coca Cola")));
        QVERIFY(contains(get, QStringLiteral("Table 1")));
        const RawHttpResponse head = httpHead(f->port(), "/order?table=" + kTable);
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.isEmpty());
        // HEAD has no body but must announce the length that GET really sends, so both requests
        // have to produce the same page.
        QCOMPARE(head.header("content-length").toLongLong(), get.body.size());
    }

    // In the forms, %1 stands for the id of a product with stock and %2 for one without. The test
    // fills them in once it has created the products.
    void basketsWithNothingUsableReturnTheMenu_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addRow("zero") << QByteArray("qty_%1=0&payment_method=mvola");
        QTest::addRow("letters") << QByteArray("qty_%1=abc&payment_method=mvola");
        QTest::addRow("negative") << QByteArray("qty_%1=-2&payment_method=mvola");
        // "inf" and "nan" are texts that a number parser may accept, so they have to be turned
        // away explicitly.
        QTest::addRow("infinite") << QByteArray("qty_%1=inf&payment_method=mvola");
        QTest::addRow("not a number") << QByteArray("qty_%1=nan&payment_method=mvola");
        // The text after "qty_" is a letter followed by a real id, and must not be read as that
        // id.
        QTest::addRow("letters after qty_") << QByteArray("qty_x%1=2&payment_method=mvola");
        // Too large for a 64-bit id. The field is ignored, and does not cause the server error
        // that an unknown product does.
        QTest::addRow("id too long") << QByteArray("qty_99999999999999999999999=2&payment_method=mvola");
        QTest::addRow("no quantity field") << QByteArray("payment_method=mvola&qty=2");
        QTest::addRow("out of stock") << QByteArray("qty_%2=3&payment_method=mvola");
        // Stray separators and broken escapes surround a quantity field without a value. The
        // payment method at the end must still be read.
        QTest::addRow("malformed form") << QByteArray("%%%&&==&qty_%1&payment_method=mvola");
    }

    void basketsWithNothingUsableReturnTheMenu()
    {
        QFETCH(QByteArray, form);
        // Papi is ready and the forms ask for MVola, so a basket taken by mistake would go on to a
        // payment attempt, which the last check would count.
        f->setPapi(true);
        const qint64 product = f->addProduct(QStringLiteral("Soupe"), 5);
        const qint64 empty = f->addProduct(QStringLiteral("Vide"), 0);
        form.replace("%1", QByteArray::number(product)).replace("%2", QByteArray::number(empty));
        const RawHttpResponse response = f->post("/order/checkout?table=" + kTable, form);
        QCOMPARE(response.status, 400);
        QVERIFY(contains(
            response, QStringLiteral("Votre panier est vide ou les quantités ont dépassé le stock disponible.")));
        // The form sent the method in lower case; the page marks the upper-case option.
        QVERIFY2(contains(response, QStringLiteral("value=\"MVOLA\" checked")), "the chosen method stays selected");
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 0);
    }

    // Five ways to end up with the manual review instead of Papi: cash, Papi switched off, no API
    // key, an unknown operator and no method. Only the switch or the key changes in the second and
    // third rows, so both are needed for an online payment.
    void manualCheckoutShowsTheCappedReview_data()
    {
        QTest::addColumn<bool>("papiEnabled");
        QTest::addColumn<bool>("papiConfigured");
        QTest::addColumn<QByteArray>("method");
        QTest::addRow("cash") << true << true << QByteArray("CASH");
        QTest::addRow("mvola while disabled") << false << true << QByteArray("mvola");
        QTest::addRow("mvola without API key") << true << false << QByteArray("MVOLA");
        QTest::addRow("unknown operator") << true << true << QByteArray("PAYPAL");
        QTest::addRow("no method") << true << true << QByteArray();
    }

    void manualCheckoutShowsTheCappedReview()
    {
        QFETCH(bool, papiEnabled);
        QFETCH(bool, papiConfigured);
        QFETCH(QByteArray, method);
        f->setPapi(papiEnabled, papiConfigured);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 2.5);
        const qint64 tea = f->addProduct(QStringLiteral("The"), 10);
        // The tea appears twice in the form, first with 1 and then with 2. The later value must
        // replace the earlier one: neither 1 nor the sum of 3 is right.
        QByteArray form = "qty_" + QByteArray::number(soup) + "=7&qty_" + QByteArray::number(tea) + "=1&qty_"
            + QByteArray::number(tea) + "=2";
        // The row without a method leaves the field out altogether instead of sending it empty.
        if (!method.isEmpty())
            form += "&payment_method=" + method;
        const RawHttpResponse response = f->post("/order/checkout?table=" + kTable, form);
        QCOMPARE(response.status, 200);
        QVERIFY(contains(response, QStringLiteral("Confirmation de commande")));
        QVERIFY2(contains(response, QStringLiteral("name=\"qty_%1\" value=\"2.5\"").arg(soup)), "capped to stock");
        QVERIFY2(contains(response, QStringLiteral("name=\"qty_%1\" value=\"2\"").arg(tea)), "last value wins");
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 0); // nothing written yet
        // Showing the review must not hold stock; that comes with the confirmation.
        QCOMPARE(f->reserved(soup), 0.0);
    }

    void papiCheckoutRedirectsToThePaymentLink()
    {
        FakePapi papi("{\"data\":{\"paymentLink\":\"https://pay.example/link/42\",\"notificationToken\":\"nt-1\"}}");
        // The server is already running since init, so this works only because the address is
        // looked up after this point. It must be set before the checkout below.
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        f->setPapi(true);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 5);
        // The plus signs decode to blanks around a lower-case name. The method must still be
        // recognised, and is stored as "papi_mvola".
        const RawHttpResponse response = f->post(
            "/order/checkout?table=" + kTable, "qty_" + QByteArray::number(soup) + "=2&payment_method=+mvola+");
        // 303 makes the browser follow the payment link with a GET, although the checkout was a
        // POST.
        QCOMPARE(response.status, 303);
        QCOMPARE(response.header("location"), QByteArray("https://pay.example/link/42"));
        QCOMPARE(papi.requestCount(), 1);
        QCOMPARE(
            f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE payment_provider = 'papi_mvola'")), 1);
        // The two units are held as soon as the customer is sent to pay, before any payment is
        // confirmed.
        QCOMPARE(f->reserved(soup), 2.0);
    }

    void manualConfirmationReservesAndReturnsToTheMenu()
    {
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 3);
        // Asks for 5 with 3 in stock. The reference "OM%2012" is the escape %20 followed by "12",
        // so it decodes to "OM 12", as the query below expects.
        const RawHttpResponse response = f->post("/order/manual-confirm?table=" + kTable,
            "qty_" + QByteArray::number(soup) + "=5&customer_payment_reference=OM%2012");
        QCOMPARE(response.status, 200);
        QVERIFY2(contains(response, QStringLiteral("/order?table=mesa-uno-qrzz")), "auto return to the menu");
        QVERIFY(contains(response, QStringLiteral("Retour automatique au menu...")));
        // The request was cut to the stock and the rest of the order went through; it was not
        // refused.
        QCOMPARE(f->reserved(soup), 3.0);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE customer_payment_reference = "
                                         "'OM 12' AND payment_provider = 'manual' AND table_id = ?"),
                     {f->tableId(QString::fromLatin1(kTable))}),
            1);

        // The stock is held now: the same basket again finds nothing left.
        const RawHttpResponse again
            = f->post("/order/manual-confirm?table=" + kTable, "qty_" + QByteArray::number(soup) + "=1");
        QCOMPARE(again.status, 400);
        QVERIFY(contains(again, QStringLiteral("Votre panier n’est plus disponible. Relancez votre commande.")));
    }

    void anUnknownProductInABasketIsAServerError()
    {
        // The id is well formed but matches no product, which is an error and not a line to skip.
        // It ends as a bare 500, without the usual customer page.
        const RawHttpResponse response = f->post("/order/checkout?table=" + kTable, "qty_987654=1");
        QCOMPARE(response.status, 500);
        QCOMPARE(response.body, QByteArray("Internal Server Error"));
        // The failed request must not have stopped the server.
        QCOMPARE(f->get("/health").status, 200);
    }

    // Ten units and fifty customers asking for one each: ten may succeed. If reading the stock and
    // writing the hold were not one step, two customers could both take the last unit.
    void fiftyConcurrentConfirmationsNeverOversell()
    {
        const qint64 product = f->addProduct(QStringLiteral("Rare"), 10);
        const QByteArray form = "qty_" + QByteArray::number(product) + "=1";
        // The request is written by hand, so Content-Length has to be the exact size of the form
        // for the server to find its end.
        const QByteArray request = "POST /order/manual-confirm?table=" + kTable
            + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(form.size()) + "\r\n\r\n" + form;
        // The exchanges are all created before the first one is waited for, so they overlap.
        // Waiting inside the first loop would send the confirmations one after another and test
        // nothing about concurrency.
        std::vector<QCoro::Task<RawHttpResponse>> exchanges;
        for (int i = 0; i < 50; ++i)
            exchanges.push_back(rawExchange(f->port(), request, false, 20000));
        QHash<int, int> statuses;
        for (auto &exchange : exchanges)
            ++statuses[QCoro::waitFor(exchange).status];
        QCOMPARE(statuses.value(0), 0); // every client got an answer
        QVERIFY(f->reserved(product) <= 10.0);
        // Exactly ten: the check above rules out overselling, and this one also rules out turning
        // customers away while stock was left.
        QCOMPARE(f->reserved(product), 10.0);
        // Ten active rows for ten units show that the winners got one hold each.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM stock_reservations WHERE product_id = ? AND status = "
                                         "'active'"),
                     {product}),
            10);
    }

    // The order matters here: the request must reach Papi, then the client leaves, and only then
    // does Papi answer. The route therefore resumes with nobody to reply to.
    void aClientThatLeavesWhileItsAnswerIsPendingLeavesTheServerServing()
    {
        FakePapi papi; // holds every request
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        f->setPapi(true);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 5);
        {
            // The block ends the socket's life before Papi answers, so no trace of the client
            // remains when the route resumes.
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, f->port());
            QVERIFY(client.waitForConnected(2000));
            const QByteArray form = "qty_" + QByteArray::number(soup) + "=1&payment_method=MVOLA";
            client.write("POST /order/checkout?table=" + kTable
                + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form);
            // Runs the event loop until the request arrives. Aborting earlier could drop the
            // connection before the route had begun, which is another case.
            QTRY_COMPARE(papi.requestCount(), 1); // the route now awaits Papi
            // Closes at once and discards unsent data, unlike an orderly disconnect.
            client.abort();
        }
        QCOMPARE(f->get("/health").status, 200); // served while the other answer is pending
        papi.release(); // the pending route resumes and finds its client gone
        // Once Papi has answered, the attempt has to leave "processing" even though nobody is
        // waiting for the page.
        QTRY_COMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE status <> 'processing'")), 1);
        QCOMPARE(f->get("/health").status, 200);
        // The payment queue was not left blocked.
        QCOMPARE(
            f->post("/order/manual-confirm?table=" + kTable, "qty_" + QByteArray::number(soup) + "=1").status, 200);
    }

    void paymentStatus_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("json");
        QTest::addRow("missing") << QByteArray("") << 400 << "{\"error\":\"payment-reference-required\"}";
        // Decodes to blanks only, so it is refused like a missing reference.
        QTest::addRow("blank") << QByteArray("?reference=+%20") << 400 << "{\"error\":\"payment-reference-required\"}";
        // An unknown reference is not an error: the answer is 200 with found false and a PENDING
        // status. The blanks around the reference are removed before it is echoed.
        QTest::addRow("unknown")
            << QByteArray("?reference=%20PAY-000000-111111%20") << 200
            << "{\"found\":false,\"paymentReference\":\"PAY-000000-111111\",\"paymentStatus\":\"PENDING\","
               "\"merchantPaymentReference\":\"PAY-000000-111111\",\"providerPaymentReference\":null,"
               "\"webhookRequestUuid\":null}";
        QTest::addRow("stored")
            << QByteArray("?reference=PAY-120000-222222") << 200
            << "{\"found\":true,\"paymentReference\":\"PAY-120000-222222\",\"paymentStatus\":\"SUCCESS\","
               "\"merchantPaymentReference\":\"PAY-120000-222222\",\"providerPaymentReference\":\"MP-9\","
               "\"webhookRequestUuid\":\"uuid-1\"}";
        // The transaction exists but has no status yet, so found is true while the status still
        // reads PENDING. This is the case that tells "not received" from "received without a
        // result".
        QTest::addRow("stored without status") << QByteArray("?reference=PAY-130000-333333") << 200
                                               << "{\"found\":true,\"paymentReference\":\"PAY-130000-333333\","
                                                  "\"paymentStatus\":\"PENDING\",\"merchantPaymentReference\":"
                                                  "\"PAY-130000-333333\",\"providerPaymentReference\":null,"
                                                  "\"webhookRequestUuid\":\"uuid-2\"}";
    }

    void paymentStatus()
    {
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        QFETCH(QString, json);
        // The same statement serves both transactions. A null QVariant bound to it stores SQL
        // NULL, which gives the second one no status and no provider reference.
        const QString insert = QStringLiteral(
            "INSERT INTO payment_transactions (webhook_request_uuid, payment_status, merchant_payment_reference, "
            "payment_reference, raw_payload) VALUES (?, ?, ?, ?, '{}')");
        f->db().connection().insert(insert,
            {QStringLiteral("uuid-1"), QStringLiteral("SUCCESS"), QStringLiteral("PAY-120000-222222"),
                QStringLiteral("MP-9")});
        f->db().connection().insert(
            insert, {QStringLiteral("uuid-2"), QVariant(), QStringLiteral("PAY-130000-333333"), QVariant()});
        // Both transactions are present for each query, so the answer also shows that the right
        // one was picked.
        const RawHttpResponse response = f->get("/order/payment/status" + query);
        QCOMPARE(response.status, status);
        QCOMPARE(response.header("content-type"), QByteArray("application/json"));
        // Compares the raw text, so the order of the keys and the explicit nulls are part of what
        // is checked.
        QCOMPARE(response.text(), json);
    }

    void notifications_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorStart"); // empty: success
        // Valid JSON, but not an object, so it is refused as malformed. An empty errorStart
        // matches any text; the test still asks for a message that is not empty.
        QTest::addRow("array") << QByteArray("[1]") << 400 << "";
        QTest::addRow("not JSON") << QByteArray("status=SUCCESS") << 400 << "";
        QTest::addRow("string") << QByteArray("\"x\"") << 400 << "";
        // A blank body gets past the JSON check as an empty object. It then fails for lack of a
        // matching payment, with 403 and not 400.
        QTest::addRow("empty body is an empty object") << QByteArray("  ") << 403 << "Bad state: ";
        // Complete and well formed, but no attempt carries this reference, so a claimed success is
        // refused.
        QTest::addRow("unknown reference") << QByteArray("{\"paymentStatus\":\"SUCCESS\",\"merchantPaymentReference\":"
                                                         "\"PAY-000000-000000\",\"notificationToken\":\"x\"}")
                                           << 403 << "Bad state: ";
    }

    void notifications()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, errorStart);
        const RawHttpResponse response
            = httpPostForm(f->port(), "/order/payment/papi/notify", body, "application/json");
        QCOMPARE(response.status, status);
        QCOMPARE(response.header("content-type"), QByteArray("application/json"));
        // parse throws if the answer is not valid JSON, which fails the test as well.
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(response.body.toStdString());
        // Errors hold the single key "error" and nothing else, so no further detail is sent along.
        QVERIFY(json.is_object() && json.size() == 1 && json.contains("error"));
        QVERIFY(!json["error"].get<std::string>().empty());
        QVERIFY2(QString::fromStdString(json["error"].get<std::string>()).startsWith(errorStart), response.body);
    }

    void aNotificationWithTheWrongTokenIsRefused()
    {
        // The notification token comes from Papi's own reply to the checkout. A later notification
        // has to present the same one.
        FakePapi papi(
            "{\"data\":{\"paymentLink\":\"https://pay.example/link/7\",\"notificationToken\":\"right-token\"}}");
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        f->setPapi(true);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 5);
        // The checkout comes first, because it creates the attempt and stores the token that the
        // notifications are checked against.
        QCOMPARE(
            f->post("/order/checkout?table=" + kTable, "qty_" + QByteArray::number(soup) + "=1&payment_method=MVOLA")
                .status,
            303);
        // The reference is generated by the server, so it is read back from the table. There was
        // one checkout in this fresh database, so the first row is the right one.
        const QString reference = f->db()
                                      .connection()
                                      .query(QStringLiteral("SELECT provider_reference FROM payment_attempts"))
                                      .front()
                                      .value(0)
                                      .toString();
        // The two notifications differ only by their token, so nothing else can explain why one is
        // refused and the other accepted.
        const auto notify = [&](const char *token) {
            const nlohmann::ordered_json body
                = {{"paymentStatus", "SUCCESS"}, {"merchantPaymentReference", reference.toStdString()},
                    {"paymentReference", "MP-1"}, {"notificationToken", token}};
            return httpPostForm(
                f->port(), "/order/payment/papi/notify", QByteArray::fromStdString(body.dump()), "application/json");
        };
        const RawHttpResponse wrong = notify("wrong-token");
        QCOMPARE(wrong.status, 403);
        QVERIFY(wrong.text().startsWith(QStringLiteral("{\"error\":\"Bad state: ")));
        // A refused notification must not create an order, even though it says SUCCESS.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 0);

        // The same attempt is still open after the refusal, so a wrong token does not stop the
        // real notification from being honoured.
        const RawHttpResponse right = notify("right-token");
        QCOMPARE(right.status, 200);
        QCOMPARE(right.body, QByteArray("{\"status\":\"ok\"}"));
        // The order is created by the accepted notification, not by the checkout.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
    }
};

QTEST_GUILESS_MAIN(TestLocalHttpFrontOfficeRoutes)
#include "tst_local_http_front_office_routes.moc"
