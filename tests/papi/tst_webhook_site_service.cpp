/*
 * Runs the capture-listing client against a scripted local HTTP server and checks both directions:
 * the request that goes out (path, query, headers) and the records, or the error text, made from
 * the answer. Small helpers build listing rows whose content is JSON text inside JSON. Most tests
 * pass the server's base URL plus a path to the service and take the outcome through TestAwait,
 * then read the requests the server recorded. URL shapes and redirect targets are checked as plain
 * function calls, without a server. Table-driven slots come in pairs: Qt Test calls the `_data`
 * slot first, then the slot once for each row.
 */
#include "common/errors.h"
#include "papi/http_exchange.h"
#include "papi/webhook_site_service.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QTcpServer>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

// One captured request as the listing shows it.
Json captured(const QString &uuid, const Json &content, const QString &createdAt = {})
{
    // `content` is a string holding serialized JSON, not a nested object, so a reader has to parse
    // twice: the listing, then the content of the row.
    Json row = {{"uuid", uuid.toStdString()}, {"content", content.dump()}};
    // An empty date leaves the key out instead of storing an empty string; the "undated" row of
    // the ordering test depends on that.
    if (!createdAt.isEmpty())
        row["created_at"] = createdAt.toStdString();
    return row;
}

Json notification(const QString &client, const QString &reference)
{
    return {{"clientName", client.toStdString()}, {"merchantPaymentReference", reference.toStdString()},
        {"paymentStatus", "SUCCESS"}};
}

// Json turns a brace list of pairs that start with a string into an object, so this gives {"data":
// rows}, the envelope that the failure rows further down break on purpose.
ScriptedHttpServer::Reply listing(const Json &rows)
{
    return {200, QByteArray::fromStdString(Json {{"data", rows}}.dump())};
}

// A page of `count` captured notifications of the merchant "Chez Lova".
Json page(int pageNumber, int count)
{
    // The explicit array matters when `count` is 0: a default Json is null and would be sent as
    // "data": null instead of an empty list.
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        // The id holds page and row, "p2-0" for the first row of page 2, so rows of different
        // pages stay distinct. It serves both as uuid and as payment reference.
        const QString id = QStringLiteral("p%1-%2").arg(pageNumber).arg(i);
        rows.push_back(captured(id, notification(QStringLiteral("Chez Lova"), id)));
    }
    return rows;
}

} // namespace

