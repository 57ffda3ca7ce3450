#include "http/http_acceptor.h"

#include <QDateTime>

#include <cstdio>

HttpAcceptor::HttpAcceptor(Accept accept, QObject *parent)
    : QTcpServer(parent)
    , m_accept(std::move(accept))
{
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        if (isListening())
            resumeAccepting();
    });
    connect(this, &QTcpServer::acceptError, this, &HttpAcceptor::onAcceptError);
}

void HttpAcceptor::incomingConnection(qintptr descriptor)
{
    m_accept(descriptor);
}

void HttpAcceptor::onAcceptError(QAbstractSocket::SocketError error)
{
    // The waiting connections stay queued in the kernel and are accepted once descriptors are free again.
    pauseAccepting();
    m_resume.start(kAcceptBackoff);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastWarning < 60 * 1000)
        return;
    m_lastWarning = now;
    const QByteArray line = "WARNING - "
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1()
        + " new connections cannot be accepted (" + errorString().toLocal8Bit() + ", error "
        + QByteArray::number(int(error)) + "): accepting pauses and retries\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
