#include "http/http_listener.h"

#include "common/errors.h"
#include "http/http_acceptor.h"

#include <QDateTime>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <stdexcept>
#include <typeinfo>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Every idle client holds a descriptor: allow as many as the system lets this process have.
void raiseOpenFileLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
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

HttpListener::HttpListener(const HttpRouter &router, QObject *parent)
    : QObject(parent)
    , m_router(router)
{
    // The heap keeps what it frees for the next pages it builds; what closed connections left behind
    // (bodies, answers) is handed back to the system at most once a second.
    m_giveBackMemory.setSingleShot(true);
    m_giveBackMemory.setInterval(std::chrono::seconds(1));
    connect(&m_giveBackMemory, &QTimer::timeout, this, [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

HttpListener::~HttpListener()
{
    // The connections go first, while the counts they give back still exist.
    closeAll();
    qDeleteAll(findChildren<HttpConnection *>(QString(), Qt::FindDirectChildrenOnly));
}

quint16 HttpListener::listenOn(const QHostAddress &address, quint16 port)
{
    raiseOpenFileLimit();
    auto *acceptor
        = new HttpAcceptor([this](qintptr descriptor, const QHostAddress &peer) { accept(descriptor, peer); }, this);
    if (!acceptor->listen(address, port)) {
        const QString message = acceptor->errorString();
        const bool inUse = acceptor->serverError() == QAbstractSocket::AddressInUseError;
        delete acceptor;
        if (inUse)
            throw std::runtime_error(QStringLiteral("Le port %1 est déjà utilisé, sans doute par un autre Servora "
                                                    "déjà démarré sur cet ordinateur. Arrêtez l’autre serveur ou "
                                                    "fermez le programme qui occupe ce port, puis réessayez.")
                                         .arg(port)
                                         .toStdString());
        throw std::runtime_error(
            QStringLiteral("Impossible d'écouter sur le port %1: %2").arg(port).arg(message).toStdString());
    }
    delete m_acceptor;
    m_acceptor = acceptor;
    return acceptor->serverPort();
}

quint16 HttpListener::port() const
{
    return m_acceptor ? m_acceptor->serverPort() : 0;
}

void HttpListener::closeAll()
{
    if (m_acceptor)
        m_acceptor->close();
    const QList<HttpConnection *> connections = findChildren<HttpConnection *>(QString(), Qt::FindDirectChildrenOnly);
    for (HttpConnection *connection : connections)
        connection->closeNow();
}

void HttpListener::accept(qintptr descriptor, const QHostAddress &peer)
{
    const QString address = peer.toString();
    // Only this computer itself (127.0.0.1, ::1): the rest of 127/8 are other clients, as every other address.
    const bool thisComputer = peer.isEqual(QHostAddress(QHostAddress::LocalHost), QHostAddress::TolerantConversion)
        || peer.isEqual(QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress::StrictConversion);
    const bool counted = !(m_limits.loopbackUncounted && thisComputer);
    if (counted) {
        int &open = m_openPerAddress[address];
        if (open >= m_limits.maxConnectionsPerAddress) {
            // One client already holds its share: this connection is closed before it costs anything.
            if (open == 0)
                m_openPerAddress.remove(address);
            ::close(int(descriptor));
            return;
        }
        ++open;
    }
    auto *connection = new HttpConnection(
        descriptor, address, m_limits,
        [this](HttpConnection &connection, HttpRequest &&request, HttpConnection::Slot slot) {
            dispatch(connection, std::move(request), slot);
        },
        this);
    connect(connection, &QObject::destroyed, this, [this, address, counted] { connectionClosed(address, counted); });
}

void HttpListener::connectionClosed(const QString &address, bool counted)
{
    if (counted)
        release(address);
    if (!m_giveBackMemory.isActive())
        m_giveBackMemory.start();
}

void HttpListener::release(const QString &address)
{
    const auto found = m_openPerAddress.find(address);
    if (found != m_openPerAddress.end() && --found.value() <= 0)
        m_openPerAddress.erase(found);
}

void HttpListener::dispatch(HttpConnection &connection, HttpRequest &&request, HttpConnection::Slot slot)
{
    const bool headOnly = request.method == HttpRequest::Method::Head;
    const HttpRouter::Route *route = m_router.match(request);
    if (route && route->changesState && (headOnly || request.isPrefetch)) {
        // Only a person's own GET may change something: a HEAD, a link preview or a prefetch is
        // answered without running the route.
        HttpResponse refusal = HttpResponse::text(405, "Method Not Allowed");
        refusal.allow = "GET";
        connection.complete(slot.sequence, refusal.serialize(headOnly, !slot.keepAlive), slot.keepAlive);
        return;
    }
    if (!route) {
        // A known path asked with another method is told which ones it answers.
        const QByteArray allowed = m_router.allowedMethods(request);
        HttpResponse refusal = allowed.isEmpty() ? HttpResponse::text(404, "Route not found")
                                                 : HttpResponse::text(405, "Method Not Allowed");
        refusal.allow = allowed;
        connection.complete(slot.sequence, refusal.serialize(headOnly, !slot.keepAlive), slot.keepAlive);
        return;
    }
    answer(QPointer<HttpConnection>(&connection), slot, std::move(request), route);
}
