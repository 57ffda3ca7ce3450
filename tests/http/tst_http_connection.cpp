// The HTTP layer against real sockets on loopback, with a small router: framing and refusals, bodies and
// their limit, pipelining, HEAD, time-outs and the per-address connection cap.
#include "http/http_listener.h"
#include "support/http_test_client.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A client that sends raw bytes and gathers whatever comes back.
class RawClient {
public:
    // `from`: the address the client speaks from (another phone is another loopback address).
    explicit RawClient(quint16 port, const QHostAddress &from = {})
    {
        // Binding has to come before connecting, as it fixes the source address the server will
        // see. A null address leaves the choice to the system.
        if (!from.isNull())
            m_socket.bind(from);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // The kernel completes the handshake from the listening queue, so this can succeed before
        // the server has accepted anything. A failure is not reported here; isConnected() tells.
        m_socket.waitForConnected(2000);
    }

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // Hands the bytes to the kernel at once; what it can't take yet stays in the socket's
        // buffer and leaves while the event loop runs.
        m_socket.flush();
    }
    // Moves whatever has arrived into m_received and returns everything gathered since the
    // connection began. The other queries go through here, so they can be polled with QTRY_ macros
    // and lose nothing between calls.
    QByteArray &received()
    {
        m_received += m_socket.readAll();
        return m_received;
    }
    // The answers complete so far.
    QList<RawHttpResponse> answers() { return parseResponses(received()); }
    // True once the server closed the connection (the answers sent before stay readable).
    bool closed()
    {
        // Drains the socket first, so the last answers are kept when the connection turns out to
        // be closed.
        received();
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }
    QList<int> statuses()
    {
        QList<int> result;
        for (const RawHttpResponse &answer : answers())
            result << answer.status;
        return result;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// Encodes a body with each size in hexadecimal: {"abcd"} becomes "4\r\nabcd\r\n0\r\n\r\n". The
// list must hold no empty chunk, since its size of 0 would end the body early.
QByteArray chunked(const QList<QByteArray> &chunks)
{
    QByteArray out;
    for (const QByteArray &chunk : chunks)
        out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    return out + "0\r\n\r\n";
}

// The length is counted from the body, so the two agree whatever is passed.
QByteArray postEcho(const QByteArray &body)
{
    return "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Hands the accepted connection's descriptor over instead of a socket.
class AcceptedDescriptor : public QTcpServer {
public:
    // Stays -1 until a connection is accepted, which the tests wait for.
    qintptr descriptor = -1;

protected:
    // Runs from the event loop once a client is waiting. No QTcpSocket is created, so the
    // descriptor is free to be given to an HttpConnection.
    void incomingConnection(qintptr socketDescriptor) override { descriptor = socketDescriptor; }
};

} // namespace

// One router serves the whole run, while each test that needs a listener starts its own with
// listen() and cleanup() destroys it. Tests wait with QTRY_ macros or qWait(), which keep the
// event loop turning so that sockets, timers and coroutines can make progress.
class TestHttpConnection : public QObject {
    Q_OBJECT

private:
    // Filled once by initTestCase(). It is declared before the listener, so it is destroyed after
    // it.
    HttpRouter m_router;
    std::unique_ptr<HttpListener> m_listener;
    quint16 m_port = 0;
    // The "/change" route raises it as well; init() sets it back to 0 before each row.
    int m_marks = 0; // runs of the "/mark" route
    // Sixteen such pages make 256 KiB, the amount of unsent output the backpressure tests are
    // about.
    static constexpr int kPageBytes = 16 * 1024;

    void listen(const HttpLimits &limits = {})
    {
        m_listener = std::make_unique<HttpListener>(m_router);
        // Set before listening starts, so that the first connection already falls under these
        // limits.
        m_listener->setLimits(limits);
        // Port 0 lets the system pick a free one, which the clients then read from m_port.
        m_port = m_listener->listenOn(QHostAddress::LocalHost, 0);
    }

    // A client that takes almost nothing of what it is sent, once `server` has accepted it.
    static void connectReadingNothing(AcceptedDescriptor &server, QTcpSocket &client)
    {
        // A failed check returns from this helper only, not from the test, which is why callers
        // look at currentTestFailed() afterwards.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Set before connecting, so Qt holds at most one byte and the rest stays in the kernel,
        // where it slows the sender down.
        client.setReadBufferSize(1);
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(2000));
        // The accept happens in the event loop, which this wait keeps running.
        QTRY_VERIFY(server.descriptor >= 0);
    }

    // A connection on the accepted socket answering every request with a page; counts the requests.
    static void answerPages(AcceptedDescriptor &server, QObject &owner, int &requests)
    {
        // The connection is created on the raw descriptor, with no listener in between, so a test
        // can go on querying that descriptor while the connection works. `owner` is passed as its
        // parent.
        new HttpConnection(
            server.descriptor, QStringLiteral("10.0.0.7"), HttpLimits {},
            [&requests](HttpConnection &connection, HttpRequest &&, HttpConnection::Slot slot) {
                // Each request is answered within the same call, so the count is also the number
                // of answers handed to the connection.
                ++requests;
                connection.complete(
                    slot.sequence, HttpResponse::text(200, QByteArray(kPageBytes, 'p')).serialize(false, false), true);
            },
            &owner);
    }

    // The three time-outs are short enough to wait for in a test; the other limits keep their
    // defaults. The 900 and 1200 ms used in the tests below are measured against these 400 ms.
    static HttpLimits shortTimeouts()
    {
        HttpLimits limits;
        limits.headerTimeout = 400ms;
        limits.bodyTimeout = 400ms;
        limits.idleTimeout = 400ms;
        return limits;
    }

private Q_SLOTS:
    void initTestCase()
    {
        using Method = HttpRequest::Method;
        // Its fixed answer serves as the probe that a connection, or the server as a whole, still
        // works.
        m_router.add(Method::Get, QStringLiteral("/hello"),
            [](const HttpRequest &) -> QCoro::Task<HttpResponse> { co_return HttpResponse::text(200, "hello"); });
        // Returns the body it was given, which shows exactly what the connection assembled.
        m_router.add(
            Method::Post, QStringLiteral("/echo"), [](const HttpRequest &request) -> QCoro::Task<HttpResponse> {
                co_return HttpResponse::text(200, request.body);
            });
        // Counting the runs tells a request that was executed from one that was merely answered.
        m_router.add(Method::Get, QStringLiteral("/mark"), [this](const HttpRequest &) -> QCoro::Task<HttpResponse> {
            ++m_marks;
            co_return HttpResponse::text(200, "marked");
        });
        m_router.add(Method::Post, QStringLiteral("/mark"), [this](const HttpRequest &) -> QCoro::Task<HttpResponse> {
            ++m_marks;
            co_return HttpResponse::text(200, "marked");
        });
        // Answers after the number of milliseconds its last segment names.
        m_router.add(Method::Get, QStringLiteral("/slow/<ms|[0-9]+>"),
            [](const HttpRequest &request) -> QCoro::Task<HttpResponse> {
                // Read before the wait and all that is needed after it, so the coroutine doesn't
                // touch the request once it has been suspended. For /slow/300 the answer is "slept
                // 300".
                const int ms = request.pathParameters.at(0).toInt();
                co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
                co_return HttpResponse::text(200, "slept " + QByteArray::number(ms));
            });
        m_router.add(
            Method::Get, QStringLiteral("/change"),
            [this](const HttpRequest &) -> QCoro::Task<HttpResponse> {
                ++m_marks;
                co_return HttpResponse::text(200, "changed");
            },
            HttpRouter::Effect::changesState);
        // The co_return is not reached, but its presence makes the lambda a coroutine. Without it
        // the exception would leave the call itself instead of the task the router awaits.
        m_router.add(Method::Get, QStringLiteral("/fail"), [](const HttpRequest &) -> QCoro::Task<HttpResponse> {
            throw std::runtime_error("broken on purpose");
            co_return HttpResponse::text(200, "never");
        });
        m_router.add(Method::Get, QStringLiteral("/big"), [](const HttpRequest &) -> QCoro::Task<HttpResponse> {
            co_return HttpResponse::text(200, QByteArray(1024 * 1024, 'x'));
        });
        // The request as the routes see it.
        m_router.add(Method::Get, QStringLiteral("/inspect/<rest>"),
            [](const HttpRequest &request) -> QCoro::Task<HttpResponse> {
                // An array in order of arrival keeps repeated names and their letter case, which
                // an object keyed by name would not.
                nlohmann::ordered_json headers = nlohmann::ordered_json::array();
                for (const auto &[name, value] : request.headers)
                    headers.push_back(name.toStdString() + "=" + value.toStdString());
                co_return HttpResponse::json(200,
                    {{"method", request.methodName.toStdString()}, {"path", request.path.toStdString()},
                        {"hasQuery", request.hasQuery}, {"query", request.query.toStdString()},
                        {"url", request.url().toString(QUrl::FullyEncoded).toStdString()},
                        {"contentType", request.contentType.toStdString()}, {"prefetch", request.isPrefetch},
                        {"client", request.clientAddress.toStdString()}, {"headers", headers}});
            });
    }

    // Runs before each data row, so the counts of one row don't reach the next.
    void init() { m_marks = 0; }
    // Runs after a failed test too, so neither the port nor an open connection is carried over.
    void cleanup() { m_listener.reset(); }

    // Each refused request has a valid GET /mark right behind it, and most rows have one in front.
    // The one in front must run and the one behind must not, so a count of 2 would mean that the
    // server read on past a request it refused.
    void ambiguousOrMalformedRequestsAreRefusedAndNothingAfterThemRuns_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("marks");
        const QByteArray before = "GET /mark HTTP/1.1\r\nHost: x\r\n\r\n";
        const QByteArray after = "GET /mark HTTP/1.1\r\nHost: x\r\n\r\n";
        // Read with a length of 3, the next request starts after "abc"; with 35 it would count as
        // body. The connection can't know which is meant.
        QTest::addRow("two different lengths")
            << before + "POST /mark HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 35\r\n\r\nabc" + after
            << QList<int> {200, 400} << 1;
        // Repeating the header is refused even when both values agree.
        QTest::addRow("the same length twice")
            << before + "POST /mark HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc" + after
            << QList<int> {200, 400} << 1;
        // The two headers frame the body differently: as 4 plain bytes it would be "4\r\na", as
        // chunks it is "abcd".
        QTest::addRow("a length beside chunked")
            << before + "POST /mark HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n"
                + chunked({"abcd"}) + after
            << QList<int> {200, 400} << 1;
        // The coding ends in the word "chunked" without being it, so a search for the word would
        // go wrong here.
        QTest::addRow("an unknown coding beside a length") << before
                + "POST /mark HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\nContent-Length: 3\r\n\r\nabc"
                + after << QList<int> {200, 400} << 1;
        QTest::addRow("an unknown coding alone")
            << before + "POST /mark HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nabc" + after
            << QList<int> {200, 400} << 1;
        // Chunked is not the last coding, so it can't mark where the body ends.
        QTest::addRow("chunked before another coding") << before
                + "POST /mark HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, gzip\r\n\r\n" + chunked({"ab"})
                + after << QList<int> {200, 400} << 1;
        QTest::addRow("chunked twice") << before
                + "POST /mark HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
                + chunked({"ab"}) + after
                                       << QList<int> {200, 400} << 1;
        QTest::addRow("a blank before the colon")
            << before + "POST /mark HTTP/1.1\r\nHost: x\r\nContent-Length : 3\r\n\r\nabc" + after
            << QList<int> {200, 400} << 1;
        QTest::addRow("a blank inside a header name")
            << before + "GET /mark HTTP/1.1\r\nHost: x\r\nX Forwarded: a\r\n\r\n" + after << QList<int> {200, 400} << 1;
        // The letter z is no hexadecimal digit, so the escape ends before it and the value holds
        // the single byte 1.
        QTest::addRow("a control character in a value")
            << before + "GET /mark HTTP/1.1\r\nHost: x\r\nX-Note: a\x01z\r\n\r\n" + after << QList<int> {200, 400} << 1;
        QTest::addRow("a length that is not a number")
            << before + "POST /mark HTTP/1.1\r\nHost: x\r\nContent-Length: 3x\r\n\r\nabc" + after
            << QList<int> {200, 400} << 1;
        // No valid request comes first here, so the refusal is the only answer and nothing is
        // counted.
        QTest::addRow("a request line that is not HTTP")
            << QByteArray("HELLO\r\n\r\n") + after << QList<int> {400} << 0;
        QTest::addRow("another HTTP version")
            << "GET /mark HTTP/2.0\r\nHost: x\r\n\r\n" + after << QList<int> {400} << 0;
        // One header of 71680 bytes passes the limit on the size of the head, which answers 431
        // rather than 400.
        QTest::addRow("a head too large")
            << before + "GET /mark HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n" + after
            << QList<int> {200, 431} << 1;
        // 120 headers of 8 bytes are only 960 bytes together, so it is their number that is
        // refused.
        QTest::addRow("too many headers")
            << before + "GET /mark HTTP/1.1\r\n" + QByteArray("X-A: 1\r\n").repeated(120) + "\r\n" + after
            << QList<int> {200, 431} << 1;
    }

    void ambiguousOrMalformedRequestsAreRefusedAndNothingAfterThemRuns()
    {
        QFETCH(QByteArray, request);
        QFETCH(QList<int>, statuses);
        QFETCH(int, marks);
        listen();
        RawClient client(m_port);
        // Everything goes out in one piece, so the request behind the refused one is already there
        // when the refusal is decided.
        client.send(request);
        // Waiting for the close first means that no further answer can arrive after the statuses
        // are compared.
        QTRY_VERIFY(client.closed());
        QCOMPARE(client.statuses(), statuses);
        const RawHttpResponse refusal = client.answers().last();
        QCOMPARE(refusal.header("connection"), QByteArray("close"));
        QCOMPARE(m_marks, marks);
        QCOMPARE(httpGet(m_port, "/hello").status, 200); // the others are still served
    }

    void chunkedBodiesAreAssembled_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("byteByByte");
        // Becomes "7\r\ntable=7\r\n6\r\n&qty=2\r\n0\r\n\r\n" on the wire and 13 bytes once
        // assembled.
        QTest::addRow("two chunks") << chunked({"table=7", "&qty=2"}) << QByteArray("table=7&qty=2") << false;
        QTest::addRow("two chunks, a byte at a time")
            << chunked({"table=7", "&qty=2"}) << QByteArray("table=7&qty=2") << true;
        // The text after the semicolon and the field after the last chunk must be read past
        // without entering the body.
        QTest::addRow("extensions and a trailer")
            << QByteArray("3;name=value\r\nabc\r\n0\r\nX-Checksum: 1\r\n\r\n") << QByteArray("abc") << false;
        QTest::addRow("empty") << QByteArray("0\r\n\r\n") << QByteArray() << false;
    }

    void chunkedBodiesAreAssembled()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, body);
        QFETCH(bool, byteByByte);
        listen();
        RawClient client(m_port);
        // A second request follows directly. If the end of the chunked body were found a byte too
        // early or too late, that request would not parse.
        const QByteArray request = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + encoded
            + "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n";
        if (byteByByte) {
            for (const char c : request) {
                client.send(QByteArray(1, c));
                // Lets the event loop run between bytes, so the parser can be interrupted
                // anywhere, even inside a size line or between \r and \n.
                QTest::qWait(0);
            }
        } else {
            client.send(request);
        }
        QTRY_COMPARE(client.answers().size(), 2);
        QCOMPARE(client.answers().at(0).status, 200);
        QCOMPARE(client.answers().at(0).body, body);
        QCOMPARE(client.answers().at(1).body, QByteArray("hello"));
    }

    void bodiesAreCappedAt64KiB_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // 64 * 1024 = 65536 bytes, the figure the declared lengths are built around.
        const QByteArray full(64 * 1024, 'b');
        const QByteArray lengthHead = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: ";
        const QByteArray chunkedHead = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
        QTest::addRow("declared, exactly the limit") << lengthHead + "65536\r\n\r\n" << full << 200;
        // Refused on the head alone: the body is never sent.
        QTest::addRow("declared, one byte more") << lengthHead + "65537\r\n\r\n" << QByteArray() << 413;
        // A length that fits no 64-bit integer is treated as malformed, hence 400, not as a body
        // that is too large.
        QTest::addRow("declared, beyond 64 bits") << lengthHead + "99999999999999999999999\r\n\r\n"
                                                  << QByteArray() << 400;
        // The chunks carry 40000 and 25536 bytes, 65536 together. Neither passes the limit alone,
        // so it is the sum that counts.
        QTest::addRow("chunks, exactly the limit")
            << chunkedHead << chunked({full.first(40000), full.sliced(40000)}) << 200;
        // The chunk that goes past the limit is refused on its size line.
        QTest::addRow("chunks, one byte more")
            << chunkedHead << chunked({full.first(40000), full.sliced(40000)}).chopped(5) + "1\r\n"
            << 413;
    }

    void bodiesAreCappedAt64KiB()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        listen();
        RawClient client(m_port);
        client.send(head + body);
        // For the refused rows the answer must come although the body is missing or unfinished.
        QTRY_COMPARE(client.answers().size(), 1);
        const RawHttpResponse answer = client.answers().first();
        QCOMPARE(answer.status, status);
        if (status == 200) {
            QCOMPARE(answer.body.size(), 64 * 1024);
        } else {
            QCOMPARE(answer.header("connection"), QByteArray("close"));
            // After a refusal the rest of the body is of unknown extent, so the connection can't
            // be used for another request.
            QTRY_VERIFY(client.closed());
        }
    }

    void aBodyAnnouncedWithExpectContinueIsInvitedOnce()
    {
        listen();
        RawClient client(m_port);
        client.send("POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
        // Only the head has been sent so far, so what arrives now can only be the invitation.
        QTRY_VERIFY(client.received().contains("\r\n\r\n"));
        QCOMPARE(client.received(), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        client.send("ab");
        // The pause lets the server read the first two bytes by themselves. Finding the body still
        // incomplete must not make it send a second invitation.
        QTest::qWait(50);
        client.send("cde");
        QTRY_VERIFY(client.received().endsWith("abcde"));
        QCOMPARE(client.received().count("100 Continue"), 1);
    }

    void pipelinedAnswersKeepTheRequestOrder()
    {
        listen();
        RawClient client(m_port);
        // The first request takes 300 ms and the ones behind it far less, so their answers are
        // ready early and have to be held back until the first is sent.
        client.send("GET /slow/300 HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /slow/20 HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /fail HTTP/1.1\r\nHost: x\r\n\r\n"
            + postEcho("last") +
            // The request that closes the connection is the last one run.
            "GET /mark HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
            "GET /mark HTTP/1.1\r\nHost: x\r\n\r\n");
        QTRY_VERIFY(client.closed());
        const QList<RawHttpResponse> answers = client.answers();
        // Seven requests were sent; the one behind "Connection: close" gets no answer.
        QCOMPARE(answers.size(), 6);
        QCOMPARE(answers.at(0).body, QByteArray("slept 300"));
        QCOMPARE(answers.at(1).body, QByteArray("hello"));
        QCOMPARE(answers.at(2).body, QByteArray("slept 20"));
        QCOMPARE(answers.at(3).status, 500);
        // The client sees the standard text; the message of the exception thrown in the route
        // stays in the server.
        QCOMPARE(answers.at(3).body, QByteArray("Internal Server Error"));
        QCOMPARE(answers.at(4).body, QByteArray("last"));
        QCOMPARE(answers.at(5).header("connection"), QByteArray("close"));
        // Shows that the last request was not run either, rather than run without an answer.
        QCOMPARE(m_marks, 1);
    }

    // Version 1.1 stays open unless told to close, version 1.0 closes unless asked to stay; the
    // rows cover both defaults and both exceptions.
    void keepAliveFollowsTheVersionAndConnectionHeader_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("keptOpen");
        QTest::addRow("HTTP/1.1") << QByteArray("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n") << true;
        QTest::addRow("HTTP/1.1, close") << QByteArray("GET /hello HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                                         << false;
        QTest::addRow("HTTP/1.0") << QByteArray("GET /hello HTTP/1.0\r\n\r\n") << false;
        QTest::addRow("HTTP/1.0, keep-alive")
            << QByteArray("GET /hello HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << true;
    }

    void keepAliveFollowsTheVersionAndConnectionHeader()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, keptOpen);
        listen();
        RawClient client(m_port);
        client.send(request);
        QTRY_COMPARE(client.answers().size(), 1);
        QCOMPARE(client.answers().first().header("connection") == "close", !keptOpen);
        if (keptOpen) {
            // A second exchange proves the connection usable, where looking at its state could
            // merely be too early to see it close.
            client.send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
            QTRY_COMPARE(client.answers().size(), 2);
        } else {
            QTRY_VERIFY(client.closed());
        }
    }

    // A bodyless answer ends with the blank line after its headers. The refused prefetch is a GET,
    // so its 405 does carry a body, while the HEAD answers with the same status don't.
    void headAndPrefetchesNeverRunARouteThatChangesState_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("bodyless");
        QTest::addColumn<int>("marks");
        QTest::addRow("HEAD of a read-only route")
            << QByteArray("HEAD /hello HTTP/1.1\r\nHost: x\r\n\r\n") << 200 << true << 0;
        QTest::addRow("HEAD of a route that changes state")
            << QByteArray("HEAD /change HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << true << 0;
        QTest::addRow("prefetch of a route that changes state")
            << QByteArray("GET /change HTTP/1.1\r\nHost: x\r\nSec-Purpose: prefetch\r\n\r\n") << 405 << false << 0;
        QTest::addRow("a person's GET") << QByteArray("GET /change HTTP/1.1\r\nHost: x\r\n\r\n") << 200 << false << 1;
        QTest::addRow("HEAD of an unknown route")
            << QByteArray("HEAD /nothing HTTP/1.1\r\nHost: x\r\n\r\n") << 404 << true << 0;
    }

    void headAndPrefetchesNeverRunARouteThatChangesState()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(bool, bodyless);
        QFETCH(int, marks);
        listen();
        RawClient client(m_port);
        // A GET follows on the same connection: a HEAD answer that carried a body would run into it.
        client.send(request + "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
        // Waits for the end of the second answer, by which time the first is complete.
        QTRY_VERIFY(client.received().endsWith("\r\n\r\nhello"));
        const QByteArray data = client.received();
        QVERIFY2(data.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), data.constData());
        // Starts at 1 to skip the first answer's own status line, which is the same text when that
        // status is 200 as well.
        const qsizetype second = data.indexOf("HTTP/1.1 200 OK", 1);
        const QByteArray first = data.first(second);
        // What precedes the second answer is the whole first one, so any body it had would come
        // after its blank line.
        QCOMPARE(first.endsWith("\r\n\r\n"), bodyless);
        if (status == 405)
            QVERIFY(first.contains("allow: GET\r\n"));
        QCOMPARE(m_marks, marks);
    }

    // Each row gives a target and a Host header, then the path, the query and the full address the
    // route should see. In the first row the escapes stay as they are and the port is left out
    // because the header names none.
    void theRequestIsReadAsSent_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("url");
        QTest::addRow("host without port")
            << QByteArray("/inspect/a?table=t%201&x=%C3%A9") << QByteArray("venue.local") << "/inspect/a"
            << "table=t%201&x=%C3%A9"
            << "http://venue.local/inspect/a?table=t%201&x=%C3%A9";
        QTest::addRow("host with port") << QByteArray("/inspect/b") << QByteArray("192.168.1.10:8080") << "/inspect/b"
                                        << ""
                                        << "http://192.168.1.10:8080/inspect/b";
        QTest::addRow("IPv6 host with port") << QByteArray("/inspect/c") << QByteArray("[fe80::1]:81") << "/inspect/c"
                                             << ""
                                             << "http://[fe80::1]:81/inspect/c";
        QTest::addRow("encoded path") << QByteArray("/inspect/caf%C3%A9%20x") << QByteArray("h")
                                      << "/inspect/caf%C3%A9%20x"
                                      << ""
                                      << "http://h/inspect/caf%C3%A9%20x";
        // Plain addresses are taken as sent; any other reads as the address reader normalises it.
        QTest::addRow("plain query kept as sent")
            << QByteArray("/inspect/d?token=cashier-17-42&since=0&a=b+c:d@e/f?g") << QByteArray("h") << "/inspect/d"
            << "token=cashier-17-42&since=0&a=b+c:d@e/f?g"
            << "http://h/inspect/d?token=cashier-17-42&since=0&a=b+c:d@e/f?g";
        // %41, %7e and %2d stand for characters that need no escape and become A, ~ and -. The bar
        // is escaped as %7C, and %e9 stays escaped with upper-case digits.
        QTest::addRow("escaped letters decoded, unsafe characters escaped")
            << QByteArray("/inspect/%41b%7e?q=%2d%41|%e9") << QByteArray("h") << "/inspect/Ab~"
            << "q=-A%7C%E9"
            << "http://h/inspect/Ab~?q=-A%7C%E9";
        // %zz is no escape, so both percent signs are taken literally and written as %25: "%41%zz"
        // turns into "%2541%25zz", and %41 is not decoded to A.
        QTest::addRow("a bad escape makes every percent sign a plain one")
            << QByteArray("/inspect/%41%zz") << QByteArray("h") << "/inspect/%2541%25zz"
            << ""
            << "http://h/inspect/%2541%25zz";
        // The host and port inside the target win over the Host header, which says "h".
        QTest::addRow("an absolute target")
            << QByteArray("http://other:81/inspect/f?x=1") << QByteArray("h") << "/inspect/f"
            << "x=1"
            << "http://other:81/inspect/f?x=1";
    }

    void theRequestIsReadAsSent()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, host);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, url);
        listen();
        // The same header name is sent twice in different letter case, to see that neither is
        // merged, renamed or lost.
        const RawHttpResponse response = rawRequest(m_port,
            "GET " + target + " HTTP/1.1\r\nHost: " + host
                + "\r\nContent-Type: text/plain\r\nX-Twice: 1\r\nx-twice: 2\r\nPurpose: prefetch\r\n\r\n");
        QCOMPARE(response.status, 200);
        const auto json = nlohmann::ordered_json::parse(response.body.toStdString());
        QCOMPARE(json["method"].get<std::string>(), std::string("GET"));
        QCOMPARE(QString::fromStdString(json["path"]), path);
        QCOMPARE(json["hasQuery"].get<bool>(), target.contains('?'));
        QCOMPARE(QString::fromStdString(json["query"]), query);
        QCOMPARE(QString::fromStdString(json["url"]), url);
        QCOMPARE(json["contentType"].get<std::string>(), std::string("text/plain"));
        QCOMPARE(json["prefetch"].get<bool>(), true);
        QCOMPARE(json["client"].get<std::string>(), std::string("127.0.0.1"));
        // Compared as text, so the order, the case and the repetition of the headers all count.
        QCOMPARE(QByteArray::fromStdString(json["headers"].dump()),
            R"(["Host=)" + host + R"(","Content-Type=text/plain","X-Twice=1","x-twice=2","Purpose=prefetch"])");
    }

    // A connection that is merely quiet is closed without a word; one that has begun a request
    // gets 408 first.
    void slowOrSilentClientsAreClosed_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addRow("nothing ever sent") << QByteArray() << QList<int> {};
        QTest::addRow("idle after an answer")
            << QByteArray("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n") << QList<int> {200};
        QTest::addRow("a head never finished") << QByteArray("GET /hello HTTP/1.1\r\nHost: x\r\n") << QList<int> {408};
        QTest::addRow("a body never finished")
            << QByteArray("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabcde") << QList<int> {408};
        // The chunk announces 5 bytes and only 2 come, so the wait ends inside the chunk's data.
        QTest::addRow("a chunked body never finished")
            << QByteArray("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab")
            << QList<int> {408};
        // Both time-outs meet on one connection: the eight bytes of a second request make it more
        // than idle, so a 408 follows the 200.
        QTest::addRow("an answer, then half a head")
            << QByteArray("GET /hello HTTP/1.1\r\nHost: x\r\n\r\nGET /hel") << QList<int> {200, 408};
    }

    void slowOrSilentClientsAreClosed()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QList<int>, statuses);
        listen(shortTimeouts());
        RawClient client(m_port);
        QVERIFY(client.isConnected());
        if (!sent.isEmpty())
            client.send(sent);
        QTRY_VERIFY_WITH_TIMEOUT(client.closed(), 3000);
        QCOMPARE(client.statuses(), statuses);
    }

    void aConnectionInUseIsNeverIdle()
    {
        // Requests one after the other, each answered at once, for three idle times: the connection stays.
        listen(shortTimeouts());
        RawClient client(m_port);
        QElapsedTimer elapsed;
        elapsed.start();
        int sent = 0;
        // 1200 ms is three times the idle limit, while each pause is about 100 ms. The connection
        // survives only if each request starts the idle time afresh.
        while (elapsed.elapsed() < 1200) {
            client.send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
            ++sent;
            QTRY_COMPARE(client.answers().size(), sent);
            QTest::qWait(100);
        }
        QVERIFY(!client.closed());
        QTRY_VERIFY_WITH_TIMEOUT(client.closed(), 3000); // idle from now on
    }

    void aHeadSentByTheByteIsCutOffAtItsDeadline()
    {
        // A byte every 50 ms keeps the connection busy, never the head complete: the deadline counts from
        // the first byte, not from the last.
        listen(shortTimeouts());
        RawClient client(m_port);
        // The 229 bytes hold no final blank line, and at one every 50 ms they would take over 11
        // seconds, against a deadline of 400 ms.
        const QByteArray head = "GET /hello HTTP/1.1\r\nX-Slow: " + QByteArray(200, 'a');
        qsizetype sent = 0;
        QElapsedTimer timer;
        timer.start();
        // The 5 seconds bound the loop in case the server does not close.
        while (!client.closed() && sent < head.size() && timer.elapsed() < 5000) {
            client.send(head.mid(sent++, 1));
            QTest::qWait(50);
        }
        QVERIFY(client.closed());
        QCOMPARE(client.statuses(), QList<int> {408});
        // Bytes were still left to send, so it was the server that ended the exchange.
        QVERIFY(sent < head.size());
    }

    void aHandlerAtWorkKeepsItsConnectionOpen()
    {
        listen(shortTimeouts());
        RawClient client(m_port);
        // The handler sleeps for more than twice any of the short time-outs, during which nothing
        // is sent in either direction.
        client.send("GET /slow/900 HTTP/1.1\r\nHost: x\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(client.answers().size(), 1, 3000);
        QCOMPARE(client.answers().first().body, QByteArray("slept 900"));
        // Idle from now on.
        QTRY_VERIFY_WITH_TIMEOUT(client.closed(), 3000);
    }

    void anAnswerForAClientThatLeftIsDropped()
    {
        listen();
        {
            // The inner scope destroys the client, and so closes its socket, while the slow
            // handler is still asleep.
            RawClient leaving(m_port);
            leaving.send("GET /slow/200 HTTP/1.1\r\nHost: x\r\n\r\nGET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
            // Long enough for the server to read both requests, short enough for the 200 ms
            // handler to be unfinished.
            QTest::qWait(50);
        }
        QTest::qWait(400); // the handler ends after its client
        // Reached only if completing the answer of a vanished connection did no harm to the
        // server.
        QCOMPARE(httpGet(m_port, "/hello").status, 200);
    }

    void aClientThatTakesNoAnswerIsDropped()
    {
        HttpLimits limits;
        limits.writeStallTimeout = 300ms;
        listen(limits);
        QTcpSocket client;
        client.setReadBufferSize(1); // takes almost nothing: the kernel's buffers fill, then the server's
        client.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(client.waitForConnected(2000));
        // 32 answers of 1 MiB are far more than the socket buffers hold, so the server is bound to
        // be left with output it can't write.
        const int requested = 32;
        client.write(QByteArray("GET /big HTTP/1.1\r\nHost: x\r\n\r\n").repeated(requested));
        // Five times the stall limit, in which the client takes almost nothing.
        QTest::qWait(1500);
        // Now read on: the answers stop short of what was asked, and the connection is gone.
        client.setReadBufferSize(0);
        qint64 received = 0;
        // Each poll first adds what has arrived, then looks at the state. Repeating the expression
        // is harmless, since readAll() returns just the new bytes.
        QTRY_VERIFY_WITH_TIMEOUT(
            (received += client.readAll().size(), client.state() == QAbstractSocket::UnconnectedState), 10000);
        // The bodies alone would come to 33554432 bytes, so any smaller total means that answers
        // were dropped.
        QVERIFY2(received < requested * 1024 * 1024, QByteArray::number(received).constData());
        QCOMPARE(httpGet(m_port, "/hello").status, 200);
    }

    void aClientThatReadsNothingIsReadNoFurther()
    {
        // One connection (which keeps its kernel send buffer small, so that what waits unsent waits in the
        // server): a client pipelines requests for 16 KiB pages and reads none of the answers.
        AcceptedDescriptor server;
        QTcpSocket client;
        connectReadingNothing(server, client);
        // A check that failed inside the helper does not end this test, and without a valid
        // descriptor the steps below make no sense.
        if (QTest::currentTestFailed())
            return;
        int requests = 0;
        QObject owner;
        answerPages(server, owner, requests);
        const int sent = 1000;
        // The requests take about 31 kB together, but their answers would take over 16 MB.
        client.write(QByteArray("GET /page HTTP/1.1\r\nHost: x\r\n\r\n").repeated(sent));
        QTest::qWait(1000);

        // About 256 KiB of answers wait in the server, beside what the kernel's buffers hold (the server's
        // send queue, the client's receive queue): the rest of the requests is not even read.
        const HttpMessage page = HttpResponse::text(200, QByteArray(kPageBytes, 'p')).serialize(false, false);
        const qint64 answerBytes = page.head.size() + page.body.size();
        int queuedToSend = 0;
        int queuedToRead = 0;
        // Counts the bytes the server's kernel side still holds because the client has not
        // acknowledged them.
        QCOMPARE(::ioctl(int(server.descriptor), SIOCOUTQ, &queuedToSend), 0);
        // Counts the bytes that have reached the client's kernel side but that Qt has not read.
        QCOMPARE(::ioctl(int(client.socketDescriptor()), FIONREAD, &queuedToRead), 0);
        // All the answers produced, less what lies in the two kernel queues and in the client's
        // own buffer, leaves what waits inside the connection.
        const qint64 inServer = qint64(requests) * answerBytes - queuedToSend - queuedToRead - client.bytesAvailable();
        const qint64 cap = 256 * 1024;
        // Reading stops once the queue has passed the cap, and the answer that passes it is still
        // queued whole. The excess is therefore more than nothing and at most one answer.
        QVERIFY2(inServer > cap && inServer <= cap + answerBytes,
            QByteArray::number(requests) + " answers, " + QByteArray::number(inServer) + " bytes in the server");
        QVERIFY(requests < 100);

        // A client that reads after all gets every answer, in order. (The system's usual buffer again: with
        // the small one, each exchange would wait for the client's delayed acknowledgement.)
        const int usualBuffer = 1024 * 1024;
        QCOMPARE(::setsockopt(int(server.descriptor), SOL_SOCKET, SO_SNDBUF, &usualBuffer, sizeof usualBuffer), 0);
        // 0 removes the limit, so the client starts reading for real.
        client.setReadBufferSize(0);
        qint64 received = 0;
        const qint64 expected = qint64(sent) * answerBytes;
        QTRY_VERIFY_WITH_TIMEOUT((received += client.readAll().size(), received >= expected), 20000);
        // As the queue drains, the connection must take up reading again until the last of the
        // 1000 requests is answered.
        QCOMPARE(requests, sent);
    }

    void connectionsFromOneAddressAreCapped()
    {
        HttpLimits limits;
        limits.maxConnectionsPerAddress = 3;
        limits.loopbackUncounted = false;
        listen(limits);
        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < 3; ++i)
            held.push_back(std::make_unique<RawClient>(m_port));
        RawClient refused(m_port);
        // The kernel lets the fourth client connect, so the refusal shows as a close that follows,
        // with no bytes sent.
        QTRY_VERIFY(refused.closed());
        QVERIFY(refused.received().isEmpty());
        // The three within the limit must be served and stay open despite the refusal.
        for (const auto &client : held) {
            client->send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
            QTRY_COMPARE(client->answers().size(), 1);
            QVERIFY(!client->closed());
        }
        // A closed connection frees its place.
        held.pop_back();
        // The server hears of the closed client only through the event loop, so the request is
        // repeated until a place is free.
        QTRY_COMPARE(httpGet(m_port, "/hello").status, 200);
    }

    void onlyThisComputerIsUncappedByDefault_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("capped");
        QTest::addRow("this computer") << QStringLiteral("127.0.0.1") << false;
        // Elsewhere in 127/8: as far as the server knows, another phone.
        QTest::addRow("127.0.0.2") << QStringLiteral("127.0.0.2") << true;
        QTest::addRow("127.1.2.3") << QStringLiteral("127.1.2.3") << true;
    }

    void onlyThisComputerIsUncappedByDefault()
    {
        QFETCH(QString, from);
        QFETCH(bool, capped);
        // loopbackUncounted is left alone here, since its default is what is being tested.
        HttpLimits limits;
        limits.maxConnectionsPerAddress = 2;
        listen(limits);
        std::vector<std::unique_ptr<RawClient>> held;
        // Four clients speak from the same address against a limit of 2.
        for (int i = 0; i < 4; ++i)
            held.push_back(std::make_unique<RawClient>(m_port, QHostAddress(from)));
        for (std::size_t i = 0; i < held.size(); ++i) {
            RawClient &client = *held[i];
            // Connections are taken in the order they were made, so clients 0 and 1 are served and
            // 2 and 3 are closed unanswered.
            if (capped && i >= 2) {
                QTRY_VERIFY(client.closed());
                QVERIFY(client.received().isEmpty());
                continue;
            }
            client.send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
            QTRY_COMPARE(client.answers().size(), 1);
        }
    }

    // Clients that pipeline requests and read nothing: the kernel keeps no more unsent for one of them than
    // the connection's own queue, whatever the system's buffer tuning would allow.
    void theKernelKeepsLittleForAClientThatReadsNothing()
    {
        AcceptedDescriptor server;
        QTcpSocket client;
        connectReadingNothing(server, client);
        if (QTest::currentTestFailed())
            return;
        QObject owner;
        int requests = 0;
        answerPages(server, owner, requests);
        int buffer = 0;
        socklen_t size = sizeof buffer;
        // Asked right after the connection was created, so the size must be set by then, before
        // any answer is written. Linux reports the doubled value it really uses, and it is that
        // one which has to stay within the limit.
        QCOMPARE(::getsockopt(int(server.descriptor), SOL_SOCKET, SO_SNDBUF, &buffer, &size), 0);
        QVERIFY2(buffer <= HttpConnection::kMaxPendingOutputBytes, QByteArray::number(buffer).constData());

        client.write(QByteArray("GET /page HTTP/1.1\r\nHost: x\r\n\r\n").repeated(1000));
        QTest::qWait(1000);
        int queuedToSend = 0;
        QCOMPARE(::ioctl(int(server.descriptor), SIOCOUTQ, &queuedToSend), 0);
        // More than 0 shows that the client really has stalled the sending; otherwise the upper
        // bound would prove nothing.
        QVERIFY2(queuedToSend > 0 && queuedToSend <= HttpConnection::kMaxPendingOutputBytes,
            QByteArray::number(queuedToSend).constData());
    }

    void acceptingResumesOnceDescriptorsAreFreeAgain()
    {
        listen();
        // A client waits in the kernel's queue while the process has no descriptor left to accept it.
        RawClient waiting(m_port);
        // Connected as far as the kernel is concerned; the event loop has not run yet, so the
        // server has not accepted it.
        QVERIFY(waiting.isConnected());
        rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit tight = saved;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit again afterwards.
        tight.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        std::vector<int> filler;
        // Takes each remaining descriptor below 64 until open() fails.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            filler.push_back(fd);
        // If the process already had 64 or more open, no filler could be opened and errno must say
        // that the limit is the reason.
        QVERIFY(!filler.empty() || errno == EMFILE);
        // Writing needs no new descriptor, so the request can be sent while accepting is
        // impossible.
        waiting.send("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
        QTest::qWait(400);
        // Stored now and checked after the descriptors and the limit are restored, because a
        // failing check returns at once and would leave the process short of both.
        const bool answeredWithoutDescriptors = !waiting.answers().isEmpty();
        for (const int fd : filler)
            ::close(fd);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        QVERIFY(!answeredWithoutDescriptors);
        // No new client has connected in the meantime, so the server must come back to the waiting
        // one by itself.
        QTRY_COMPARE(waiting.answers().size(), 1);
        QCOMPARE(httpGet(m_port, "/hello").status, 200);
    }
};

QTEST_GUILESS_MAIN(TestHttpConnection)
#include "tst_http_connection.moc"
