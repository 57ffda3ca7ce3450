/*
 * Runs a real SandboxServer on a free loopback port and talks to it over HTTP as a merchant, a
 * payer and a reader of captures would. init() builds a new server and cleanup() destroys it
 * around each test and each data row, so modes, links and captures do not carry over. Server and
 * client share one thread: nothing is answered until the event loop runs, which awaitReply() and
 * the QTRY macros see to. Notification URLs mostly point back at the sandbox's own capture route,
 * so a test can read what the merchant would have received.
 */
#include "capture_store.h"
#include "common/clock.h"
#include "common/formats.h"
#include "sandbox_options.h"
#include "sandbox_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTest>

#include <memory>

using nlohmann::ordered_json;

namespace {

// The two keys differ so that the tests can present one where the other is expected and see it
// refused.
const QByteArray kLinkKey = "link-key";
const QByteArray kCaptureKey = "capture-key";

// What a test needs from a finished reply. finished stays false after a timeout, and status stays
// 0 when no HTTP status was received.
struct Response {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray location;

    // Throws when the body is not JSON, and returns by value: keep the result in a variable before
    // taking references into it.
    ordered_json json() const { return ordered_json::parse(body.begin(), body.end()); }
};

// Takes ownership of the reply and runs the event loop until it has finished or the time is up. On
// a timeout the reply is deleted and the default Response comes back, with finished false.
Response awaitReply(QNetworkReply *reply, int timeoutMs = 5000)
{
    std::unique_ptr<QNetworkReply> owner(reply);
    Response response;
    // A reply that is already finished will not emit the signal again, so waiting for it would
    // cost the whole timeout.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(timeoutMs))
            return response;
    }
    response.finished = true;
    response.error = reply->error();
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    response.location = reply->rawHeader("Location");
    return response;
}

// The payment-link request exactly as the checkout sends it.
ordered_json linkRequest(const QString &notificationUrl)
{
    ordered_json body;
    body["amount"] = 12500.0;
    body["clientName"] = "Chez Lova";
    body["reference"] = "PAY-1797335064163-123456";
    body["description"] = "Paiement servora PAY-1797335064163-123456";
    // Nothing has to listen on port 8080: redirects are not followed, and the tests just compare
    // the address.
    body["successUrl"] = "http://127.0.0.1:8080/order/payment/success?attempt=ATT-1";
    body["failureUrl"] = "http://127.0.0.1:8080/order/payment/failure?attempt=ATT-1";
    body["notificationUrl"] = notificationUrl.toStdString();
    // Five minutes; expiredLinkRefusesPayment() counts on this value.
    body["validDuration"] = 5;
    body["provider"] = "MVOLA";
    // The key has to be present even when there is no phone number; null is accepted, a missing
    // key is refused.
    body["payerPhone"] = nullptr;
    body["testReason"] = "Tests internes servora";
    body["isTestMode"] = true;
    return body;
}

} // namespace

