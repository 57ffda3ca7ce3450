#pragma once

#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <functional>

// The listening socket of the local web server. Each accepted descriptor goes straight to `accept`, which
// owns it from then on. When accepting fails for lack of descriptors or memory, accepting pauses for
// kAcceptBackoff instead of failing again at once for as long as the shortage lasts.
class HttpAcceptor : public QTcpServer {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAcceptBackoff {200};
    using Accept = std::function<void(qintptr descriptor)>;

    HttpAcceptor(Accept accept, QObject *parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onAcceptError(QAbstractSocket::SocketError error);

    Accept m_accept;
    QTimer m_resume;
    qint64 m_lastWarning = 0;
};