// The slots share no state: each test builds its own server and service, so a single slot or row
// can be run alone.
class TestWebhookSiteService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listingUrlShapes_data()
    {
        QTest::addColumn<QString>("retrievalUrl");
        QTest::addColumn<QString>("expected"); // empty: invalid
        // The spaces around the URL are dropped and the port survives. The single path segment
        // becomes the token: /abc-123 turns into /token/abc-123/requests.
        QTest::addRow("capture URL") << " https://capture.example:8443/abc-123 "
                                     << "https://capture.example:8443/token/abc-123/requests?a=1";
        QTest::addRow("capture URL with a trailing slash") << "https://capture.example/abc-123/"
                                                           << "https://capture.example/token/abc-123/requests?a=1";
        // A URL that already has the listing shape keeps its path, but its own query is replaced,
        // not merged: old=1 is gone from the expected text.
        QTest::addRow("listing URL") << "https://proxy.example/token/abc-123/requests?old=1"
                                     << "https://proxy.example/token/abc-123/requests?a=1";
        // More than one segment may stand between "token" and "requests"; they are kept as they
        // are.
        QTest::addRow("longer listing URL") << "https://proxy.example/token/x/y/requests"
                                            << "https://proxy.example/token/x/y/requests?a=1";
        // Starting with "token" is not enough: without the closing "requests" this is neither a
        // capture URL of one segment nor a listing URL.
        QTest::addRow("two segments") << "https://capture.example/token/abc"
                                      << "";
        QTest::addRow("no segment") << "https://capture.example/"
                                    << "";
        QTest::addRow("three segments of another shape") << "https://capture.example/a/b/c"
                                                         << "";
        // The bracket opens an IPv6 host that is never closed, so QUrl cannot parse the text at
        // all.
        QTest::addRow("not a URI") << "http://[bad"
                                   << "";
    }
    void listingUrlShapes()
    {
        QFETCH(QString, retrievalUrl);
        QFETCH(QString, expected);
        const WebhookSiteService::QueryParameters query {{QStringLiteral("a"), QStringLiteral("1")}};
        if (expected.isEmpty()) {
            // QFAIL leaves the function after recording the failure, so it is reached only if
            // nothing was raised. An exception that is not a StateError is not caught here and
            // fails the test as well.
            try {
                WebhookSiteService::requestsUri(retrievalUrl, query);
                QFAIL("an invalid URL was accepted");
            } catch (const StateError &error) {
                // message() is the bare text. Read through TestAwait::failure, as in the tests
                // below, the same refusal starts with "Bad state: ".
                QCOMPARE(error.message(), QStringLiteral("URL Captahook invalide."));
            }
        } else {
            QCOMPARE(WebhookSiteService::requestsUri(retrievalUrl, query).toString(QUrl::FullyEncoded), expected);
        }
    }

    // A page holds up to 50 rows. Fewer than 50 means the listing is exhausted; exactly 50 leaves
    // that open, so one more page is asked, even if it turns out empty.
    void pagesUntilAShortPage_data()
    {
        QTest::addColumn<QList<int>>("pageSizes");
        QTest::addColumn<int>("expectedRequests");
        QTest::addRow("49 rows stop") << QList<int> {49} << 1;
        QTest::addRow("50 rows ask page 2") << QList<int> {50, 3} << 2;
        QTest::addRow("an empty page 2 stops") << QList<int> {50, 0} << 2;
        // The server could fill a fourth page, but the service stops after three: 3 requests and
        // 150 records.
        QTest::addRow("three full pages stop") << QList<int> {50, 50, 50, 50} << 3;
    }
    void pagesUntilAShortPage()
    {
        QFETCH(QList<int>, pageSizes);
        QFETCH(int, expectedRequests);
        // Pages count from 1 and the list from 0, hence number - 1. value() gives 0 for a page
        // past the end of the list, so an unexpected extra request gets an empty page instead of
        // an out-of-range access and shows up in the request count.
        ScriptedHttpServer capture([&](const ScriptedHttpServer::Request &request) {
            const int number = request.query().queryItemValue(QStringLiteral("page")).toInt();
            return listing(page(number, pageSizes.value(number - 1)));
        });
        // The client name and the key are padded on purpose: the header and query checks below
        // expect both trimmed.
        const QList<WebhookSitePayloadRecord> records = TestAwait::value(WebhookSiteService().listRecentJsonPayloads(
            QStringLiteral(" Chez Lova "), QStringLiteral(" capture-key "), capture.baseUrl() + "/abc"));

        QCOMPARE(capture.requests().size(), expectedRequests);
        // Adds up the pages that should have been asked for, not the whole script: for three full
        // pages 50 + 50 + 50 = 150, although the row offers 200.
        int expectedRecords = 0;
        for (int i = 0; i < expectedRequests; ++i)
            expectedRecords += pageSizes.value(i);
        QCOMPARE(records.size(), expectedRecords);
        for (int i = 0; i < expectedRequests; ++i) {
            const ScriptedHttpServer::Request &request = capture.requests().at(i);
            QCOMPARE(request.path(), QStringLiteral("/token/abc/requests"));
            QCOMPARE(request.headers.value("api-key"), QByteArray("capture-key"));
            QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
            const QUrlQuery query = request.query();
            // The items are compared as a list, so the order of the parameters is fixed too. They
            // are decoded first because the space and the quotes around the client name do not
            // travel as they are in a URL.
            QCOMPARE(query.queryItems(QUrl::FullyDecoded),
                (QList<QPair<QString, QString>> {{"sorting", "newest"}, {"page", QString::number(i + 1)},
                    {"per_page", "50"}, {"query", "content:\"Chez Lova\""}}));
        }
    }

    void keepsOnlyThisMerchantsJsonNotificationsOldestFirst()
    {
        // Eleven rows, of which four survive. The client name is compared after trimming but with
        // its case; the content has to be a JSON object, the uuid must not be blank and the row
        // itself must be an object. Rows that miss one of these are skipped without an error,
        // unlike the wrongly typed fields of listingFailures, which fail the whole listing.
        const Json rows = Json::array({
            captured("newest", notification(" Chez Lova ", "PAY-3"), "2026-12-15 10:00:03"),
            captured("other case", notification("chez lova", "PAY-x"), "2026-12-15 10:00:02"),
            captured("other merchant", notification("Ailleurs", "PAY-y"), "2026-12-15 10:00:02"),
            Json {{"uuid", "not json"}, {"content", "PAY-z is not json"}},
            Json {{"uuid", "a list"}, {"content", "[1,2]"}},
            Json {{"uuid", "no content"}},
            captured("  ", notification("Chez Lova", "PAY-no-id")),
            captured("undated", notification("Chez Lova", "PAY-0")),
            captured("utc", notification("Chez Lova", "PAY-1"), "2026-12-15T06:00:01Z"),
            captured("local", notification("Chez Lova", "PAY-2"), "2026-12-15T09:00:02.500"),
            Json("a string row"),
        });
        ScriptedHttpServer capture([&](const ScriptedHttpServer::Request &) { return listing(rows); });
        const QList<WebhookSitePayloadRecord> records = TestAwait::value(WebhookSiteService().listRecentJsonPayloads(
            QStringLiteral("Chez Lova"), QString(), capture.baseUrl() + "/abc"));

        // The expected order depends on the time zone of the process, since a date without zone is
        // read as local time. More than three hours ahead of UTC, "local" would fall before "utc".
        QStringList order;
        for (const WebhookSitePayloadRecord &record : records)
            order.append(record.webhookRequestUuid);
        // 06:00:01Z is 09:00:01 in Antananarivo: before the local 09:00:02.500.
        QCOMPARE(order, (QStringList {"undated", "utc", "local", "newest"}));
        // A row without date is kept, with no reception time, and sorts before the dated ones.
        QVERIFY(!records.at(0).webhookReceivedAt);
        // The kind of time follows the text: a trailing Z gives UTC, no suffix gives local time.
        // Sorting therefore has to compare instants, not the clock digits.
        QCOMPARE(records.at(1).webhookReceivedAt->timeSpec(), Qt::UTC);
        QCOMPARE(records.at(2).webhookReceivedAt->timeSpec(), Qt::LocalTime);
        QCOMPARE(records.at(3).rawPayload.at("merchantPaymentReference").get<std::string>(), "PAY-3");
        // With an empty key the header is left out altogether, not sent empty.
        QVERIFY(!capture.requests().first().headers.contains("api-key"));
    }

    void listingFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::addRow("status 500") << 500 << QByteArray("{}")
                                    << "Bad state: Impossible de lire les notifications Captahook.";
        QTest::addRow("status 401") << 401 << QByteArray()
                                    << "Bad state: Impossible de lire les notifications Captahook.";
        // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot be its second byte. The rest of the
        // body is well-formed JSON, so the encoding alone is what gets refused.
        QTest::addRow("not UTF-8") << 200 << QByteArray("{\"data\":[\"\xc3\x28\"]}") << "The answer is not valid UTF-8";
        QTest::addRow("body is a list") << 200 << QByteArray("[]")
                                        << "Type error in the Captahook listing: the body is not an object";
        QTest::addRow("data is an object")
            << 200 << QByteArray("{\"data\":{}}") << "Type error in the Captahook listing: \"data\" is not a list";
        // The content names the merchant asked for, so the merchant filter cannot be what drops
        // the row before its uuid is looked at.
        QTest::addRow("uuid is a number")
            << 200 << QByteArray("{\"data\":[{\"uuid\":7,\"content\":\"{\\\"clientName\\\":\\\"Chez Lova\\\"}\"}]}")
            << "Type error in the Captahook listing: \"uuid\" is not a string";
        QTest::addRow("clientName is a number")
            << 200 << QByteArray("{\"data\":[{\"uuid\":\"u\",\"content\":\"{\\\"clientName\\\":5}\"}]}")
            << "Type error in the Captahook listing: \"clientName\" is not a string";
        QTest::addRow("content is a number") << 200 << QByteArray("{\"data\":[{\"uuid\":\"u\",\"content\":5}]}")
                                             << "Type error in the Captahook listing: \"content\" is not a string";
    }
    void listingFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ScriptedHttpServer capture([&](const ScriptedHttpServer::Request &) {
            return ScriptedHttpServer::Reply {status, body};
        });
        // The compared text carries the kind of error as well: "Bad state" for a refused status,
        // "Type error" for JSON of the wrong shape.
        QCOMPARE(TestAwait::failure(WebhookSiteService().listRecentJsonPayloads(
                     QStringLiteral("Chez Lova"), QStringLiteral("k"), capture.baseUrl() + "/abc")),
            expected);
    }

    void redirectsThatKeepTheRequestSafe_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("expected"); // empty: not followed
        QTest::addRow("http up to https")
            << "http://capture.example/token/a/requests" << QByteArray("https://capture.example/token/a/requests")
            << "https://capture.example/token/a/requests";
        // A Location without host is resolved against the URL that was asked, here keeping https
        // and capture.example.
        QTest::addRow("relative path") << "https://capture.example/token/a/requests?page=1"
                                       << QByteArray("/v2/token/a/requests?page=1")
                                       << "https://capture.example/v2/token/a/requests?page=1";
        QTest::addRow("https to another https host")
            << "https://capture.example/x" << QByteArray("https://eu.capture.example/x")
            << "https://eu.capture.example/x";
        // The one https row that is refused: following it would send the rest of the exchange
        // unencrypted. The opposite move, from http up to https, is accepted above.
        QTest::addRow("https down to http")
            << "https://capture.example/x" << QByteArray("http://capture.example/x") << QString();
        // "//other.example/x" names a host but no scheme, so it takes the scheme of the `from`
        // URL.
        QTest::addRow("scheme-relative from https keeps https")
            << "https://capture.example/x" << QByteArray("//other.example/x") << "https://other.example/x";
        QTest::addRow("not a web address")
            << "http://capture.example/x" << QByteArray("file:///etc/passwd") << QString();
        QTest::addRow("script") << "http://capture.example/x" << QByteArray("javascript:alert(1)") << QString();
        QTest::addRow("no location") << "http://capture.example/x" << QByteArray(" ") << QString();
    }

    void redirectsThatKeepTheRequestSafe()
    {
        QFETCH(QString, from);
        QFETCH(QByteArray, location);
        QFETCH(QString, expected);
        const std::optional<QUrl> target = safeRedirectTarget(QUrl(from), location);
        // No target and an empty text compare as equal here, which lets one column cover both
        // followed and refused redirects.
        QCOMPARE(target ? target->toString() : QString(), expected);
    }

    void aMovedCaptureServiceIsFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameHost");
        QTest::addRow("301 to another port") << 301 << true;
        QTest::addRow("308 to another port") << 308 << true;
        QTest::addRow("302 to another host name") << 302 << false;
    }

    void aMovedCaptureServiceIsFollowed()
    {
        QFETCH(int, status);
        QFETCH(bool, sameHost);
        // The uuid of the single row tells which page was asked. Getting PAY-1 back proves that
        // the query string survived the redirect.
        ScriptedHttpServer capture([](const ScriptedHttpServer::Request &request) {
            const QString reference = request.query().queryItemValue("page") == "1" ? "PAY-1" : "PAY-2";
            return listing(Json::array({captured(reference, notification(QStringLiteral("Chez Lova"), reference))}));
        });
        // Both names lead to the loopback interface, but they are different host texts. The port
        // changes in every row, so it is the host name alone that decides whether the key goes
        // along.
        const QByteArray host = sameHost ? "127.0.0.1" : "localhost";
        ScriptedHttpServer moved([&](const ScriptedHttpServer::Request &request) {
            // `target` holds path and query as received, so the redirect changes nothing but host
            // and port.
            ScriptedHttpServer::Reply reply {status, {}};
            reply.location = "http://" + host + ':' + QByteArray::number(capture.port()) + request.target.toUtf8();
            return reply;
        });
        const QList<WebhookSitePayloadRecord> records = TestAwait::value(WebhookSiteService().listRecentJsonPayloads(
            QStringLiteral("Chez Lova"), QStringLiteral("secret-key"), moved.baseUrl() + "/abc"));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().webhookRequestUuid, QStringLiteral("PAY-1"));
        QCOMPARE(capture.requests().first().path(), QStringLiteral("/token/abc/requests"));
        // The API key goes to the host it was typed for, never to another one.
        QCOMPARE(
            capture.requests().first().headers.value("api-key"), sameHost ? QByteArray("secret-key") : QByteArray());
    }

    void aRedirectLoopEndsAsAnUnreadableListing()
    {
        // Location repeats the path that was asked, without a host, so every redirect leads back
        // to this same server.
        ScriptedHttpServer loop;
        loop.setHandler([&](const ScriptedHttpServer::Request &request) {
            ScriptedHttpServer::Reply reply {302, {}};
            reply.location = request.target.toUtf8();
            return reply;
        });
        QCOMPARE(TestAwait::failure(WebhookSiteService().listRecentJsonPayloads(
                     QStringLiteral("Chez Lova"), QStringLiteral("k"), loop.baseUrl() + "/abc")),
            QStringLiteral("Bad state: Impossible de lire les notifications Captahook."));
        // The first request plus as many followed redirects as the limit allows; the next redirect
        // is not followed and ends in the same message as a bad status.
        QCOMPARE(loop.requests().size(), qsizetype(1 + kSafeRedirectLimit));
    }

    // A blank body with status 200 counts as an empty listing, not as broken JSON, and ends the
    // paging after one request.
    void emptyBodyListsNothing()
    {
        ScriptedHttpServer capture([](const ScriptedHttpServer::Request &) {
            return ScriptedHttpServer::Reply {200, " "};
        });
        QVERIFY(TestAwait::value(WebhookSiteService().listRecentJsonPayloads(
                                     QStringLiteral("Chez Lova"), QString(), capture.baseUrl() + "/abc"))
                    .isEmpty());
        QCOMPARE(capture.requests().size(), 1);
    }

    void refusesBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::addRow("blank client name") << "  "
                                           << "/abc"
                                           << "Bad state: Le clientName Papi est manquant.";
        QTest::addRow("URL of the wrong shape") << "Chez Lova"
                                                << "/a/b"
                                                << "Bad state: URL Captahook invalide.";
    }
    void refusesBeforeAnyRequest()
    {
        QFETCH(QString, clientName);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        ScriptedHttpServer capture;
        // The path is joined to a live server on purpose: a request sent too early would be
        // recorded and break the last check, not just fail to connect.
        QCOMPARE(TestAwait::failure(
                     WebhookSiteService().listRecentJsonPayloads(clientName, QString(), capture.baseUrl() + path)),
            expected);
        QVERIFY(capture.requests().isEmpty());
    }

    void connectionFailures()
    {
        // Port 0 lets the system pick a free port. Closing the listener before the call leaves a
        // port where nobody answers, so the connection is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString url = QStringLiteral("http://127.0.0.1:%1/abc").arg(closed.serverPort());
        closed.close();
        QCOMPARE(TestAwait::failure(WebhookSiteService().listRecentJsonPayloads("Chez Lova", {}, url)),
            QStringLiteral("Bad state: Connexion a Captahook impossible: Connection refused"));

        // The third member keeps the server from answering, so the 200 ms given to the constructor
        // run out. They are short to keep the test quick, and the message repeats them.
        ScriptedHttpServer hung([](const ScriptedHttpServer::Request &) {
            return ScriptedHttpServer::Reply {200, {}, true};
        });
        QCOMPARE(TestAwait::failure(WebhookSiteService(std::chrono::milliseconds(200))
                                        .findLatestJsonPayload("PAY-1", {}, hung.baseUrl() + "/abc")),
            QStringLiteral("Bad state: Connexion a Captahook impossible: no answer within 200 ms"));
    }

    void findsTheNewestNotificationNamingTheReference()
    {
        // The server sends these rows whatever the query says, so the service has to check each
        // payload itself. A mention inside a description does not count, nor does "PAY-1X", which
        // merely begins with the reference. " PAY-1 " matches after trimming, whoever the client
        // is, and being the newest match it wins over the PENDING one.
        const Json rows = Json::array({
            captured("mentions only", Json {{"description", "about PAY-1"}}),
            captured("payer side", Json {{"paymentReference", "PAY-1X"}, {"paymentStatus", "FAILED"}}),
            captured("match", Json {{"reference", " PAY-1 "}, {"paymentStatus", "SUCCESS"}, {"clientName", "Other"}}),
            captured("older match", Json {{"merchantPaymentReference", "PAY-1"}, {"paymentStatus", "PENDING"}}),
        });
        ScriptedHttpServer capture([&](const ScriptedHttpServer::Request &) { return listing(rows); });
        const std::optional<Json> found = TestAwait::value(
            WebhookSiteService().findLatestJsonPayload(QStringLiteral(" PAY-1 "), "k", capture.baseUrl() + "/abc"));
        QVERIFY(found);
        QCOMPARE(found->at("paymentStatus").get<std::string>(), "SUCCESS");
        // Unlike the merchant listing, the lookup asks for 20 rows and sends no page number. The
        // reference is searched in its trimmed form.
        QCOMPARE(capture.requests().first().query().queryItems(QUrl::FullyDecoded),
            (QList<QPair<QString, QString>> {
                {"sorting", "newest"}, {"per_page", "20"}, {"query", "content:\"PAY-1\""}}));

        // Rows come back for PAY-2 as well, but none of them names it: the outcome is an empty
        // optional, not an error.
        QVERIFY(!TestAwait::value(
            WebhookSiteService().findLatestJsonPayload(QStringLiteral("PAY-2"), "k", capture.baseUrl() + "/abc")));
    }

    // The first call is wrong in both arguments, so its message shows which check comes first; the
    // second repairs the URL and reaches the check of the reference.
    void lookupChecksTheUrlBeforeTheReference()
    {
        QCOMPARE(TestAwait::failure(WebhookSiteService().findLatestJsonPayload(" ", {}, "https://x.example/a/b")),
            QStringLiteral("Bad state: URL Captahook invalide."));
        QCOMPARE(TestAwait::failure(WebhookSiteService().findLatestJsonPayload(" ", {}, "https://x.example/abc")),
            QStringLiteral("Bad state: La reference de paiement Papi est manquante."));
    }
};

// No GUI is needed, but the asynchronous calls need the event loop of a QCoreApplication. The moc
// include has to stay because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWebhookSiteService)
#include "tst_webhook_site_service.moc"
