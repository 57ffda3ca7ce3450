#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

// A loopback HTTP/1.1 server whose answers a test scripts, for the answers a real peer rarely gives
// (malformed bodies, errors, silence). Records every request it receives.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QString path() const { return QUrl(target).path(); }
        QUrlQuery query() const { return QUrlQuery(QUrl(target)); }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        bool hang = false; // accept the request and never answer
        QByteArray location = {}; // sent as the "Location" header when not empty
        int delayMs = 0; // answer after this long (a slow peer)
    };
    using Handler = std::function<Reply(const Request &)>;

    explicit ScriptedHttpServer(Handler handler = {}, QObject *parent = nullptr);

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void accept();

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
};
