#include "http/http_listener.h"

#include "common/errors.h"
#include "http/http_connection.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <stdexcept>
#include <typeinfo>

namespace {

HttpRequest::Method methodOf(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return HttpRequest::Method::Get;
    case QHttpServerRequest::Method::Head:
        return HttpRequest::Method::Head;
    case QHttpServerRequest::Method::Post:
        return HttpRequest::Method::Post;
    default:
        return HttpRequest::Method::Other;
    }
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

// The peer's address as text; an IPv4 peer seen through an IPv6 socket reads as plain IPv4.
QString clientAddressOf(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4).toString() : address.toString();
}

// Browsers announce speculative requests with one of these headers; their values name the purpose.
bool announcesPrefetch(const QByteArray &name, const QByteArray &value)
{
    const bool purposeHeader = name.compare("sec-purpose", Qt::CaseInsensitive) == 0
        || name.compare("purpose", Qt::CaseInsensitive) == 0 || name.compare("x-purpose", Qt::CaseInsensitive) == 0
        || name.compare("x-moz", Qt::CaseInsensitive) == 0;
    if (!purposeHeader)
        return false;
    const QByteArray lower = value.toLower();
    return lower.contains("prefetch") || lower.contains("preview") || lower.contains("prerender");
}

// Whether a Host header value ("name", "name:port", "[v6]", "[v6]:port") states a port.
bool statesPort(const QByteArray &host)
{
    const QByteArray value = host.trimmed();
    const qsizetype colon = value.lastIndexOf(':');
    if (colon < 0)
        return false;
    return !value.startsWith('[') || colon > value.lastIndexOf(']');
}

HttpRequest copyRequest(const QHttpServerRequest &request)
{
    HttpRequest copy;
    copy.method = methodOf(request.method());
    copy.methodName = methodName(request.method());
    copy.url = request.url();
    copy.path = copy.url.path(QUrl::FullyEncoded).toUtf8();
    copy.hasQuery = copy.url.hasQuery();
    copy.query = copy.url.query(QUrl::FullyEncoded).toUtf8();
    copy.body = request.body();
    const auto headers = request.headers();
    bool typeSeen = false;
    for (const auto &[name, value] : headers) {
        if (!typeSeen && name.compare("content-type", Qt::CaseInsensitive) == 0) {
            copy.contentType = value;
            typeSeen = true;
        }
        copy.headers.emplace_back(name, value);
        if (announcesPrefetch(name, value))
            copy.isPrefetch = true;
        // Qt fills in port 0 when the Host header names none: the address as the client wrote it has none.
        if (name.compare("host", Qt::CaseInsensitive) == 0 && !statesPort(value))
            copy.url.setPort(-1);
    }
    return copy;
}

void logFailure(const HttpRequest &request, const QString &failure)
{
    const QString line = QStringLiteral("ERROR - ")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u' ' + request.target()
        + u'\n' + failure + u'\n';
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// The failure's text, then its type (C++ exceptions carry no stack trace).
QString describeFailure(const std::exception &error)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString type = QString::fromLatin1(status == 0 && name ? name : typeid(error).name());
    std::free(name);
    return describeError(error) + QStringLiteral("\n    thrown as ") + type;
}

// Runs one matched route and hands its answer (or the generic error) to the connection if it is still
// there. The request lives in this frame for as long as the handler runs.
QCoro::Task<> answer(
    QPointer<HttpConnection> connection, HttpConnection::Slot slot, HttpRequest request, const HttpRouter::Route *route)
{
    HttpResponse response;
    try {
        response = co_await route->handler(request);
    } catch (const HttpRefusal &refusal) {
        response = refusal.response;
    } catch (const std::exception &error) {
        logFailure(request, describeFailure(error));
        response = HttpResponse::text(500, "Internal Server Error");
    } catch (...) {
        logFailure(request, QStringLiteral("unknown failure"));
        response = HttpResponse::text(500, "Internal Server Error");
    }
    if (!connection)
        co_return; // the client went away meanwhile
    const bool headOnly = request.method == HttpRequest::Method::Head;
    connection->complete(slot.sequence, response.serialize(headOnly, !slot.keepAlive), slot.keepAlive);
}

} // namespace

HttpTcpServer::HttpTcpServer(QObject *parser, QObject *parent)
    : QTcpServer(parent)
    , m_parser(parser)
{
}

QTcpSocket *HttpTcpServer::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    if (socket)
        new HttpConnection(socket, m_parser);
    return socket;
}

HttpListener::HttpListener(const HttpRouter &router, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_router(router)
{
}

quint16 HttpListener::listenOn(const QHostAddress &address, quint16 port)
{
    auto *server = new HttpTcpServer(this, this);
    if (!server->listen(address, port)) {
        const QString message = server->errorString();
        const bool inUse = server->serverError() == QAbstractSocket::AddressInUseError;
        delete server;
        if (inUse)
            throw std::runtime_error(QStringLiteral("Le port %1 est déjà utilisé, sans doute par un autre Servora "
                                                    "déjà démarré sur cet ordinateur. Arrêtez l’autre serveur ou "
                                                    "fermez le programme qui occupe ce port, puis réessayez.")
                                         .arg(port)
                                         .toStdString());
        throw std::runtime_error(
            QStringLiteral("Impossible d'écouter sur le port %1: %2").arg(port).arg(message).toStdString());
    }
    bind(server);
    m_tcpServer = server;
    return server->serverPort();
}

quint16 HttpListener::port() const
{
    return m_tcpServer ? m_tcpServer->serverPort() : 0;
}

void HttpListener::closeAll()
{
    if (!m_tcpServer)
        return;
    m_tcpServer->close();
    const QList<HttpConnection *> connections
        = m_tcpServer->findChildren<HttpConnection *>(QStringLiteral("servora-http-connection"));
    for (HttpConnection *connection : connections)
        connection->closeNow();
}

bool HttpListener::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    HttpConnection *connection = HttpConnection::of(socket);
    if (!connection)
        return false;
    const HttpConnection::Slot slot = connection->reserve();
    HttpRequest copy = copyRequest(request);
    copy.clientAddress = clientAddressOf(socket->peerAddress());
    const HttpRouter::Route *route = m_router.match(copy);
    if (route && route->changesState && (copy.method == HttpRequest::Method::Head || copy.isPrefetch)) {
        // Only a person's own GET may change something: a HEAD, a link preview or a prefetch is
        // answered without running the route.
        const bool headOnly = copy.method == HttpRequest::Method::Head;
        HttpResponse refusal = HttpResponse::text(405, "Method Not Allowed");
        refusal.allow = "GET";
        connection->complete(slot.sequence, refusal.serialize(headOnly, !slot.keepAlive), slot.keepAlive);
        return true;
    }
    if (!route) {
        const bool headOnly = copy.method == HttpRequest::Method::Head;
        connection->complete(slot.sequence,
            HttpResponse::text(404, "Route not found").serialize(headOnly, !slot.keepAlive), slot.keepAlive);
        return true;
    }
    answer(QPointer<HttpConnection>(connection), slot, std::move(copy), route);
    return true;
}

void HttpListener::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // Only reached for a socket that has no connection object, which the accepting server never leaves.
    if (socket)
        socket->abort();
}
