#pragma once

#include "http/http_connection.h"
#include "http/http_limits.h"
#include "http/http_router.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

class HttpAcceptor;

// The listening side of the local web server: it accepts connections, at most
// HttpLimits::maxConnectionsPerAddress open at once from one address, gives each an HttpConnection and
// runs the router's handlers for their requests. Every answer goes out through its connection, in request
// order, and only while the client is still connected.
class HttpListener : public QObject {
    Q_OBJECT
public:
    explicit HttpListener(const HttpRouter &router, QObject *parent = nullptr);
    ~HttpListener() override;

    // Replaces the time-outs and caps for connections accepted from now on (tests use short ones).
    void setLimits(const HttpLimits &limits) { m_limits = limits; }

    // Binds address:port (port 0 picks a free one); raises std::runtime_error when it cannot. The
    // process's open-file limit is raised to its hard limit first, so that many idle clients do not use
    // up the descriptors.
    quint16 listenOn(const QHostAddress &address, quint16 port);
    quint16 port() const;
    // Stops listening and closes every open connection at once.
    void closeAll();

private:
    void accept(qintptr descriptor, const QHostAddress &peer);
    void release(const QString &address);
    void connectionClosed(const QString &address, bool counted);
    void dispatch(HttpConnection &connection, HttpRequest &&request, HttpConnection::Slot slot);

    const HttpRouter &m_router;
    HttpLimits m_limits;
    HttpAcceptor *m_acceptor = nullptr;
    QHash<QString, int> m_openPerAddress;
    QTimer m_giveBackMemory;
};
