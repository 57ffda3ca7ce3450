// The local web server against a real socket on loopback: routing, HEAD, decoding, size limits,
// connection handling, the staff tokens and the revision polling.
#include "payments/cashier_dashboard_sync_service.h"
#include "server/cashier_access_token_service.h"
#include "server/local_http_server_service.h"
#include "server/service_access_token_service.h"
#include "services/service_dashboard_sync_service.h"
#include "support/catalogue_fixture.h"
#include "support/http_test_client.h"
#include "support/server_stack.h"
#include "support/test_database.h"

#include <QCoreApplication>
#include <QCoroAbstractSocket>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// The text of the failure the task ends with, or an empty text. (Waiting on a task that throws would
// never return.)
template <typename T> QCoro::Task<QString> failureOf(QCoro::Task<T> task)
{
    try {
        // co_await throws the task's failure again here. The result is dropped, so the helper
        // works whatever type the task returns.
        co_await task;
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    // An empty text means success. The callers compare with a full message, so a start that
    // wrongly succeeds fails their test.
    co_return QString();
}

} // namespace

// Each test and each data row gets its own database, demo data and running server. Requests go
// through a real socket, and the expected texts are compared in full, so a change of wording or
// spacing in an answer shows up here.
class TestLocalHttpServerService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ServerStack> m_stack;
    // The port the server was given in init(). A test that restarts the server must ask it for the
    // port again.
    quint16 m_port = 0;

    // The service object is temporary but the token is kept in the database, so repeated calls
    // give the same value until it is regenerated.
    QByteArray serviceToken() { return ServiceAccessTokenService(m_db->helper()).getOrCreateToken().toUtf8(); }
    QByteArray cashierToken() { return CashierAccessTokenService(m_db->helper()).getOrCreateToken().toUtf8(); }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->seedDemoData();
        // Port 0 lets the system pick a free port, so tests do not collide with another program.
        // The number is known once start() has finished.
        m_stack = std::make_unique<ServerStack>(m_db->helper(), quint16(0));
        const QString address = QCoro::waitFor(m_stack->server.start());
        m_port = m_stack->server.port();
        QVERIFY(m_port != 0);
        QCOMPARE(address, QStringLiteral("http://0.0.0.0:%1").arg(m_port));
    }

    void cleanup()
    {
        // The order matters: the server is stopped first, then the stack goes, then the database
        // whose helper the stack was given. A test may already have stopped the server, so stop()
        // is also called on one that is not running.
        QCoro::waitFor(m_stack->server.stop());
        m_stack.reset();
        m_db.reset();
    }

    void healthAnswersJsonAndHeadHasNoBody()
    {
        const RawHttpResponse get = httpGet(m_port, "/health");
        QCOMPARE(get.status, 200);
        QCOMPARE(get.header("content-type"), QByteArray("application/json"));
        QCOMPARE(get.body, QByteArray(R"({"status":"ok"})"));

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket.waitForConnected(2000));
        // Both requests go out in one write on one connection, so a body wrongly sent after the
        // HEAD answer would show up between the two status lines.
        socket.write("HEAD /health HTTP/1.1\r\nHost: x\r\n\r\nGET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray data;
        // Each try adds the bytes that have arrived since the last one. The closing brace can only
        // come from the GET body, so the wait does not end on a partial answer.
        QTRY_VERIFY((data += socket.readAll()).count("HTTP/1.1 200") == 2 && data.endsWith("}"));
        // The HEAD answer announces the body's length but carries no body: the GET answer follows at once.
        QVERIFY(data.startsWith("HTTP/1.1 200 OK\r\n"));
        // The search starts at 1 to skip the first status line, which sits at position 0.
        const qsizetype second = data.indexOf("HTTP/1.1 200", 1);
        // 15 is the length of {"status":"ok"}. Ending on the blank line proves that no byte of it
        // was sent.
        QVERIFY(data.first(second).endsWith("content-length: 15\r\n\r\n"));
        QVERIFY(data.sliced(second).endsWith(R"({"status":"ok"})"));
    }

    // Near misses of real routes. An id must match [0-9]+, so "12a" and an empty segment fit no
    // pattern. Those rows carry a wrong token and still expect 404, not 403: the route is settled
    // before the token is looked at.
    void unknownRoutes_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addRow("unknown path") << QByteArray("GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::addRow("trailing slash") << QByteArray("GET /health/ HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::addRow("extra segment") << QByteArray("GET /health/more HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::addRow("letters in an attempt id") << QByteArray(
            "POST /cashier/attempts/12a/confirm?token=x HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
        QTest::addRow("empty order id") << QByteArray("GET /service/orders//serve?token=x HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::addRow("DELETE of an unknown path") << QByteArray("DELETE /nothing HTTP/1.1\r\nHost: x\r\n\r\n");
    }

    void unknownRoutes()
    {
        QFETCH(QByteArray, request);
        const RawHttpResponse response = rawRequest(m_port, request);
        QCOMPARE(response.status, 404);
        QCOMPARE(response.body, QByteArray("Route not found"));
        QVERIFY(response.header("content-type").startsWith("text/plain"));
        // An unknown path has no methods to name, so the answer must not carry an Allow header.
        QCOMPARE(response.header("allow"), QByteArray());
    }

    // A known path asked with a method it does not answer: 405, naming the methods it does answer.
    void otherMethodsOfKnownPaths_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("allow");
        QTest::addRow("GET of the checkout")
            << QByteArray("GET /order/checkout?table=x HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("POST");
        QTest::addRow("HEAD of the notification address")
            << QByteArray("HEAD /order/payment/papi/notify HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("POST");
        QTest::addRow("GET of a cashier's decision")
            << QByteArray("GET /cashier/attempts/12/confirm?token=x HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("POST");
        // This address answers both methods, and the header is compared as text, so their order
        // counts. HEAD is not listed, because a GET here changes the order.
        QTest::addRow("PUT of the serve address")
            << QByteArray("PUT /service/orders/12/serve?token=x HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n")
            << QByteArray("POST, GET");
        QTest::addRow("POST of a page") << QByteArray("POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n")
                                        << QByteArray("GET, HEAD");
        QTest::addRow("DELETE of the menu")
            << QByteArray("DELETE /order?table=x HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("GET, HEAD");
    }

    void otherMethodsOfKnownPaths()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, allow);
        // The last argument says that a HEAD was sent, whose answer has no body to wait for.
        const RawHttpResponse response = rawRequest(m_port, request, request.startsWith("HEAD"));
        QCOMPARE(response.status, 405);
        QCOMPARE(response.header("allow"), allow);
        if (!request.startsWith("HEAD"))
            QCOMPARE(response.body, QByteArray("Method Not Allowed"));
        // Refused methods must leave no trace: a GET of the checkout does not create an attempt.
        QCOMPARE(fixture::count(m_db->connection(), QStringLiteral("payment_attempts")), 0);
    }

    // The limit is 64 KiB, 65536 bytes. The first row announces one byte more, so the header alone
    // is enough to refuse it. The second announces no length, so the excess can be noticed only by
    // counting what arrives.
    void oversizedBodiesAreRefusedBeforeTheyAreRead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addRow("declared length") << QByteArray(
            "POST /order/checkout?table=mesa-uno-qrzz HTTP/1.1\r\nHost: x\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 65537\r\n\r\n");
        QTest::addRow("chunks") << QByteArray("POST /order/payment/papi/notify HTTP/1.1\r\nHost: x\r\n"
                                              "Transfer-Encoding: chunked\r\n\r\n");
    }

    void oversizedBodiesAreRefusedBeforeTheyAreRead()
    {
        QFETCH(QByteArray, head);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket.waitForConnected(2000));
        socket.write(head);
        if (head.contains("chunked")) {
            // Two chunks of 40 KiB: the second one takes the body past the limit.
            const QByteArray chunk(40 * 1024, 'a');
            // The size is written in hexadecimal, as chunked coding requires: 40960 becomes a000.
            // One chunk fits under 65536 and two make 81920. The closing empty chunk is not sent,
            // so the refusal cannot depend on a complete body.
            for (int i = 0; i < 2; ++i)
                socket.write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        } else {
            socket.write(QByteArray(1024, 'a')); // the start of a body that never ends
        }
        QByteArray data;
        QTRY_VERIFY((data += socket.readAll()).contains("\r\n\r\nPayload Too Large"));
        QVERIFY(data.startsWith("HTTP/1.1 413 "));
        // The rest of the body is still unread and could be mistaken for a new request, so the
        // connection has to end after this answer.
        QVERIFY(data.contains("connection: close"));
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        // Everyone else is still served.
        QCOMPARE(httpGet(m_port, "/health").status, 200);
    }

    void aBodyOfExactlyTheLimitIsAccepted()
    {
        // 64 * 1024 is 65536, the length written out in the header below. Together with the row of
        // 65537 this fixes the limit to the byte.
        const QByteArray body(64 * 1024, 'x');
        const RawHttpResponse response = rawRequest(
            m_port, "POST /order/payment/papi/notify HTTP/1.1\r\nHost: x\r\nContent-Length: 65536\r\n\r\n" + body);
        QCOMPARE(response.status, 400); // read and refused as JSON, not as too large
        QVERIFY(response.header("content-type") == "application/json");
    }

    void aRequestLineThatIsNotHttpClosesOnlyThatConnection()
    {
        const RawHttpResponse response = rawRequest(m_port, "HELLO\r\n\r\n");
        QCOMPARE(response.status, 400);
        // After an unreadable request line there is no telling where the next request would start,
        // so keeping the connection would serve no purpose.
        QVERIFY(response.closed);
        QCOMPARE(httpGet(m_port, "/health").status, 200);
    }

    void pipelinedAnswersComeBackInRequestOrder()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket.waitForConnected(2000));
        const QByteArray token = cashierToken();
        // One write carries three requests with different outcomes: a poll with a token, an
        // unknown path and the health check. Their statuses and bodies tell the answers apart, so
        // a swap would be noticed.
        socket.write("GET /cashier/updates?token=" + token
            + "&since=5 HTTP/1.1\r\nHost: x\r\n\r\n"
              "GET /nope HTTP/1.1\r\nHost: x\r\n\r\n"
              "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QByteArray data;
        // The comma expression first adds what has arrived and then parses everything again, since
        // an answer may come in pieces. The outer parentheses keep the macro from taking the comma
        // as an argument separator.
        QTRY_COMPARE_WITH_TIMEOUT(((data += socket.readAll()), parseResponses(data).size()), 3, 5000);
        const QList<RawHttpResponse> answers = parseResponses(data);
        QCOMPARE(answers.at(0).status, 200);
        QCOMPARE(answers.at(1).status, 404);
        QCOMPARE(answers.at(2).body, QByteArray(R"({"status":"ok"})"));
        // The third request asks for the close, so the connection may end only after the two
        // earlier answers have gone out as well.
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }

    void aClientThatStopsReadingDoesNotHoldUpOthers()
    {
        // 400 menu pages pipelined (about 12 MB), far more than the socket buffers hold, from a client that
        // does not read: everyone else is still served, at once, and the server survives the client.
        auto *greedy = new QTcpSocket(this);
        // With a read buffer of one byte Qt stops taking data from the system, so the server's
        // answers pile up on the way to this client.
        greedy->setReadBufferSize(1);
        greedy->connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(greedy->waitForConnected(2000));
        QByteArray burst;
        for (int i = 0; i < 400; ++i)
            burst += "GET /order?table=mesa-uno-qrzz&n=" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        greedy->write(burst);
        // The whole burst has left this client's buffer; the short wait that follows lets the
        // server work until its answers no longer drain.
        QTRY_VERIFY(greedy->bytesToWrite() == 0);
        QTest::qWait(300);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(httpGet(m_port, "/order?table=mesa-uno-qrzz").status, 200);
        QVERIFY2(timer.elapsed() < 3000, "the others were held up");
        // abort() drops the connection at once, while the server still has answers meant for it.
        // The request after this shows that it copes with that.
        greedy->abort();
        delete greedy;
        QCOMPARE(httpGet(m_port, "/health").status, 200);
    }

    // A since of "=" is completed in the test with the revision plus the offset, an empty one
    // leaves the parameter out, and other texts are sent as they stand. With revision 8, "one
    // behind" sends since=7 and expects changed to be true.
    void updatesCompareSinceWithTheRevision_data()
    {
        QTest::addColumn<QByteArray>("since");
        QTest::addColumn<qint64>("offset"); // the since value relative to the revision
        QTest::addColumn<bool>("changed");
        QTest::addRow("absent") << QByteArray() << qint64(0) << true;
        QTest::addRow("equal") << QByteArray("=") << qint64(0) << false;
        QTest::addRow("one behind") << QByteArray("=") << qint64(-1) << true;
        // With revision 8 this sends since=11 and expects no change: the answer is true for a
        // smaller number, not for a merely different one.
        QTest::addRow("ahead after a restart") << QByteArray("=") << qint64(3) << false;
        QTest::addRow("not a number") << QByteArray("=abc") << qint64(0) << true;
        // A number that does not fit counts like an absent one, so the page reloads instead of
        // getting an error.
        QTest::addRow("too long for an integer") << QByteArray("=99999999999999999999999") << qint64(0) << true;
    }

    void updatesCompareSinceWithTheRevision()
    {
        QFETCH(QByteArray, since);
        QFETCH(qint64, offset);
        QFETCH(bool, changed);
        // Both revisions are moved before they are read, so the test does not run on the starting
        // values alone.
        m_stack->cashierSync.markPaymentsChanged();
        m_stack->serviceSync.markOrdersChanged();
        // The revisions are copied here, after the two changes; nothing below changes them again,
        // so they still hold when the answers are compared.
        const struct {
            QByteArray path;
            QByteArray token;
            qint64 revision;
        } pages[] = {
            {"/cashier/updates", cashierToken(), m_stack->cashierSync.revision()},
            {"/service/updates", serviceToken(), m_stack->serviceSync.revision()},
        };
        for (const auto &page : pages) {
            QByteArray target = page.path + "?token=" + page.token;
            if (since == "=")
                target += "&since=" + QByteArray::number(page.revision + offset);
            else if (!since.isEmpty())
                target += "&since" + since;
            const RawHttpResponse response = httpGet(m_port, target);
            QCOMPARE(response.status, 200);
            QCOMPARE(response.header("content-type"), QByteArray("application/json"));
            QCOMPARE(response.text(),
                QStringLiteral(R"({"revision":%1,"changed":%2})").arg(page.revision).arg(changed ? "true" : "false"));
        }
    }

    // %1 in a shape marks the place of the token. In "%20%1+%09" the other parts reach the server
    // as they are and decode to a space, a space and a tab. "upper" and "prefix" are not templates
    // but names of changes made in the test.
    void staffTokensAreCheckedOnTheTrimmedValue_data()
    {
        QTest::addColumn<QString>("kind"); // which stored token the candidate is made from
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("status");
        QTest::addRow("own token") << "own"
                                   << "%1" << 200;
        QTest::addRow("blanks around it") << "own"
                                          << "%20%1+%09" << 200;
        QTest::addRow("other case") << "own"
                                    << "upper" << 403;
        QTest::addRow("the other page's token") << "other"
                                                << "%1" << 403;
        QTest::addRow("absent") << "none"
                                << "" << 403;
        QTest::addRow("blank") << "blank"
                               << "+%20" << 403;
        QTest::addRow("prefix only") << "own"
                                     << "prefix" << 403;
    }

    void staffTokensAreCheckedOnTheTrimmedValue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shape);
        QFETCH(int, status);
        // Each row runs against both pages with the roles swapped, so a cashier token is also
        // tried on the service page and the reverse.
        for (const bool cashier : {true, false}) {
            const QByteArray own = cashier ? cashierToken() : serviceToken();
            const QByteArray other = cashier ? serviceToken() : cashierToken();
            QByteArray target = cashier ? "/cashier/updates" : "/service/updates";
            if (kind == QLatin1String("own") || kind == QLatin1String("other")) {
                const QByteArray token = kind == QLatin1String("own") ? own : other;
                QByteArray value = shape.toUtf8();
                if (shape == QLatin1String("upper"))
                    value = token.toUpper();
                else if (shape == QLatin1String("prefix"))
                    value = token.left(token.size() - 1);
                else
                    value.replace("%1", token);
                // The kind "none" reaches neither this line nor the one for "blank", so its
                // request has no query at all.
                target += "?token=" + value;
            } else if (kind == QLatin1String("blank")) {
                target += "?token=" + shape.toUtf8();
            }
            const RawHttpResponse response = httpGet(m_port, target);
            QCOMPARE(response.status, status);
            // The polling addresses refuse in JSON because a script reads them; the pages and
            // actions answer in HTML.
            if (status == 403)
                QCOMPARE(response.body, QByteArray(R"({"error":"invalid-token"})"));
        }
    }

    void aRegeneratedTokenIsRefusedAndTheNewOneAccepted()
    {
        const QByteArray oldCashier = cashierToken();
        const QByteArray service = serviceToken();
        // Only the cashier token is replaced. The service token read just before must still work
        // at the end.
        const QByteArray newCashier = CashierAccessTokenService(m_db->helper()).regenerateToken().toUtf8();
        QVERIFY(newCashier != oldCashier);
        QCOMPARE(httpGet(m_port, "/cashier/updates?token=" + oldCashier).status, 403);
        QCOMPARE(httpGet(m_port, "/cashier/updates?token=" + newCashier).status, 200);
        QCOMPARE(httpGet(m_port, "/service/updates?token=" + service).status, 200);
    }

    void refreshRedirectsWithTheTokenAsReceived()
    {
        const QByteArray token = cashierToken();
        const RawHttpResponse response = httpGet(m_port, "/cashier/refresh?token=%20" + token);
        QCOMPARE(response.status, 303);
        // The leading %20 is still there: the value is passed on as it was received, although the
        // check itself ignores blanks around it.
        QCOMPARE(response.header("location"), "/cashier?token=%20" + token);
        QCOMPARE(httpGet(m_port, "/service/refresh?token=" + serviceToken()).header("location"),
            "/service?token=" + serviceToken());
    }

    // The list is exact and in order, so a new route has to be added here at the place where it is
    // registered. HEAD does not appear, since it is answered through the GET routes.
    void routesInRegistrationOrder()
    {
        QStringList routes;
        for (const HttpRouter::Route &route : m_stack->server.router().routes())
            routes << (route.method == HttpRequest::Method::Get ? QStringLiteral("GET ") : QStringLiteral("POST "))
                    + route.pattern;
        QCOMPARE(routes,
            (QStringList {
                "GET /health",
                "GET /order",
                "POST /order/checkout",
                "POST /order/manual-confirm",
                "GET /order/payment/success",
                "GET /order/payment/failure",
                "POST /order/payment/reference",
                "GET /order/payment/status",
                "POST /order/payment/papi/notify",
                "GET /cashier",
                "POST /cashier/attempts/<attemptId|[0-9]+>/confirm",
                "POST /cashier/attempts/<attemptId|[0-9]+>/refuse",
                "POST /cashier/attempts/<attemptId|[0-9]+>/check",
                "POST /cashier/attempts/<attemptId|[0-9]+>/create-order",
                "POST /cashier/attempts/<attemptId|[0-9]+>/refund",
                "GET /cashier/refresh",
                "GET /cashier/updates",
                "GET /service",
                "POST /service/orders/<orderId|[0-9]+>/serve",
                "GET /service/orders/<orderId|[0-9]+>/serve",
                "GET /service/refresh",
                "GET /service/updates",
                "GET /station",
                "GET /station/updates",
                "POST /station/lines/<lineId|[0-9]+>/start",
                "POST /station/orders/<orderId|[0-9]+>/start",
                "POST /station/lines/<lineId|[0-9]+>/ready",
                "POST /station/orders/<orderId|[0-9]+>/ready",
                "POST /station/lines/<lineId|[0-9]+>/recall",
                "POST /station/orders/<orderId|[0-9]+>/recall",
                "GET /order/progress",
                "GET /order/track",
                "GET /order/availability",
            }));
    }

    void headAnswersEveryGetRouteWithoutBody()
    {
        const QByteArray token = cashierToken();
        // The last target has no token and is refused, so the test also covers HEAD of an error
        // answer. The others include HTML pages and JSON.
        for (const QByteArray &target :
            {QByteArray("/health"), QByteArray("/order"), "/cashier/updates?token=" + token, "/cashier?token=" + token,
                QByteArray("/order/payment/status?reference=PAY-1"), QByteArray("/service/refresh")}) {
            const RawHttpResponse get = httpGet(m_port, target);
            const RawHttpResponse head = httpHead(m_port, target);
            QCOMPARE(head.status, get.status);
            QVERIFY(head.body.isEmpty());
            // The header must announce the size of the body that a GET would have brought.
            QCOMPARE(head.header("content-length").toLongLong(), get.body.size());
            QCOMPARE(head.header("content-type"), get.header("content-type"));
        }
    }

    void startTwiceBindsOnceAndStopClosesConnections()
    {
        // The server is already running. A second bind with port 0 could have been given another
        // number, so an unchanged address and port show that nothing was bound again.
        const QString again = QCoro::waitFor(m_stack->server.start());
        QCOMPARE(again, QStringLiteral("http://0.0.0.0:%1").arg(m_port));
        QCOMPARE(m_stack->server.port(), m_port);

        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(idle.waitForConnected(2000));
        idle.write("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        QTRY_VERIFY(idle.bytesAvailable() > 0); // a kept-alive connection
        QCoro::waitFor(m_stack->server.stop());
        QVERIFY(!m_stack->server.isRunning());
        QTRY_COMPARE(idle.state(), QAbstractSocket::UnconnectedState);
        // Status 0 means that no HTTP answer came back: the listening socket is gone too, not just
        // the open connections.
        QCOMPARE(httpGet(m_port, "/health").status, 0);

        // A second server can bind the same port at once.
        QCoro::waitFor(m_stack->server.start());
        // The port is asked for again because the stack was built with port 0, and m_port
        // describes the earlier start.
        QCOMPARE(httpGet(m_stack->server.port(), "/health").status, 200);
    }

    void aPortInUseFailsTheStart()
    {
        // The second stack asks for the port of the first and also shares its data file. The
        // message expected is the one about the port, so that conflict is met first.
        ServerStack secondStack(m_db->helper(), m_port);
        LocalHttpServerService &second = secondStack.server;
        const QString failure = QCoro::waitFor(failureOf(second.start()));
        QCOMPARE(failure,
            QStringLiteral("Le port %1 est déjà utilisé, sans doute par un autre Servora déjà démarré sur cet "
                           "ordinateur. Arrêtez l’autre serveur ou fermez le programme qui occupe ce port, puis "
                           "réessayez.")
                .arg(m_port));
        QVERIFY(!second.isRunning());
        QCOMPARE(httpGet(m_port, "/health").status, 200);
    }

    void aSecondServerOnTheSameFileIsRefusedUntilTheFirstStops()
    {
        // Port 0 rules out a clash of ports, which leaves the shared data file as the one reason
        // for the refusal.
        ServerStack secondStack(m_db->helper(), quint16(0));
        LocalHttpServerService &second = secondStack.server;
        const QString failure = QCoro::waitFor(failureOf(second.start()));
        // Both servers live in this test process, so the process named in the message is the test
        // itself.
        QCOMPARE(failure,
            QStringLiteral("Un autre Servora (processus %1) sert déjà ce fichier de données. Arrêtez son serveur "
                           "avant d’en démarrer un ici.")
                .arg(QCoreApplication::applicationPid()));
        QVERIFY(!second.isRunning());
        QCOMPARE(httpGet(m_port, "/health").status, 200);

        // stop() gives the file up, not the end of the process or of the stack, so the second
        // server can start while the first object still exists.
        QCoro::waitFor(m_stack->server.stop());
        QCoro::waitFor(second.start());
        QVERIFY(second.isRunning());
        // Stopped by hand because cleanup() knows only m_stack, and secondStack is destroyed at
        // the end of this function.
        QCoro::waitFor(second.stop());
    }
};

QTEST_GUILESS_MAIN(TestLocalHttpServerService)
#include "tst_local_http_server_service.moc"
