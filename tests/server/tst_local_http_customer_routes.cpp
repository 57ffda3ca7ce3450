// The customer routes against the real server: the menu, the basket, confirmation, payment returns,
// reference, status poll and Papi notifications; and many customers confirming at once.
#include "common/clock.h"
#include "database/app_settings.h"
#include "server/local_http_server_service.h"
#include "support/await_task.h"
#include "support/local_server_fixture.h"

#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// The tests append this token unescaped to request targets, so it must hold no character that
// needs percent-encoding. Some expected links and one upper-case row spell it out as a literal, so
// a change here has to be made there too.
const QByteArray kRoutesTable = "mesa-uno-qrzz";

// Looks in the decoded text rather than in the raw body, so the accented French messages can be
// compared as ordinary strings.
bool contains(const RawHttpResponse &response, const QString &text)
{
    return response.text().contains(text);
}

// Builds the bytes of a form POST for rawExchange and rawExchangeFrom, which the tests use when
// several requests must be under way together or come from a chosen address; f->post returns only
// once it has its answer. The target goes in as it is and must already be encoded. Content-Length
// counts the bytes of the form, so the two must be built together.
QByteArray postRequest(const QByteArray &target, const QByteArray &form)
{
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        + "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// Returns the key held by the form_key field of a page. Without a field of exactly 32 lower-case
// hexadecimal digits the capture is an empty string, so comparing the result with a real key fails
// instead of passing by accident.
QString formKeyIn(const RawHttpResponse &response)
{
    static const QRegularExpression pattern(QStringLiteral("name=\"form_key\" value=\"([0-9a-f]{32})\""));
    return pattern.match(response.text()).captured(1);
}

} // namespace

