/*
 * Listens on a free loopback port and answers each request as the test's handler decides. Each
 * connection gets a buffer that readyRead fills until a whole request is there; the request is
 * then recorded, handed to m_handler and answered, and the connection closes. Everything runs on
 * the event loop of the server's thread, so a test must keep that loop running to get an answer.
 */
#include "support/scripted_http_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("ScriptedHttpServer cannot listen: %s", qPrintable(m_server.errorString()));
}

void ScriptedHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // A request may arrive in several pieces; the lambda shares ownership of this buffer,
        // which keeps it alive between them.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = QString::fromLatin1(first.value(1));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Lines without a name before the colon are skipped, and a repeated header keeps
                // its last value.
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and a length of 10, 74 bytes
            // are needed. Until then the next readyRead parses again from the start.
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            // Recorded before the handler runs, so requests() also holds those left hanging.
            m_requests.append(request);

            const Reply reply = m_handler ? m_handler(request) : Reply {};
            if (reply.hang)
                return;
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
                + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(reply.body.size())
                + (reply.location.isEmpty() ? QByteArray() : "\r\nLocation: " + reply.location)
                + "\r\nConnection: close\r\n\r\n" + reply.body;
            // Captures copies, since a delayed answer is sent after this lambda has returned.
            const auto send = [socket, answer] {
                socket->write(answer);
                socket->disconnectFromHost();
            };
            // With the socket as context, the timer's call is dropped if the socket is deleted
            // first.
            if (reply.delayMs > 0)
                QTimer::singleShot(reply.delayMs, socket, send);
            else
                send();
        });
    }
}