class TestPapiSandbox : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SandboxServer> m_server;
    QNetworkAccessManager m_network;
    QString m_base;

    // Accepts a path of the sandbox or a complete URL, such as the link returned by the API, which
    // is used unchanged.
    QNetworkRequest request(const QString &pathOrUrl, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(QUrl(pathOrUrl.startsWith(QLatin1String("http")) ? pathOrUrl : m_base + pathOrUrl));
        // Without this the client could follow the 303 to the merchant's address, and the test
        // would not see the status and the Location header.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        return request;
    }

    // An empty token leaves the header out altogether, which is how the "no token" row is sent.
    QNetworkReply *postLink(const QByteArray &body, const QByteArray &token = kLinkKey,
        const QByteArray &contentType = "application/json; charset=utf-8")
    {
        QList<QPair<QByteArray, QByteArray>> headers {{"Content-Type", contentType}};
        if (!token.isEmpty())
            headers.append({"Token", token});
        return m_network.post(request(QStringLiteral("/dashboard/api/payment-links"), headers), body);
    }

    Response createLink(const ordered_json &body)
    {
        return awaitReply(postLink(QByteArray::fromStdString(body.dump())));
    }

    Response control(const ordered_json &command)
    {
        return awaitReply(m_network.post(
            request(QStringLiteral("/__control"), {{"Token", kLinkKey}, {"Content-Type", "application/json"}}),
            QByteArray::fromStdString(command.dump())));
    }

    // The query goes into the URL as it stands, so callers encode it themselves. Both markers are
    // filled by one arg() call, so escapes such as "%22" in the query are not taken for markers.
    // An empty key leaves out the Api-Key header.
    Response listing(const QString &token, const QString &query, const QByteArray &apiKey = kCaptureKey)
    {
        QList<QPair<QByteArray, QByteArray>> headers {{"Accept", "application/json"}};
        if (!apiKey.isEmpty())
            headers.append({"Api-Key", apiKey});
        return awaitReply(m_network.get(request(QStringLiteral("/token/%1/requests?%2").arg(token, query), headers)));
    }

    Response decide(const QString &linkUrl, const QByteArray &decision)
    {
        QNetworkRequest post = request(linkUrl, {{"Content-Type", "application/x-www-form-urlencoded"}});
        // Longer than the ten seconds the server allows the notification, because the answer to a
        // decision waits for it.
        return awaitReply(m_network.post(post, "decision=" + decision), 15000);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Port 0 lets the system
    // choose, so parallel runs do not collide; the comparison checks that the base URL was derived
    // from the port actually bound.
    void init()
    {
        SandboxOptions options;
        options.apiKey = QString::fromLatin1(kLinkKey);
        options.captureApiKey = QString::fromLatin1(kCaptureKey);
        m_server = std::make_unique<SandboxServer>(options);
        const quint16 port = m_server->listen(0);
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        QCOMPARE(m_server->baseUrl(), m_base);
    }

    // Runs after a failed check too, so a test that fixes the clock need not restore it and the
    // next one does not inherit its time.
    void cleanup()
    {
        m_server.reset();
        Clock::reset();
    }

    void createsLinkToItsOwnPage()
    {
        const Response response = createLink(linkRequest(m_base + QStringLiteral("/cap")));
        QCOMPARE(response.status, 200);
        // Copied out, because json() returns a temporary that is gone at the end of the statement.
        const ordered_json data = response.json().at("data");
        const QString link = fromJsonText(data.at("paymentLink"));
        QVERIFY2(link.startsWith(m_base + QStringLiteral("/pay/")), qPrintable(link));
        QVERIFY(!fromJsonText(data.at("notificationToken")).trimmed().isEmpty());

        // The link is fetched exactly as returned, which shows that it leads back to this server
        // and to the page of this payment.
        const Response page = awaitReply(m_network.get(request(link)));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("PAY-1797335064163-123456"));
    }

    // Each row spoils one thing in an otherwise valid request: the token, the content type, one
    // key of the body, or the body as a whole.
    void refusesBadLinkRequests_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text; empty removes the key
        QTest::addColumn<QByteArray>("rawBody");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        const QByteArray json = "application/json; charset=utf-8";
        QTest::addRow("no token") << QByteArray() << json << QString() << QString() << QByteArray() << 401
                                  << "Token d’API manquant.";
        // The right key with one more character, so that a comparison of the beginning alone would
        // not pass.
        QTest::addRow("wrong token") << QByteArray("link-key2") << json << QString() << QString() << QByteArray() << 403
                                     << "Token d’API invalide.";
        QTest::addRow("zero amount") << kLinkKey << json << "amount"
                                     << "0" << QByteArray() << 422 << "amount doit être un nombre supérieur à zéro.";
        // The value column is JSON text: with the inner quotes this is a string, so the digits are
        // right and the type is wrong.
        QTest::addRow("amount as text") << kLinkKey << json << "amount"
                                        << "\"12500\"" << QByteArray() << 422
                                        << "amount doit être un nombre supérieur à zéro.";
        QTest::addRow("blank reference") << kLinkKey << json << "reference"
                                         << "\"  \"" << QByteArray() << 422 << "reference doit être un texte non vide.";
        QTest::addRow("lower-case provider")
            << kLinkKey << json << "provider"
            << "\"mvola\"" << QByteArray() << 422 << "provider doit valoir MVOLA, ORANGE_MONEY ou AIRTEL_MONEY.";
        // The empty value removes the key; null would have been accepted.
        QTest::addRow("payerPhone missing") << kLinkKey << json << "payerPhone" << QString() << QByteArray() << 422
                                            << "payerPhone doit être présent, texte ou null.";
        QTest::addRow("fractional duration")
            << kLinkKey << json << "validDuration"
            << "5.5" << QByteArray() << 422 << "validDuration doit être un nombre entier de minutes supérieur à zéro.";
        QTest::addRow("relative success URL") << kLinkKey << json << "successUrl"
                                              << "\"/order/payment/success\"" << QByteArray() << 422
                                              << "successUrl doit être une URL http ou https absolue.";
        QTest::addRow("test mode as text") << kLinkKey << json << "isTestMode"
                                           << "\"1\"" << QByteArray() << 422 << "isTestMode doit être un booléen.";
        // A raw body replaces the generated one, so no key is named here.
        QTest::addRow("body not JSON") << kLinkKey << json << QString() << QString() << QByteArray("amount=1") << 400
                                       << "Le corps de la demande n’est pas un JSON valide.";
        QTest::addRow("form content type")
            << kLinkKey << QByteArray("application/x-www-form-urlencoded") << QString() << QString() << QByteArray()
            << 415 << "Le corps doit être envoyé en application/json.";
    }

    void refusesBadLinkRequests()
    {
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, rawBody);
        QFETCH(int, status);
        QFETCH(QString, message);

        ordered_json body = linkRequest(m_base + QStringLiteral("/cap"));
        if (!key.isEmpty()) {
            // Parsing the column lets one text column supply numbers, strings and booleans alike.
            if (value.isEmpty())
                body.erase(key.toStdString());
            else
                body[key.toStdString()] = ordered_json::parse(value.toStdString());
        }
        const QByteArray sent = rawBody.isEmpty() ? QByteArray::fromStdString(body.dump()) : rawBody;
        const Response response = awaitReply(postLink(sent, token, contentType));
        QCOMPARE(response.status, status);
        const QString shown = fromJsonText(response.json().at("error").at("message"));
        QVERIFY2(shown.contains(message), qPrintable(shown));
        // A refused request must not leave a link behind, not even one that was rejected late in
        // the checks.
        QVERIFY(m_server->paymentLinks().links().isEmpty());
    }

    // The return URLs are the successUrl and failureUrl of linkRequest(): "pay" leads to the
    // first, "refuse" to the second.
    void paymentPageRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("decision");
        QTest::addColumn<QString>("paymentStatus");
        QTest::addColumn<QByteArray>("returnUrl");
        QTest::addColumn<QString>("outcomeText");
        QTest::addRow("pay") << QByteArray("pay") << "SUCCESS"
                             << QByteArray("http://127.0.0.1:8080/order/payment/success?attempt=ATT-1")
                             << "Paiement effectué.";
        QTest::addRow("refuse") << QByteArray("refuse") << "FAILED"
                                << QByteArray("http://127.0.0.1:8080/order/payment/failure?attempt=ATT-1")
                                << "Paiement refusé.";
    }

    // Follows one payment from the creation of the link through page, decision and notification to
    // the second press.
    void paymentPageRoundTrip()
    {
        QFETCH(QByteArray, decision);
        QFETCH(QString, paymentStatus);
        QFETCH(QByteArray, returnUrl);
        QFETCH(QString, outcomeText);

        // The merchant is played by the sandbox itself: the server posts the notification to its
        // own capture route while the browser's request is still waiting. This works because the
        // post is asynchronous.
        ordered_json body = linkRequest(m_base + QStringLiteral("/merchant-hook"));
        // Characters with a meaning in HTML, to check below that the page shows them escaped and
        // not as markup.
        body["description"] = "Table <2> & bar";
        const ordered_json data = createLink(body).json().at("data");
        const QString link = fromJsonText(data.at("paymentLink"));

        const Response page = awaitReply(m_network.get(request(link)));
        QCOMPARE(page.status, 200);
        const QString html = QString::fromUtf8(page.body);
        // The expected amount comes from the shared formatter and is escaped like the page's text,
        // so the test does not fix a format of its own.
        QVERIFY(html.contains(escapeHtml(formatMoney(12500))));
        QVERIFY(html.contains(QStringLiteral("PAY-1797335064163-123456")));
        QVERIFY(html.contains(QStringLiteral("Table &lt;2&gt; &amp; bar")));
        QVERIFY(!html.contains(QStringLiteral("<2>")));
        QVERIFY(html.contains(QStringLiteral(">Payer</button>")));
        QVERIFY(html.contains(QStringLiteral(">Refuser</button>")));

        const Response decided = decide(link, decision);
        QCOMPARE(decided.status, 303);
        QCOMPARE(decided.location, returnUrl);

        // The notification reached the capture token before the browser was sent back.
        const Response listed = listing(QStringLiteral("merchant-hook"), QStringLiteral("sorting=newest&page=1"));
        QCOMPARE(listed.status, 200);
        const ordered_json rows = listed.json().at("data");
        // Exactly one capture: the decision was notified, and only once.
        QCOMPARE(rows.size(), 1u);
        QCOMPARE(fromJsonText(rows.at(0).at("method")), QStringLiteral("POST"));
        // The captured body is a string inside the listing's JSON, so it has to be parsed a second
        // time.
        const std::string content = rows.at(0).at("content").get<std::string>();
        const ordered_json notification = ordered_json::parse(content);
        QCOMPARE(fromJsonText(notification.at("paymentStatus")), paymentStatus);
        QCOMPARE(fromJsonText(notification.at("merchantPaymentReference")), fromJsonText(body.at("reference")));
        QCOMPARE(fromJsonText(notification.at("notificationToken")), fromJsonText(data.at("notificationToken")));
        QCOMPARE(fromJsonText(notification.at("clientName")), fromJsonText(body.at("clientName")));
        QCOMPARE(notification.at("amount").get<double>(), 12500.0);
        const QString payerReference = fromJsonText(notification.at("paymentReference"));
        // The payment reference in the notification must be one of its own and not a copy of the
        // merchant's.
        QVERIFY(!payerReference.isEmpty() && payerReference != fromJsonText(body.at("reference")));

        // A link is decided once: a second press neither notifies again nor redirects.
        QCOMPARE(decide(link, "pay").status, 409);
        QCOMPARE(m_server->captures().count(QStringLiteral("merchant-hook")), 1);
        const QString after = QString::fromUtf8(awaitReply(m_network.get(request(link))).body);
        QVERIFY(after.contains(outcomeText));
        // The decided page shows the outcome and offers no form to submit again.
        QVERIFY(!after.contains(QStringLiteral("<form")));
    }

    // The merchant cannot be reached here, yet the payer must still be sent back to the shop.
    void redirectsEvenWhenTheNotificationFails()
    {
        // Listening and closing again yields a port number on which nothing answers, so the
        // notification is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 deadPort = closed.serverPort();
        closed.close();

        const QString hook = QStringLiteral("http://127.0.0.1:%1/order/payment/papi/notify").arg(deadPort);
        // Must be announced before the decision is sent. Qt Test also fails the test if the
        // warning does not appear, so this checks the log line as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("notification to .*papi/notify: ")));
        const QString link = fromJsonText(createLink(linkRequest(hook)).json().at("data").at("paymentLink"));
        const Response decided = decide(link, "pay");
        QCOMPARE(decided.status, 303);
        const PaymentLink *stored = m_server->paymentLinks().links().constFirst();
        QVERIFY(!stored->notificationDelivery.isEmpty());
        // A text starting with "HTTP" would mean that a server had answered; without an answer the
        // network error is recorded.
        QVERIFY(!stored->notificationDelivery.startsWith(QStringLiteral("HTTP")));
    }

    void expiredLinkRefusesPayment()
    {
        // The clock is fixed before the link is created, so its five minutes start at exactly
        // 11:00.
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));
        const QString link = fromJsonText(
            createLink(linkRequest(m_base + QStringLiteral("/late"))).json().at("data").at("paymentLink"));
        // 299999 ms after creation, the last millisecond of the five minutes, the link can still
        // be paid. One more makes 300000 ms, and it has expired.
        Clock::advance(5 * 60 * 1000 - 1);
        QVERIFY(awaitReply(m_network.get(request(link))).body.contains("Payer</button>"));
        Clock::advance(1);
        const Response page = awaitReply(m_network.get(request(link)));
        QVERIFY(page.body.contains("Ce lien de paiement a expiré."));
        QVERIFY(!page.body.contains("<form"));
        QCOMPARE(decide(link, "pay").status, 410);
        // A decision on an expired link is refused before any notification goes out.
        QCOMPARE(m_server->captures().count(QStringLiteral("late")), 0);
    }

    // Sends PUT with a query and a header of its own, because the capture route takes any method
    // and should record all three.
    void capturesAnyMethodWithItsDetails()
    {
        const Response put = awaitReply(m_network.put(
            request(QStringLiteral("/hook-1?source=test"), {{"Content-Type", "text/plain"}, {"X-Trace", "abc"}}),
            QByteArray("bonjour")));
        QCOMPARE(put.status, 200);
        const Response listed = listing(QStringLiteral("hook-1"), QStringLiteral("sorting=newest"));
        const ordered_json row = listed.json().at("data").at(0);
        QCOMPARE(fromJsonText(row.at("method")), QStringLiteral("PUT"));
        QCOMPARE(fromJsonText(row.at("content")), QStringLiteral("bonjour"));
        // The header is sent as "X-Trace" but listed in lower case, with a list of values under
        // each name.
        QCOMPARE(fromJsonText(row.at("headers").at("x-trace").at(0)), QStringLiteral("abc"));
        QCOMPARE(fromJsonText(row.at("query").at("source")), QStringLiteral("test"));
        QVERIFY(!fromJsonText(row.at("uuid")).isEmpty());
        // Local time without zone, date and time separated by a blank.
        const QDateTime created
            = QDateTime::fromString(fromJsonText(row.at("created_at")), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        QVERIFY(created.isValid());
        // The clock is not fixed in this test, so the time is compared with the real one, with a
        // minute to spare.
        QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTime())) < 60);
        // Another token sees nothing of it.
        QCOMPARE(listing(QStringLiteral("hook-2"), QString()).json().at("total").get<int>(), 0);
    }

    void capturesInTheSameInstantStayOrdered()
    {
        // A refusal then a payment posted within one millisecond must still be read back in that order.
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0, 999)));
        for (const char *status : {"FAILED", "SUCCESS"}) {
            const QByteArray body = QByteArray::fromStdString(ordered_json {{"paymentStatus", status}}.dump());
            QCOMPARE(
                awaitReply(m_network.post(
                               request(QStringLiteral("/same-instant"), {{"Content-Type", "application/json"}}), body))
                    .status,
                200);
        }
        const ordered_json rows
            = listing(QStringLiteral("same-instant"), QStringLiteral("sorting=newest")).json().at("data");
        // Both requests arrive at the same fixed instant, yet the second capture is stamped one
        // millisecond later. Sorted newest first, it comes out on top.
        QCOMPARE(fromJsonText(rows.at(0).at("created_at")), QStringLiteral("2026-12-15 10:00:01.000"));
        QCOMPARE(fromJsonText(rows.at(1).at("created_at")), QStringLiteral("2026-12-15 10:00:00.999"));
        QVERIFY(fromJsonText(rows.at(0).at("content")).contains(QStringLiteral("SUCCESS")));
    }

    // Pages hold 50 rows, newest first. With 160 captures, page 1 shows 160 to 111, page 2 shows
    // 110 to 61 and page 3 shows 60 to 11, so its first number is 60 and ten rows remain. Exactly
    // 50 captures make page 1 the last page, and page 2 is empty but not an error. firstNumber is
    // not read for an empty page.
    void listsPageByPage_data()
    {
        QTest::addColumn<int>("captured");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("lastPage");
        QTest::addColumn<int>("firstNumber"); // number of the first row of the page, newest first
        QTest::addRow("49 fit on one page") << 49 << 1 << 49 << true << 49;
        QTest::addRow("50 fill the first page") << 50 << 1 << 50 << true << 50;
        QTest::addRow("page 2 of 50 is empty") << 50 << 2 << 0 << true << 0;
        QTest::addRow("51 spill onto page 2") << 51 << 1 << 50 << false << 51;
        QTest::addRow("page 2 of 51") << 51 << 2 << 1 << true << 1;
        QTest::addRow("page 3 of 160") << 160 << 3 << 50 << false << 60;
    }

    void listsPageByPage()
    {
        QFETCH(int, captured);
        QFETCH(int, page);
        QFETCH(int, rows);
        QFETCH(bool, lastPage);
        QFETCH(int, firstNumber);

        // The captures go straight into the store, without a request each. The number in the
        // content tells later which capture a row shows.
        for (int i = 1; i <= captured; ++i) {
            const QByteArray content
                = QByteArray::fromStdString(ordered_json {{"clientName", "Chez Lova"}, {"number", i}}.dump());
            m_server->captures().capture(
                QStringLiteral("pages"), QStringLiteral("POST"), m_base + QStringLiteral("/pages"), {}, {}, content);
        }
        // arg() replaces the lowest-numbered marker, which is %1, so "%3A" and "%22", which look
        // like markers too, stay as they are.
        const Response listed = listing(QStringLiteral("pages"),
            QStringLiteral("sorting=newest&page=%1&per_page=50&query=content%3A%22Chez+Lova%22").arg(page));
        QCOMPARE(listed.status, 200);
        const ordered_json answer = listed.json();
        QCOMPARE(int(answer.at("data").size()), rows);
        QCOMPARE(answer.at("is_last_page").get<bool>(), lastPage);
        QCOMPARE(answer.at("current_page").get<int>(), page);
        QCOMPARE(answer.at("total").get<int>(), captured);
        // An empty page has no first row, and at(0) would throw.
        if (rows > 0) {
            const auto number = [&](size_t index) {
                return ordered_json::parse(answer.at("data").at(index).at("content").get<std::string>())
                    .at("number")
                    .get<int>();
            };
            QCOMPARE(number(0), firstNumber);
            // The last row shows that the page has no gap or overlap: on page 3 of 160 it is 60 -
            // 50 + 1 = 11.
            QCOMPARE(number(rows - 1), firstNumber - rows + 1);
        }
    }

    // The queries are written already encoded. The first two rows differ in how the blank is sent,
    // "+" or "%20", and must find the same captures.
    void searchesCapturedContent_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("numbers"); // oldest first
        QTest::addRow("quoted name with blank") << "content%3A%22Chez+Lova%22" << QList<int> {1, 3};
        QTest::addRow("percent-encoded blank") << "content:%22Chez%20Lova%22" << QList<int> {1, 3};
        // Both terms must match: captures 1 and 3 carry the name, 2 and 3 carry PAY-7, so 3 alone
        // remains.
        QTest::addRow("two terms") << "content%3A%22Chez+Lova%22+AND+content%3APAY-7" << QList<int> {3};
        QTest::addRow("other merchant") << "content%3A%22Autre%22" << QList<int> {2};
        QTest::addRow("no query") << "" << QList<int> {1, 2, 3};
        QTest::addRow("nothing matches") << "content%3A%22Inconnu%22" << QList<int> {};
    }

    void searchesCapturedContent()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, numbers);
        const QList<QByteArray> bodies {R"({"clientName":"Chez Lova","n":1,"reference":"PAY-5"})",
            R"({"clientName":"Autre","n":2,"reference":"PAY-7"})",
            R"({"clientName":"Chez Lova","n":3,"reference":"PAY-7"})"};
        for (const QByteArray &body : bodies) {
            const Response captured = awaitReply(
                m_network.post(request(QStringLiteral("/search"), {{"Content-Type", "application/json"}}), body));
            QCOMPARE(captured.status, 200);
        }
        // Oldest first, so that the numbers come back in the order of the bodies above and the
        // lists can be compared directly.
        const Response listed = listing(QStringLiteral("search"), QStringLiteral("sorting=oldest&query=") + query);
        QCOMPARE(listed.status, 200);
        QList<int> found;
        // Held in a variable because the loop below keeps a reference into it; looping over
        // listed.json().at("data") directly would refer to a destroyed temporary.
        const ordered_json answer = listed.json();
        for (const ordered_json &row : answer.at("data"))
            found.append(ordered_json::parse(row.at("content").get<std::string>()).at("n").get<int>());
        QCOMPARE(found, numbers);
    }

    void refusesBadListings_data()
    {
        QTest::addColumn<QByteArray>("apiKey");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addRow("no key") << QByteArray() << "sorting=newest" << 401;
        // The key of the payment-link API, which must not open the listings.
        QTest::addRow("wrong key") << QByteArray("link-key") << "sorting=newest" << 403;
        QTest::addRow("unknown sorting") << kCaptureKey << "sorting=random" << 400;
        QTest::addRow("page zero") << kCaptureKey << "page=0" << 400;
        QTest::addRow("page not a number") << kCaptureKey << "page=two" << 400;
        QTest::addRow("pages too large") << kCaptureKey << "per_page=500" << 400;
        // The accepted case, which shows that the refusals above come from the value changed and
        // not from the listing as such.
        QTest::addRow("right key") << kCaptureKey << "sorting=newest&page=1&per_page=50" << 200;
    }

    void refusesBadListings()
    {
        QFETCH(QByteArray, apiKey);
        QFETCH(QString, query);
        QFETCH(int, status);
        // One stored capture gives the accepted row something to return.
        m_server->captures().capture(QStringLiteral("guarded"), QStringLiteral("POST"), QString(), {}, {}, "{}");
        const Response listed = listing(QStringLiteral("guarded"), query, apiKey);
        QCOMPARE(listed.status, status);
        const ordered_json answer = listed.json();
        if (status == 200)
            QCOMPARE(answer.at("data").size(), 1u);
        else
            QVERIFY(answer.at("error").at("message").is_string());
    }

    // One row per way the endpoint can misbehave, with the exact status and body a client will
    // see. Some are broken at the HTTP level, others are valid JSON of the wrong shape.
    void failureModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // "{base}" stands for the sandbox address
        QTest::addRow("fail422") << "fail422" << 422
                                 << QByteArray(
                                        R"({"success":false,"error":{"code":422,"message":"Plafond dépassé."}})");
        QTest::addRow("fail500") << "fail500" << 500 << QByteArray();
        QTest::addRow("empty") << "empty" << 200 << QByteArray();
        QTest::addRow("noData") << "noData" << 200
                                << QByteArray(R"({"success":true,"message":"Lien de paiement créé."})");
        QTest::addRow("nullData") << "nullData" << 200 << QByteArray(R"({"success":true,"data":null})");
        // The link carries the address of the running server, whose port changes with each run, so
        // a marker stands in its place.
        QTest::addRow("incomplete") << "incomplete" << 200
                                    << QByteArray(R"({"success":true,"data":{"paymentLink":"{base}/pay/"}})");
        QTest::addRow("wrongTypes") << "wrongTypes" << 200
                                    << QByteArray(
                                           R"({"success":true,"data":{"paymentLink":42,"notificationToken":true}})");
        QTest::addRow("badError") << "badError" << 422 << QByteArray(R"({"success":false,"error":"Demande refusée."})");
        QTest::addRow("notJson") << "notJson" << 200 << QByteArray("<html>Maintenance</html>");
        QTest::addRow("notObject") << "notObject" << 200 << QByteArray(R"(["paymentLink","notificationToken"])");
        QTest::addRow("notUtf8") << "notUtf8" << 200 << QByteArray("{\"data\": \"\xff\xfe\xfd\"}");
        // Status 0 marks the row without a usable answer; the test then checks the network error
        // instead.
        QTest::addRow("drop") << "drop" << 0 << QByteArray(); // the connection breaks mid-answer
    }

    void failureModes()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        // The message is the text the "fail422" row expects in its body, and one time limits the
        // mode to the next request.
        const Response switched
            = control({{"mode", mode.toStdString()}, {"message", "Plafond dépassé."}, {"times", 1}});
        QCOMPARE(switched.status, 200);
        const QByteArray request = QByteArray::fromStdString(linkRequest(m_base + QStringLiteral("/cap")).dump());
        // A connection of its own: a client retries a request whose kept-alive connection was closed.
        QNetworkAccessManager freshClient;
        QNetworkRequest post = this->request(QStringLiteral("/dashboard/api/payment-links"),
            {{"Content-Type", "application/json; charset=utf-8"}, {"Token", kLinkKey}});
        const Response failed = awaitReply(freshClient.post(post, request));
        QVERIFY(failed.finished);
        if (status == 0) {
            // The client must report a cut connection and not a short but successful answer.
            QCOMPARE(failed.error, QNetworkReply::RemoteHostClosedError);
        } else {
            QCOMPARE(failed.status, status);
            // Compared byte for byte, as the flaws of these bodies are what a client has to cope
            // with.
            QCOMPARE(failed.body, QByteArray(body).replace("{base}", m_base.toUtf8()));
        }

        // "times": 1 returns to normal after one request.
        const Response next = awaitReply(postLink(request));
        QCOMPARE(next.status, 200);
        QVERIFY(next.json().at("data").at("paymentLink").is_string());
    }

    // Checks with a decoder that the body really is broken UTF-8, beyond matching the bytes listed
    // in failureModes_data().
    void notUtf8BodyIsInvalidUtf8()
    {
        QVERIFY(control({{"mode", "notUtf8"}}).status == 200);
        const Response failed = awaitReply(postLink(QByteArray::fromStdString(linkRequest(m_base).dump())));
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoder does its work when its result is turned into a QString, so this variable is
        // needed although its text is not used.
        const QString decoded = decoder(failed.body);
        Q_UNUSED(decoded)
        QVERIFY(decoder.hasError());
    }

    void hangHoldsRequestsUntilTheModeChanges_data()
    {
        QTest::addColumn<bool>("listingTarget");
        QTest::addRow("payment link") << false;
        QTest::addRow("listing") << true;
    }

    // Runs the same story for both endpoints: two requests are held, one client leaves, the mode
    // changes, and the other client gets its answer.
    void hangHoldsRequestsUntilTheModeChanges()
    {
        QFETCH(bool, listingTarget);
        const char *modeKey = listingTarget ? "captureMode" : "mode";
        QCOMPARE(control({{modeKey, "hang"}}).status, 200);

        // The listing asks for a token that has no captures; it still answers with a "data" key,
        // so the final check fits both targets.
        const auto send = [&]() -> QNetworkReply * {
            if (listingTarget) {
                return m_network.get(
                    request(QStringLiteral("/token/held/requests?sorting=newest"), {{"Api-Key", kCaptureKey}}));
            }
            return postLink(QByteArray::fromStdString(linkRequest(m_base + QStringLiteral("/held")).dump()));
        };
        std::unique_ptr<QNetworkReply> kept(send());
        std::unique_ptr<QNetworkReply> abandoned(send());
        // The requests arrive only as the event loop runs, so the count is polled until both are
        // there.
        QTRY_COMPARE(m_server->heldRequestCount(), 2);
        // Gives an answer time to arrive, so that the check below means the request is held and
        // not just slow.
        QTest::qWait(200);
        QVERIFY(!kept->isFinished());

        // The client that gives up leaves; answering its held request later must not touch its socket.
        abandoned->abort();
        abandoned.reset();
        // An aborted client stops counting as soon as the server notices its closed socket, before
        // the list entry itself is removed.
        QTRY_COMPARE(m_server->heldRequestCount(), 1);

        // The control endpoint keeps answering during a hang; otherwise the mode could not be
        // left.
        QCOMPARE(control({{modeKey, "normal"}}).status, 200);
        // awaitReply() deletes the reply, so ownership has to be given up here to avoid a double
        // delete.
        const Response answered = awaitReply(kept.release());
        QCOMPARE(answered.status, 200);
        QVERIFY(answered.json().contains("data"));
        QCOMPARE(m_server->heldRequestCount(), 0);
    }

    // Each round leaves another dead request behind, and the server must go on accepting new ones.
    void serverSurvivesClientsLeavingDuringHang()
    {
        QCOMPARE(control({{"mode", "hang"}}).status, 200);
        for (int i = 0; i < 3; ++i) {
            // An empty object is enough, since the request is held and not judged while the mode
            // is "hang".
            std::unique_ptr<QNetworkReply> reply(postLink("{}"));
            QTRY_COMPARE(m_server->heldRequestCount(), 1);
            reply->abort();
            QTRY_COMPARE(m_server->heldRequestCount(), 0);
        }
        m_server.reset(); // destroying the server with dead held requests is harmless too
        // A new server listens on a new port, so m_base has to be set again before the next
        // request.
        init();
        QCOMPARE(awaitReply(postLink(QByteArray::fromStdString(linkRequest(m_base).dump()))).status, 200);
    }

    void controlRefusals_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("status");
        QTest::addRow("no token") << QByteArray() << QByteArray(R"({"mode":"fail500"})") << 401;
        // The capture key is valid elsewhere in the sandbox but does not give control over it.
        QTest::addRow("capture key") << kCaptureKey << QByteArray(R"({"mode":"fail500"})") << 403;
        QTest::addRow("unknown mode") << kLinkKey << QByteArray(R"({"mode":"explode"})") << 400;
        // The valid mode comes with an invalid capture mode: the command must be refused as a
        // whole, with nothing applied.
        QTest::addRow("unknown capture mode with a valid mode")
            << kLinkKey << QByteArray(R"({"mode":"fail500","captureMode":"x"})") << 400;
        QTest::addRow("negative times") << kLinkKey << QByteArray(R"({"mode":"fail500","times":-1})") << 400;
        QTest::addRow("not JSON") << kLinkKey << QByteArray("mode=fail500") << 400;
    }

    void controlRefusals()
    {
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, command);
        QFETCH(int, status);
        QList<QPair<QByteArray, QByteArray>> headers {{"Content-Type", "application/json"}};
        if (!token.isEmpty())
            headers.append({"Token", token});
        const Response refused = awaitReply(m_network.post(request(QStringLiteral("/__control"), headers), command));
        QCOMPARE(refused.status, status);
        // Both modes are compared after each refusal, which would reveal a command that was
        // applied in part.
        QCOMPARE(m_server->paymentLinks().mode(), QStringLiteral("normal"));
        QCOMPARE(m_server->captures().mode(), QStringLiteral("normal"));
    }

    // In the rows marked false the port and base URL are not compared. The rows that leave out a
    // key or the base URL need the matching PAPI_SANDBOX variables to be unset, because parse()
    // falls back on them.
    void parsesOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("baseUrl");
        // Port 0 is a legal value, meaning any free port, and must not be confused with a port
        // left out, which gives 8090.
        QTest::addRow("all given") << QStringList {"--port", "0", "--api-key", "a", "--capture-api-key", "b",
            "--base-url", "https://pay.example"}
                                   << true << 0 << "https://pay.example";
        QTest::addRow("inline values") << QStringList {"--port=9000", "--api-key=a", "--capture-api-key=b"} << true
                                       << 9000 << "";
        QTest::addRow("no API key") << QStringList {"--capture-api-key", "b"} << false << 0 << "";
        QTest::addRow("no capture key") << QStringList {"--api-key", "a"} << false << 0 << "";
        QTest::addRow("port out of range")
            << QStringList {"--port", "70000", "--api-key", "a", "--capture-api-key", "b"} << false << 0 << "";
        QTest::addRow("base URL without scheme")
            << QStringList {"--api-key", "a", "--capture-api-key", "b", "--base-url", "pay.example"} << false << 0
            << "";
        QTest::addRow("unknown mode") << QStringList {"--api-key", "a", "--capture-api-key", "b", "--mode", "slow"}
                                      << false << 0 << "";
        // The last option has nothing after it, which must be reported and not read past the end
        // of the list.
        QTest::addRow("value missing") << QStringList {"--api-key", "a", "--capture-api-key"} << false << 0 << "";
    }

    void parsesOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QFETCH(int, port);
        QFETCH(QString, baseUrl);
        // parse() starts at index 1, so without a program name in front the first option would be
        // skipped.
        arguments.prepend(QStringLiteral("papi-sandbox"));
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SandboxOptions::parse(arguments));
            return;
        }
        const SandboxOptions options = SandboxOptions::parse(arguments);
        QCOMPARE(int(options.port), port);
        QCOMPARE(options.apiKey, QStringLiteral("a"));
        QCOMPARE(options.captureApiKey, QStringLiteral("b"));
        QCOMPARE(options.baseUrl, baseUrl);
    }
};

// Starts without a GUI application object, so no display is needed; the event loop that the
// network code relies on is still there.
QTEST_GUILESS_MAIN(TestPapiSandbox)
#include "tst_papi_sandbox.moc"
