/*
 * Speaks HTTP/1.1 over a plain TCP socket, so that a test controls the exact bytes sent and sees
 * the status, headers, body and connection state that come back. The request helpers build a text
 * and pass it down to one coroutine, which connects, writes, and collects bytes until the parser
 * finds a complete answer. The parser takes answers off the front of a buffer, which also lets it
 * split several answers received in a row. Failures to connect or to get an answer show up as
 * status 0, not as an exception.
 */
#include "support/http_test_client.h"

#include <QCoroAbstractSocket>
#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Parses one answer from the front of data; removes it and returns true when complete.
bool takeResponse(QByteArray &data, bool headRequest, RawHttpResponse &out)
{
    // Until a whole answer is there, data and out stay untouched, so the caller can append bytes
    // and try again.
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = data.first(headEnd).split('\n');
    RawHttpResponse response;
    // "HTTP/1.1 200 OK" splits into three parts and the second gives 200; a line without a second
    // part gives 0.
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    response.status = statusLine.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            response.headers.insert(
                lines.at(i).first(colon).trimmed().toLower(), lines.at(i).sliced(colon + 1).trimmed());
    }
    // A HEAD answer may announce a length without sending a body, so waiting for those bytes would
    // end in a timeout. A missing Content-Length counts as 0.
    const qsizetype length = headRequest ? 0 : response.headers.value("content-length").toLongLong();
    // With the head ending at 40 and a length of 5, 49 bytes are needed: 4 are the blank line's
    // separator.
    if (data.size() < headEnd + 4 + length)
        return false;
    response.body = data.mid(headEnd + 4, length);
    data.remove(0, headEnd + 4 + length);
    out = std::move(response);
    return true;
}

// The arguments are taken by value because the coroutine suspends, and references to a caller's
// temporaries could dangle by then.
QCoro::Task<RawHttpResponse> exchangeOn(
    QString clientAddress, quint16 port, QByteArray request, bool headRequest, int timeoutMs)
{
    QTcpSocket socket;
    // Port 0 leaves the choice of the local port to the system; only the address matters here.
    if (!clientAddress.isEmpty() && !socket.bind(QHostAddress(clientAddress), 0))
        co_return RawHttpResponse {};
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!co_await qCoro(socket).waitForConnected(timeoutMs))
        co_return RawHttpResponse {};
    socket.write(request);
    QByteArray data;
    RawHttpResponse response;
    while (true) {
        // Parsing comes before the state check, so an answer that arrived just before the server
        // closed is still read.
        if (takeResponse(data, headRequest, response))
            break;
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        // The timeout applies to each wait, so an answer that trickles in may take longer in
        // total.
        if (!co_await qCoro(socket).waitForReadyRead(timeoutMs))
            break;
        data += socket.readAll();
    }
    // The close may arrive after the last body byte, so it is awaited when announced. On a
    // kept-alive connection this wait would just use up the timeout.
    if (response.status != 0 && socket.state() == QAbstractSocket::ConnectedState
        && response.header("connection") == "close")
        co_await qCoro(socket).waitForDisconnected(timeoutMs);
    response.closed = socket.state() != QAbstractSocket::ConnectedState;
    co_return response;
}

} // namespace

QCoro::Task<RawHttpResponse> rawExchange(quint16 port, QByteArray request, bool headRequest, int timeoutMs)
{
    return exchangeOn(QString(), port, std::move(request), headRequest, timeoutMs);
}

QCoro::Task<RawHttpResponse> rawExchangeFrom(QString clientAddress, quint16 port, QByteArray request, int timeoutMs)
{
    return exchangeOn(std::move(clientAddress), port, std::move(request), false, timeoutMs);
}

RawHttpResponse rawRequest(quint16 port, const QByteArray &request, bool headRequest)
{
    // waitFor keeps the event loop running, so a server living in the same thread can answer
    // meanwhile.
    return QCoro::waitFor(rawExchange(port, request, headRequest));
}

RawHttpResponse httpGet(quint16 port, const QByteArray &target)
{
    return rawRequest(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

RawHttpResponse httpHead(quint16 port, const QByteArray &target)
{
    return rawRequest(port, "HEAD " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true);
}

RawHttpResponse httpPostForm(
    quint16 port, const QByteArray &target, const QByteArray &form, const QByteArray &contentType)
{
    return rawRequest(port,
        "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType
            + "\r\nContent-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form);
}

QList<RawHttpResponse> parseResponses(QByteArray data, bool headRequest)
{
    QList<RawHttpResponse> responses;
    RawHttpResponse response;
    // Works on its own copy of the bytes. An incomplete answer at the end is dropped.
    while (takeResponse(data, headRequest, response))
        responses.append(response);
    return responses;
}
