#pragma once

#include "http/http_router.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QTcpServer>

class HttpConnection;

// Accepts connections and gives each an HttpConnection before the request parser sees its bytes.
class HttpTcpServer : public QTcpServer {
    Q_OBJECT
public:
    HttpTcpServer(QObject *parser, QObject *parent);
    QTcpSocket *nextPendingConnection() override;

private:
    QPointer<QObject> m_parser;
};

// The listening side of the local web server: Qt's HTTP request parser feeding our router. Every answer
// goes out through the connection's HttpConnection, in request order, and only while the client is
// still connected.
class HttpListener : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit HttpListener(const HttpRouter &router, QObject *parent = nullptr);

    // Binds address:port (port 0 picks a free one); raises std::runtime_error when it cannot.
    quint16 listenOn(const QHostAddress &address, quint16 port);
    quint16 port() const;
    // Stops listening and closes every open connection at once.
    void closeAll();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    const HttpRouter &m_router;
    HttpTcpServer *m_tcpServer = nullptr;
};
