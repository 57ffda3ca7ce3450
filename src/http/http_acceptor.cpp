/*
 * Accepts connections on a non-blocking listening socket and hands each descriptor to a callback.
 * A socket notifier starts acceptPending(), which drains the kernel's queue in bounded bursts. An
 * error that is not tied to one client goes to backOff(), which disables the notifier until a
 * single-shot timer enables it again. listen() creates the notifier and close() removes it, so a
 * null m_notifier means that nothing is being accepted.
 */
#include "http/http_acceptor.h"

#include <QDateTime>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>

namespace {

// The peer as a plain address; an IPv4 peer seen through an IPv6 socket reads as IPv4.
QHostAddress peerAddress(const sockaddr_storage &storage)
{
    const QHostAddress address(reinterpret_cast<const sockaddr *>(&storage));
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : address;
}

} // namespace

HttpAcceptor::HttpAcceptor(Accept accept, QObject *parent)
    : QObject(parent)
    , m_accept(std::move(accept))
{
    m_server.setListenBacklogSize(kListenBacklog);
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
}

HttpAcceptor::~HttpAcceptor()
{
    close();
}

bool HttpAcceptor::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server.listen(address, port))
        return false;
    // QTcpServer keeps the socket; accepting is done here, where a failure can be told from "no more
    // waiting connections".
    m_server.pauseAccepting();
    m_notifier = std::make_unique<QSocketNotifier>(m_server.socketDescriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &HttpAcceptor::acceptPending);
    return true;
}

void HttpAcceptor::close()
{
    m_resume.stop();
    m_notifier.reset();
    m_server.close();
}

void HttpAcceptor::acceptPending()
{
    const int listening = int(m_server.socketDescriptor());
    // A callback that calls close() clears m_notifier, which ends the loop before the next
    // accept4. Clients left after a full burst keep the socket readable, so the notifier fires
    // again.
    for (int i = 0; i < kAcceptBurst && m_notifier; ++i) {
        sockaddr_storage peer {};
        socklen_t length = sizeof peer;
        const int descriptor
            = ::accept4(listening, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            m_accept(descriptor, peerAddress(peer));
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue; // that one client gave up: the next may be there
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            // The queue is empty: the normal end of a burst.
            return;
        default:
            backOff(errno);
            return;
        }
    }
}

void HttpAcceptor::backOff(int error)
{
    // The client still queued keeps the socket readable, so an enabled notifier would fire again
    // at once.
    m_notifier->setEnabled(false);
    m_resume.start(kAcceptBackoff);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At most one warning a minute: failures repeating every 200 ms would otherwise print about
    // 300 lines. Zero means none was printed yet, so the first failure is reported.
    if (m_lastWarning != 0 && now - m_lastWarning < 60 * 1000)
        return;
    m_lastWarning = now;
    const QByteArray line = "WARNING - "
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1()
        + " new connections cannot be accepted (" + std::strerror(error) + "): accepting pauses and retries\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
