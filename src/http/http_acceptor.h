#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

// The listening socket of the local web server. QTcpServer binds it; the connections are accepted here,
// each descriptor handed with its peer's address to `accept`, which owns it from then on. When accepting
// fails for lack of descriptors or memory, accepting pauses for kAcceptBackoff: the waiting clients stay
// queued in the kernel instead of the server trying again and again at full speed.
class HttpAcceptor : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAcceptBackoff {200};
    static constexpr int kListenBacklog = 1024;
    // Connections accepted in one go before the event loop gets a turn.
    static constexpr int kAcceptBurst = 128;
    using Accept = std::function<void(qintptr descriptor, const QHostAddress &peer)>;

    HttpAcceptor(Accept accept, QObject *parent);
    ~HttpAcceptor() override;

    // Binds address:port (port 0 picks a free one); false when it cannot (see serverError()).
    bool listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const { return m_server.serverPort(); }
    QAbstractSocket::SocketError serverError() const { return m_server.serverError(); }
    QString errorString() const { return m_server.errorString(); }
    void close();

private:
    void acceptPending();
    void backOff(int error);

    Accept m_accept;
    QTcpServer m_server;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_resume;
    qint64 m_lastWarning = 0;
};