// Every test drives a running server over HTTP and checks two sides: the page or JSON the client
// receives, and the rows and reservations left in the database through f->count and f->reserved.
// The second check matters because several refusals come back with status 200, so the status alone
// does not prove that nothing was written. Tests with a matching _data function run once per row,
// each time on a new fixture.
class TestLocalHttpCustomerRoutes : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can build a new server and database for each run and cleanup
    // can destroy them before the next one. It is null between the two calls.
    std::unique_ptr<LocalServerFixture> f;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so row ids and
    // counts start afresh and a test may rely on its first attempt having id 1.
    void init()
    {
        // A previous test may have left the address of its own FakePapi here, and that object is
        // gone once the test ends. The variable is cleared before the fixture is built; tests that
        // need Papi set it again themselves.
        qunsetenv("SERVORA_PAPI_BASE_URL");
        f = std::make_unique<LocalServerFixture>();
    }
    // Runs even when a check has failed and returned early from the test, so the server never
    // lives on into the next run.
    void cleanup() { f.reset(); }

    // A target that starts with "POST " is sent as a POST and the others as a GET. The rows cover
    // a table that is missing, blank or unknown, then payment returns and references that lack
    // what they need.
    void menuErrors_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("backLink"); // empty: none
        QTest::addRow("no table") << QByteArray("/order") << "Table manquante"
                                  << "Le QR code ne contient aucun token de table exploitable."
                                  << "";
        // The escape decodes to a single blank, which counts as no table at all: the answer is the
        // one for a missing token, not the one for an unknown table.
        QTest::addRow("one encoded blank") << QByteArray("/order?table=%20") << "Table manquante"
                                           << "Le QR code ne contient aucun token de table exploitable."
                                           << "";
        QTest::addRow("unknown table") << QByteArray("/order?table=nope") << "Menu indisponible"
                                       << "Bad state: Table inconnue pour ce QR code."
                                       << "/order?table=nope";
        // The token of an existing table in capitals is not found, so the lookup is
        // case-sensitive. The link back repeats the token as the customer sent it, without
        // changing its case.
        QTest::addRow("other case") << QByteArray("/order?table=MESA-UNO-QRZZ") << "Menu indisponible"
                                    << "Bad state: Table inconnue pour ce QR code."
                                    << "/order?table=MESA-UNO-QRZZ";
        // Neither %zz nor %4 is a valid escape, so both stay as text and the token is "%zz%4". In
        // the link each percent sign is itself escaped as %25, which gives "%25zz%254" and leads
        // back to the same token.
        QTest::addRow("malformed escapes kept as text") << QByteArray("/order?table=%zz%4") << "Menu indisponible"
                                                        << "Bad state: Table inconnue pour ce QR code."
                                                        << "/order?table=%25zz%254";
        QTest::addRow("checkout without table") << QByteArray("POST /order/checkout") << "Table manquante"
                                                << "Le token de table est requis pour finaliser la commande."
                                                << "";
        // In a query a plus sign stands for a blank, so "x+y" is read as "x y". The link back
        // writes that blank as %20 rather than as a plus sign.
        QTest::addRow("checkout unknown table") << QByteArray("POST /order/checkout?table=x+y") << "Table indisponible"
                                                << "Bad state: Table inconnue pour ce QR code."
                                                << "/order?table=x%20y";
        QTest::addRow("confirm without table") << QByteArray("POST /order/manual-confirm?table=+") << "Table manquante"
                                               << "Le token de table est requis pour confirmer la commande."
                                               << "";
        QTest::addRow("success without attempt") << QByteArray("/order/payment/success") << "Paiement introuvable"
                                                 << "Le token de paiement est manquant."
                                                 << "";
        // With no stored attempt there is no table to return to, so the page must carry no link to
        // a menu.
        QTest::addRow("failure with unknown attempt")
            << QByteArray("/order/payment/failure?attempt=attempt-1-123456") << "Paiement introuvable"
            << "La tentative de paiement n’existe plus."
            << "";
        // The token is missing but the table is known from the query, so the customer still gets a
        // way back. The next row drops the table as well and loses the link.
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
        // sliced(5) removes the five characters of "POST ". One form serves all the POST rows: the
        // empty attempt token makes the reference route refuse, and the quantity gives the
        // checkout routes a basket line, so that their refusal comes from the table.
        const RawHttpResponse response
            = target.startsWith("POST ") ? f->post(target.sliced(5), "payment_attempt_token=&qty_1=1") : f->get(target);
        QCOMPARE(response.status, 400);
        QCOMPARE(response.header("content-type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY2(contains(response, title), qPrintable(response.text().left(300)));
        QVERIFY2(contains(response, message), qPrintable(response.text()));
        // A row without a link is checked too: no menu link of any kind may appear, so a link to
        // an empty or wrong table would fail here.
        if (backLink.isEmpty())
            QVERIFY(!contains(response, QStringLiteral("href=\"/order?table=")));
        else
            QVERIFY2(contains(response, QStringLiteral("href=\"%1\"").arg(backLink)), qPrintable(response.text()));
    }

    void menuPageAndItsHeadAnswer()
    {
        // The token is sent with an encoded blank on both sides and must still find the table, so
        // the route trims it before the lookup.
        const RawHttpResponse get = f->get("/order?table=%20" + kRoutesTable + "%20");
        QCOMPARE(get.status, 200);
        QVERIFY(contains(get, QStringLiteral("Coca Cola")));
        QVERIFY(contains(get, QStringLiteral("Table 1")));
        const RawHttpResponse head = httpHead(f->port(), "/order?table=" + kRoutesTable);
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.isEmpty());
        // HEAD must announce the size GET really sent while sending no body itself. The check
        // compares two separate requests, so it also needs the menu page to have the same length
        // both times.
        QCOMPARE(head.header("content-length").toLongLong(), get.body.size());
    }

    // In the forms %1 becomes the id of a product with 5 in stock and %2 the id of one with none.
    // Each row names a payment method, because the test also checks that the customer's choice
    // survives the refusal.
    void basketsWithNothingUsableReturnTheMenu_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addRow("zero") << QByteArray("qty_%1=0&payment_method=mvola");
        QTest::addRow("letters") << QByteArray("qty_%1=abc&payment_method=mvola");
        QTest::addRow("negative") << QByteArray("qty_%1=-2&payment_method=mvola");
        QTest::addRow("infinite") << QByteArray("qty_%1=inf&payment_method=mvola");
        QTest::addRow("not a number") << QByteArray("qty_%1=nan&payment_method=mvola");
        QTest::addRow("letters after qty_") << QByteArray("qty_x%1=2&payment_method=mvola");
        // The id has 23 digits and does not fit in 64 bits. The field is skipped like any other
        // unusable one, unlike an id that can be read but names no product, which ends in a server
        // error in a later test.
        QTest::addRow("id too long") << QByteArray("qty_99999999999999999999999=2&payment_method=mvola");
        QTest::addRow("no quantity field") << QByteArray("payment_method=mvola&qty=2");
        QTest::addRow("out of stock") << QByteArray("qty_%2=3&payment_method=mvola");
        // Bad escapes, empty pairs, a pair without a name and a quantity without a value come
        // before the payment method. The method must still be read, so one bad pair may not stop
        // the parsing of the rest.
        QTest::addRow("malformed form") << QByteArray("%%%&&==&qty_%1&payment_method=mvola");
    }

    void basketsWithNothingUsableReturnTheMenu()
    {
        QFETCH(QByteArray, form);
        // With Papi on and mvola chosen, a basket wrongly taken as usable would start a payment.
        // The count of zero attempts at the end therefore has something to catch.
        f->setPapi(true);
        const qint64 product = f->addProduct(QStringLiteral("Soupe"), 5);
        const qint64 empty = f->addProduct(QStringLiteral("Vide"), 0);
        form.replace("%1", QByteArray::number(product)).replace("%2", QByteArray::number(empty));
        const RawHttpResponse response = f->post("/order/checkout?table=" + kRoutesTable, form);
        QCOMPARE(response.status, 400);
        QVERIFY(contains(
            response, QStringLiteral("Votre panier est vide ou les quantités ont dépassé le stock disponible.")));
        // The form sends "mvola" in lower case and the page marks the choice "MVOLA", so the
        // method is normalised before it is compared with the options.
        QVERIFY2(contains(response, QStringLiteral("value=\"MVOLA\" checked")), "the chosen method stays selected");
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 0);
    }

    // These are the cases in which checkout must not go to Papi: cash, Papi switched off, Papi
    // without its key, an operator it does not know, and no method at all. All of them lead to the
    // review page for payment at the cashier.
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
        // The stock is deliberately fractional. Seven soups are asked for and 2.5 are there, so
        // the cap gives 2.5 and whole units make it 2; rounding up would promise more than the
        // stock holds.
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 2.5);
        const qint64 tea = f->addProduct(QStringLiteral("The"), 10);
        // The tea appears twice, with 1 and then 2. The expected 2 shows that the later value
        // replaces the earlier one; adding them would give 3, which the stock of 10 would allow.
        QByteArray form = "qty_" + QByteArray::number(soup) + "=7&qty_" + QByteArray::number(tea) + "=1&qty_"
            + QByteArray::number(tea) + "=2";
        // The row without a method leaves the field out altogether instead of sending it blank.
        if (!method.isEmpty())
            form += "&payment_method=" + method;
        const RawHttpResponse response = f->post("/order/checkout?table=" + kRoutesTable, form);
        QCOMPARE(response.status, 200);
        QVERIFY(contains(response, QStringLiteral("Confirmation de commande")));
        QVERIFY2(contains(response, QStringLiteral("name=\"qty_%1\" value=\"2\"").arg(soup)),
            "capped to stock, in whole units");
        QVERIFY2(contains(response, QStringLiteral("name=\"qty_%1\" value=\"2\"").arg(tea)), "last value wins");
        // Checkout on this path is just a preview: the attempt and the reservation are made by
        // manual-confirm, so a customer who stops at the review page holds no stock.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 0); // nothing written yet
        QCOMPARE(f->reserved(soup), 0.0);
    }

    void papiCheckoutRedirectsToThePaymentLink()
    {
        // Given a reply, FakePapi answers each payment-link request with it. The tests that build
        // it without one use it to keep requests waiting until release is called.
        FakePapi papi("{\"data\":{\"paymentLink\":\"https://pay.example/link/42\",\"notificationToken\":\"nt-1\"}}");
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        f->setPapi(true);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 5);
        // The plus signs decode to blanks around "mvola". The method must be trimmed and matched
        // whatever its case, or the checkout would fall back to the review page instead of
        // redirecting.
        const RawHttpResponse response = f->post(
            "/order/checkout?table=" + kRoutesTable, "qty_" + QByteArray::number(soup) + "=2&payment_method=+mvola+");
        QCOMPARE(response.status, 303);
        QCOMPARE(response.header("location"), QByteArray("https://pay.example/link/42"));
        QCOMPARE(papi.requestCount(), 1);
        QCOMPARE(
            f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE payment_provider = 'papi_mvola'")), 1);
        // The two units are held as soon as the payment link is handed out, before any payment is
        // known, so that nobody else can order them while the customer pays.
        QCOMPARE(f->reserved(soup), 2.0);
    }

    // The return addresses are built from the Host header, not from the port the server listens
    // on. A port is repeated when the header states one, even 80, and none is added when it does
    // not. The IPv6 rows check that the colons inside the brackets are not mistaken for the start
    // of a port.
    void papiReturnAddressesKeepThePortOnlyWhenTheHostStatesOne_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QString>("successPrefix");
        QTest::addRow("no port (behind a proxy on 80)") << QByteArray("menu.example") << "http://menu.example/order/";
        QTest::addRow("a port") << QByteArray("192.168.1.20:8080") << "http://192.168.1.20:8080/order/";
        QTest::addRow("port 80 stated") << QByteArray("menu.example:80") << "http://menu.example:80/order/";
        QTest::addRow("IPv6 without port") << QByteArray("[fe80::1]") << "http://[fe80::1]/order/";
        QTest::addRow("IPv6 with a port") << QByteArray("[fe80::1]:8080") << "http://[fe80::1]:8080/order/";
    }

    void papiReturnAddressesKeepThePortOnlyWhenTheHostStatesOne()
    {
        QFETCH(QByteArray, host);
        QFETCH(QString, successPrefix);
        FakePapi papi("{\"data\":{\"paymentLink\":\"https://pay.example/link/42\",\"notificationToken\":\"nt-1\"}}");
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        f->setPapi(true);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 5);
        const QByteArray form = "qty_" + QByteArray::number(soup) + "=1&payment_method=MVOLA";
        // The request is written out by hand because the test must choose the Host header itself.
        const RawHttpResponse response = rawRequest(f->port(),
            "POST /order/checkout?table=" + kRoutesTable + " HTTP/1.1\r\nHost: " + host
                + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                + QByteArray::number(form.size()) + "\r\n\r\n" + form);
        QCOMPARE(response.status, 303);
        // The return addresses never reach the customer's page; they go to Papi with the request
        // for a link, so they are read from the body FakePapi received last.
        const nlohmann::ordered_json sent = nlohmann::ordered_json::parse(papi.lastBody().toStdString());
        const QString success = QString::fromStdString(sent.at("successUrl").get<std::string>());
        const QString failure = QString::fromStdString(sent.at("failureUrl").get<std::string>());
        QVERIFY2(success.startsWith(successPrefix + "payment/success?"), qPrintable(success));
        QVERIFY2(failure.startsWith(successPrefix + "payment/failure?"), qPrintable(failure));
    }

    // Confirms 5 soups with 3 in stock: the order is cut to 3 rather than refused, and those 3 are
    // reserved at once.
    void manualConfirmationReservesAndReturnsToTheMenu()
    {
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 3);
        const RawHttpResponse response = f->post("/order/manual-confirm?table=" + kRoutesTable,
            "qty_" + QByteArray::number(soup) + "=5&customer_payment_reference=OM%2012");
        QCOMPARE(response.status, 200);
        // The database is new and a single confirmation has been sent, so the first row is the
        // attempt just created. Its token is needed to check the tracking link on the page.
        const QString token = f->db()
                                  .connection()
                                  .query(QStringLiteral("SELECT attempt_token FROM payment_attempts"))
                                  .front()
                                  .value(0)
                                  .toString();
        // Back to the menu by itself after a moment; the order's tracking stays one tap away.
        QVERIFY(contains(response, QStringLiteral("window.location.href = '/order?table=mesa-uno-qrzz'; }, 2200)")));
        QVERIFY(contains(response, QStringLiteral("Retour automatique au menu...")));
        QVERIFY(contains(response, QStringLiteral("href=\"/order/track?attempt=%1\"").arg(token)));
        // The tracking address may appear as a link but must not be the target of the automatic
        // move, which goes to the menu.
        QVERIFY(!contains(response, QStringLiteral("window.location.href = '/order/track")));
        QVERIFY(contains(response, QStringLiteral("<a class=\"button\" href=\"/order?table=mesa-uno-qrzz\">")));
        QCOMPARE(f->reserved(soup), 3.0);
        // Checks in one query that the reference was decoded ("OM%2012" becomes "OM 12"), that the
        // attempt counts as manual and that it belongs to the table of the token.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE customer_payment_reference = "
                                         "'OM 12' AND payment_provider = 'manual' AND table_id = ?"),
                     {f->tableId(QString::fromLatin1(kRoutesTable))}),
            1);

        // The stock is held now: the same basket again finds nothing left.
        const RawHttpResponse again
            = f->post("/order/manual-confirm?table=" + kRoutesTable, "qty_" + QByteArray::number(soup) + "=1");
        // 3 in stock less 3 reserved leaves 0, so the line is dropped and the basket is empty.
        // This route answers with its own message, not with the one checkout gives.
        QCOMPARE(again.status, 400);
        QVERIFY(contains(again, QStringLiteral("Votre panier n’est plus disponible. Relancez votre commande.")));
    }

    // A double tap, a reload or the back button sends the same basket form again: the answer is the one of
    // the attempt its first submission created, never a second attempt.
    void aBasketFormSentTwiceOrdersOnce_data()
    {
        QTest::addColumn<bool>("papi");
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("together"); // both sent at once, else one after the other
        QTest::addRow("review confirmed twice") << false << 10.0 << false;
        QTest::addRow("review confirmed twice at once") << false << 10.0 << true;
        // The basket takes the last 2 units, so a repeat handled as a new basket would find no
        // stock and be refused. The row passes only if the form key is recognised before the stock
        // is looked at.
        QTest::addRow("review confirmed twice, last units") << false << 2.0 << false;
        QTest::addRow("Papi checkout twice") << true << 10.0 << false;
        QTest::addRow("Papi checkout twice at once") << true << 10.0 << true;
        QTest::addRow("Papi checkout twice at once, last units") << true << 2.0 << true;
    }
    void aBasketFormSentTwiceOrdersOnce()
    {
        QFETCH(bool, papi);
        QFETCH(double, stock);
        QFETCH(bool, together);
        FakePapi papiStandIn(
            "{\"data\":{\"paymentLink\":\"https://pay.example/link/42\",\"notificationToken\":\"n\"}}");
        qputenv("SERVORA_PAPI_BASE_URL", papiStandIn.baseUrl().toUtf8());
        f->setPapi(papi);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), stock);
        const QByteArray basket = "qty_" + QByteArray::number(soup) + "=2";

        // The key the menu page's script makes goes with the basket, and on through the review page.
        QString key = CheckoutGuard::newFormKey();
        QByteArray target = "/order/checkout?table=" + kRoutesTable;
        QByteArray form = basket + "&form_key=" + key.toLatin1();
        if (papi) {
            form += "&payment_method=MVOLA";
        } else {
            // Without Papi, checkout shows just the review page and writes nothing, so the
            // submission to be repeated is the confirmation. The key must come back in the
            // review's form, otherwise the customer's confirmation would no longer carry it.
            const RawHttpResponse review = f->post(target, form);
            QCOMPARE(formKeyIn(review), key);
            target = "/order/manual-confirm?table=" + kRoutesTable;
        }

        RawHttpResponse first;
        RawHttpResponse second;
        if (together) {
            // Both exchanges are started before either is waited for. waitFor runs the event loop,
            // so the second request moves on while the first is awaited, and the two overlap in
            // the server.
            auto one = rawExchange(f->port(), postRequest(target, form));
            auto two = rawExchange(f->port(), postRequest(target, form));
            first = QCoro::waitFor(one);
            second = QCoro::waitFor(two);
        } else {
            first = f->post(target, form);
            second = f->post(target, form);
        }
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 1);
        // One basket of 2 is held. A repeat that reserved again would show 4 in the rows with a
        // stock of 10, even if no second attempt had been stored.
        QCOMPARE(f->reserved(soup), 2.0);
        if (papi) {
            QCOMPARE(first.status, 303);
            QCOMPARE(second.status, 303);
            QCOMPARE(second.header("location"), first.header("location"));
            // FakePapi gives the same link to every request, so equal Location headers alone prove
            // little. The single request shows that the repeat reused the first answer instead of
            // asking Papi again.
            QCOMPARE(papiStandIn.requestCount(), 1);
        } else {
            QCOMPARE(first.status, 200);
            QCOMPARE(second.status, 200);
            QVERIFY(contains(first, QStringLiteral("En attente de validation caisse")));
            // The whole page must be identical, not merely similar, so both taps show the customer
            // the same attempt.
            QCOMPARE(second.text(), first.text());
        }

        // A new load of the menu makes a new key: a new order.
        if (stock < 4)
            return;
        // Two separate baskets of 2 need 4 in stock, so the rows with 2 units have already
        // returned: a new order there would fail for want of stock and not because of its key.
        key = CheckoutGuard::newFormKey();
        QVERIFY(!form.contains(key.toLatin1()));
        // 9 is the length of "form_key=". The new key has the same size as the old one and is
        // written over it in place, which leaves the payment method behind it untouched.
        form.replace(form.indexOf("form_key=") + 9, key.size(), key.toLatin1());
        f->post(target, form);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 2);
    }

    // Quantities the menu page cannot send are taken as it would have sent them, and one line holds at most
    // what a table plausibly orders.
    void basketQuantitiesAreTakenAsThePageSendsThem_data()
    {
        QTest::addColumn<QByteArray>("quantity");
        QTest::addColumn<double>("reserved"); // 0: the basket is refused as empty
        // The stock is 500, so the 20 comes from the bound on one line and not from the stock. It
        // also just fits the 20 units one address may hold; without the bound on the line the
        // order would be refused instead of cut.
        QTest::addRow("a billion") << QByteArray("1e9") << 20.0;
        // The number is above zero, yet its whole part is 0. A check for a positive value made
        // before the cut to whole units would let through a line with nothing in it.
        QTest::addRow("smallest positive number") << QByteArray("4.9e-324") << 0.0;
        QTest::addRow("half") << QByteArray("0.5") << 0.0;
        QTest::addRow("fraction") << QByteArray("2.9") << 2.0;
    }
    void basketQuantitiesAreTakenAsThePageSendsThem()
    {
        QFETCH(QByteArray, quantity);
        QFETCH(double, reserved);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 500);
        const RawHttpResponse response = f->post(
            "/order/manual-confirm?table=" + kRoutesTable, "qty_" + QByteArray::number(soup) + "=" + quantity);
        QCOMPARE(response.status, reserved > 0 ? 200 : 400);
        QCOMPARE(f->reserved(soup), reserved);
        // For a refused basket the query looks for items with quantity 0 and must find none, so a
        // line cut down to nothing may not be stored either.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempt_items WHERE quantity = ?"), {reserved}),
            reserved > 0 ? 1 : 0);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), reserved > 0 ? 1 : 0);
    }

    // One address holds a bounded number of unpaid attempts at once (5 by default): enough for a table,
    // not enough to hold the menu or to fill the cashier page.
    void oneClientHoldsAFewUnpaidAttemptsAtOnce()
    {
        // Time stands still during the test, so no hold can run out while the attempts are being
        // counted, however slow the machine. The later step forward is the one thing that makes
        // them expire.
        const ScopedFixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(19, 0), Qt::LocalTime));
        // Stock for 100 and baskets of a single unit keep the stock and the bound of 20 units out
        // of play, so a refusal can come only from the number of attempts.
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 100);
        const QByteArray form = "qty_" + QByteArray::number(soup) + "=1";
        const auto attempts = [&] {
            return f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts"));
        };
        for (int i = 1; i <= 5; ++i) {
            QCOMPARE(f->post("/order/manual-confirm?table=" + kRoutesTable, form).status, 200);
            QCOMPARE(attempts(), i);
        }
        const RawHttpResponse refused = f->post("/order/manual-confirm?table=" + kRoutesTable, form);
        // This refusal is an ordinary page with status 200, as a success is. The message, the
        // missing automatic return and the unchanged counts are what tell the two apart.
        QCOMPARE(refused.status, 200);
        QVERIFY2(contains(refused, QStringLiteral("Vous avez déjà 5 commandes en attente de paiement.")),
            qPrintable(refused.text()));
        QVERIFY(!contains(refused, QStringLiteral("Retour automatique au menu...")));
        QCOMPARE(attempts(), 5);
        QCOMPARE(f->reserved(soup), 5.0);

        // An attempt refused at the cashier no longer counts.
        QVERIFY(TestAwait::value(f->stack().payments.cashierRefusePayment(1)).success);
        QCOMPARE(f->post("/order/manual-confirm?table=" + kRoutesTable, form).status, 200);
        QCOMPARE(attempts(), 6);
        QVERIFY(
            contains(f->post("/order/manual-confirm?table=" + kRoutesTable, form), QStringLiteral("Vous avez déjà")));

        // Nor do attempts whose stock hold has run out.
        Clock::advance(301 * 1000);
        QVERIFY(
            !contains(f->post("/order/manual-confirm?table=" + kRoutesTable, form), QStringLiteral("Vous avez déjà")));
        // Refused attempts write no row: 5 at first, 1 after the cashier's refusal and 1 after the
        // holds ran out make 7.
        QCOMPARE(attempts(), 7);
    }

    // One address holds at most 20 units (`max_held_units_per_client`) across its unpaid baskets: one phone
    // cannot empty the menu; the other tables still order.
    void oneClientHoldsABoundedNumberOfUnits()
    {
        // Two products with ample stock show that the bound applies to the sum over products and
        // not to each one alone.
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 100);
        const qint64 tea = f->addProduct(QStringLiteral("Thé"), 100);
        const auto basket = [&](int soups, int teas) {
            return "qty_" + QByteArray::number(soup) + '=' + QByteArray::number(soups) + "&qty_"
                + QByteArray::number(tea) + '=' + QByteArray::number(teas);
        };
        // Sends the confirmation from a chosen loopback address. The server tells customers apart
        // by address, so this is how one test plays several phones.
        const auto confirmFrom = [&](const QString &phone, const QByteArray &form) {
            return QCoro::waitFor(
                rawExchangeFrom(phone, f->port(), postRequest("/order/manual-confirm?table=" + kRoutesTable, form)));
        };
        const QString phone = QStringLiteral("127.0.0.2");
        const auto attempts = [&] {
            return f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts"));
        };

        QVERIFY(contains(confirmFrom(phone, basket(12, 0)), QStringLiteral("Retour automatique au menu...")));
        // 12 soups, then 4 soups and 4 teas, make exactly 20: reaching the bound is allowed, and
        // one unit more is not.
        QVERIFY(contains(confirmFrom(phone, basket(4, 4)), QStringLiteral("Retour automatique au menu...")));
        // One more unit would take the phone beyond 20: refused, nothing written.
        const RawHttpResponse refused = confirmFrom(phone, basket(0, 1));
        QCOMPARE(refused.status, 200);
        QVERIFY2(
            contains(refused,
                QStringLiteral("Vos commandes en attente de paiement réservent déjà 20 articles, et un appareil ne "
                               "peut pas en réserver plus de 20 à la fois.")),
            qPrintable(refused.text()));
        QVERIFY(!contains(refused, QStringLiteral("Retour automatique au menu...")));
        QCOMPARE(attempts(), 2);
        QCOMPARE(f->reserved(soup) + f->reserved(tea), 20.0);

        // Another phone orders, and finds the rest of the menu; one basket alone beyond 20 is refused too.
        QVERIFY(contains(
            confirmFrom(QStringLiteral("127.0.0.3"), basket(10, 10)), QStringLiteral("Retour automatique au menu...")));
        // 20 and 1 make 21 in a single basket from an address that holds nothing yet. The message
        // differs from the earlier one because waiting for other orders to be paid would not help
        // this customer.
        QVERIFY(contains(confirmFrom(QStringLiteral("127.0.0.4"), basket(20, 1)),
            QStringLiteral("Une commande ne peut pas réserver plus de 20 articles à la fois.")));
        QCOMPARE(attempts(), 3);
        // The venue's own computer is bounded like any phone.
        QVERIFY(contains(confirmFrom(QStringLiteral("127.0.0.1"), basket(20, 1)),
            QStringLiteral("Une commande ne peut pas réserver plus de 20 articles à la fois.")));

        // A basket refused at the cashier frees its units; the setting moves the bound.
        QVERIFY(TestAwait::value(f->stack().payments.cashierRefusePayment(1)).success);
        QVERIFY(contains(confirmFrom(phone, basket(12, 0)), QStringLiteral("Retour automatique au menu...")));
        // The setting is written straight to the database while the server runs, and the next
        // request must already follow it. 20 held and 5 more reach the new 25; one further unit is
        // refused, and the message names the new bound.
        AppSettings::write(f->db().connection(), QLatin1String(AppSettings::kMaxHeldUnitsPerClient), "25");
        QVERIFY(contains(confirmFrom(phone, basket(5, 0)), QStringLiteral("Retour automatique au menu...")));
        QVERIFY(contains(confirmFrom(phone, basket(1, 0)), QStringLiteral("réservent déjà 25 articles")));
    }

    // The id is a valid number but belongs to no product, which is treated as an error and not as
    // an empty basket. The client gets a bare text without details, and the health check shows
    // that the failure ended with that one request.
    void anUnknownProductInABasketIsAServerError()
    {
        const RawHttpResponse response = f->post("/order/checkout?table=" + kRoutesTable, "qty_987654=1");
        QCOMPARE(response.status, 500);
        QCOMPARE(response.body, QByteArray("Internal Server Error"));
        QCOMPARE(f->get("/health").status, 200);
    }

    void fiftyConcurrentConfirmationsNeverOversell()
    {
        // Fifty customers, all seen from loopback here: lift the bound on one address's unpaid attempts.
        AppSettings::write(f->db().connection(), QLatin1String(AppSettings::kMaxOpenAttemptsPerClient), "100");
        // Ten units are fewer than the 20 one address may hold, so the bound on units does not get
        // in the way and lifting the bound on attempts is enough.
        const qint64 product = f->addProduct(QStringLiteral("Rare"), 10);
        const QByteArray request
            = postRequest("/order/manual-confirm?table=" + kRoutesTable, "qty_" + QByteArray::number(product) + "=1");
        std::vector<QCoro::Task<RawHttpResponse>> exchanges;
        // All fifty exchanges are started before the first is waited for; waiting inside this loop
        // would send them one after the other and test no concurrency.
        for (int i = 0; i < 50; ++i)
            exchanges.push_back(rawExchange(f->port(), request, false, 20000));
        QHash<int, int> statuses;
        for (auto &exchange : exchanges)
            ++statuses[QCoro::waitFor(exchange).status];
        QCOMPARE(statuses.value(0), 0); // every client got an answer
        QVERIFY(f->reserved(product) <= 10.0);
        // Exactly 10 covers both directions: more would be overselling, and fewer would mean that
        // a customer was turned away while stock remained. How the answers divide between success
        // and refusal is not checked.
        QCOMPARE(f->reserved(product), 10.0);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM stock_reservations WHERE product_id = ? AND status = "
                                         "'active'"),
                     {product}),
            10);
    }

    void aFloodOfCheckoutsFromOneAddressLeavesOthersServed()
    {
        FakePapi papi; // holds every payment-link request
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        f->setPapi(true);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 50);
        const QByteArray form = "qty_" + QByteArray::number(soup) + "=1";
        const QByteArray papiCheckout
            = postRequest("/order/checkout?table=" + kRoutesTable, form + "&payment_method=MVOLA");
        std::vector<QCoro::Task<RawHttpResponse>> waiting;
        for (int i = 0; i < 3; ++i)
            waiting.push_back(rawExchange(f->port(), papiCheckout, false, 20000));
        // Runs the event loop until all three requests have reached Papi. Without this wait the
        // next request could arrive before the three places are taken and be served normally.
        QTRY_COMPARE(papi.requestCount(), 3);

        // A fourth from the same address is answered at once, and writes nothing.
        const RawHttpResponse refused = f->post("/order/manual-confirm?table=" + kRoutesTable, form);
        QCOMPARE(refused.status, 429);
        QVERIFY2(contains(refused, QStringLiteral("Trop de commandes en cours"))
                && contains(refused,
                    QStringLiteral("Une commande de cet appareil est déjà en cours. Réessayez dans "
                                   "un instant.")),
            qPrintable(refused.text()));
        // Without a payment method this checkout would merely show the review page, yet it is
        // refused as well: the limit applies to the address, whatever its request would have led
        // to.
        QCOMPARE(f->post("/order/checkout?table=" + kRoutesTable, form).status, 429);
        // The three attempts are stored before Papi answers, so they already count here, and the
        // two refused requests have added none.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 3);

        // Another address is served at once.
        const RawHttpResponse served = QCoro::waitFor(rawExchangeFrom(
            QStringLiteral("127.0.0.2"), f->port(), postRequest("/order/manual-confirm?table=" + kRoutesTable, form)));
        QCOMPARE(served.status, 200);
        QVERIFY(contains(served, QStringLiteral("Retour automatique au menu...")));

        // Ends the wait without a usable link. Each held checkout then finishes with a result page
        // and its attempt is marked technical_error, which gives the places back.
        papi.release();
        for (auto &exchange : waiting)
            QCOMPARE(QCoro::waitFor(exchange).status, 200); // the result page of a refused link
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE status = 'technical_error'")), 3);
        // The places are free again.
        QCOMPARE(f->post("/order/manual-confirm?table=" + kRoutesTable, form).status, 200);
    }

    void aClientThatLeavesWhileItsAnswerIsPendingLeavesTheServerServing()
    {
        FakePapi papi; // holds every request
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        f->setPapi(true);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 5);
        {
            // The socket is used directly because the test must break the connection in the middle
            // of a request, before any answer has arrived.
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, f->port());
            QVERIFY(client.waitForConnected(2000));
            const QByteArray form = "qty_" + QByteArray::number(soup) + "=1&payment_method=MVOLA";
            client.write("POST /order/checkout?table=" + kRoutesTable
                + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form);
            // The client may leave only once the route is suspended in its call to Papi. Leaving
            // earlier would test a request that was dropped before it had begun.
            QTRY_COMPARE(papi.requestCount(), 1); // the route now awaits Papi
            client.abort();
        }
        QCOMPARE(f->get("/health").status, 200); // served while the other answer is pending
        papi.release(); // the pending route resumes and finds its client gone
        // The attempt must leave the processing state although nobody is there to read the answer.
        // The check is repeated because the route resumes through the event loop some time after
        // release.
        QTRY_COMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE status <> 'processing'")), 1);
        QCOMPARE(f->get("/health").status, 200);
        // The payment queue was not left blocked.
        QCOMPARE(
            f->post("/order/manual-confirm?table=" + kRoutesTable, "qty_" + QByteArray::number(soup) + "=1").status,
            200);
    }

    void paymentStatus_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("json");
        QTest::addRow("missing") << QByteArray("") << 400 << "{\"error\":\"payment-reference-required\"}";
        QTest::addRow("blank") << QByteArray("?reference=+%20") << 400 << "{\"error\":\"payment-reference-required\"}";
        // An unknown reference is not an error: a page that polls before Papi has notified the
        // server gets status 200, found false and PENDING, and can go on asking. The blanks around
        // the reference are removed before it is repeated in the answer.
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
        // The transaction exists but its status is NULL. The answer says PENDING, as for an
        // unknown reference, and found is what tells the two apart.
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
        const QString insert = QStringLiteral(
            "INSERT INTO payment_transactions (webhook_request_uuid, payment_status, merchant_payment_reference, "
            "payment_reference, raw_payload) VALUES (?, ?, ?, ?, '{}')");
        // Both transactions are stored for every row, so the unknown reference is looked up in a
        // filled table and must not pick up either of them.
        f->db().connection().insert(insert,
            {QStringLiteral("uuid-1"), QStringLiteral("SUCCESS"), QStringLiteral("PAY-120000-222222"),
                QStringLiteral("MP-9")});
        f->db().connection().insert(
            insert, {QStringLiteral("uuid-2"), QVariant(), QStringLiteral("PAY-130000-333333"), QVariant()});
        const RawHttpResponse response = f->get("/order/payment/status" + query);
        QCOMPARE(response.status, status);
        QCOMPARE(response.header("content-type"), QByteArray("application/json"));
        // Compares the text exactly, so the order of the members, the explicit nulls and the
        // absence of blanks are all fixed by this test.
        QCOMPARE(response.text(), json);
    }

    void notifications_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorStart"); // empty: success
        QTest::addRow("array") << QByteArray("[1]") << 400 << "";
        QTest::addRow("not JSON") << QByteArray("status=SUCCESS") << 400 << "";
        QTest::addRow("string") << QByteArray("\"x\"") << 400 << "";
        // A blank body is read as an empty object and gets as far as the check of the payment,
        // hence 403. Valid JSON of another kind, such as an array or a string, stops earlier with
        // 400.
        QTest::addRow("empty body is an empty object") << QByteArray("  ") << 403 << "Bad state: ";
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
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(response.body.toStdString());
        // An error answer is an object with "error" as its single member, and its text may not be
        // empty, so the sender always learns some reason.
        QVERIFY(json.is_object() && json.size() == 1 && json.contains("error"));
        QVERIFY(!json["error"].get<std::string>().empty());
        QVERIFY2(QString::fromStdString(json["error"].get<std::string>()).startsWith(errorStart), response.body);
    }

    void aNotificationWithTheWrongTokenIsRefused()
    {
        // The token in this reply is the secret that a later notification has to bring back; the
        // checkout below stores it with the attempt.
        FakePapi papi(
            "{\"data\":{\"paymentLink\":\"https://pay.example/link/7\",\"notificationToken\":\"right-token\"}}");
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        f->setPapi(true);
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 5);
        QCOMPARE(f->post("/order/checkout?table=" + kRoutesTable,
                      "qty_" + QByteArray::number(soup) + "=1&payment_method=MVOLA")
                     .status,
            303);
        // The reference stored at checkout is the one Papi sends back as merchantPaymentReference,
        // and it is how a notification finds its attempt.
        const QString reference = f->db()
                                      .connection()
                                      .query(QStringLiteral("SELECT provider_reference FROM payment_attempts"))
                                      .front()
                                      .value(0)
                                      .toString();
        // The two notifications differ in the token alone, so the different answers can come from
        // nothing else.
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
        // An order comes into being when the payment is accepted, so the refused notification must
        // leave none behind. It must not spoil the attempt either, since the right token still
        // succeeds on it just after.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 0);

        const RawHttpResponse right = notify("right-token");
        QCOMPARE(right.status, 200);
        QCOMPARE(right.body, QByteArray("{\"status\":\"ok\"}"));
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
    }
};

// Runs the tests with a core application and no graphical one, so no display is needed. The moc
// file is included below because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestLocalHttpCustomerRoutes)
#include "tst_local_http_customer_routes.moc"
