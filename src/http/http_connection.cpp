#include "http/http_connection.h"

#include "http/http_response.h"

#include <QTimer>

#include <sys/socket.h>

namespace {

bool iequals(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, QObject *parser)
    : QObject(socket)
    , m_socket(socket)
    , m_parser(parser)
{
    setObjectName(QStringLiteral("servora-http-connection"));
    // Connected before the parser's own handler, so it runs first on every readyRead.
    connect(socket, &QIODevice::readyRead, this, &HttpConnection::onReadyRead);
}

HttpConnection *HttpConnection::of(QTcpSocket *socket)
{
    return socket
        ? socket->findChild<HttpConnection *>(QStringLiteral("servora-http-connection"), Qt::FindDirectChildrenOnly)
        : nullptr;
}

void HttpConnection::onReadyRead()
{
    if (m_state == State::Refused) {
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    // Everything before the read position was consumed by the parser's earlier reads: the new bytes start
    // at the read position.
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
        return;
    const QByteArray fresh = m_socket->peek(available);
    inspect(fresh.constData(), fresh.size());
}

void HttpConnection::inspect(const char *data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size && m_state != State::Refused) {
        switch (m_state) {
        case State::Head: {
            const char *end = static_cast<const char *>(memchr(data + i, '\n', size_t(size - i)));
            const qsizetype take = end ? (end - (data + i)) + 1 : size - i;
            m_head.append(data + i, take);
            i += take;
            if (m_head.size() > kMaxHeadBytes) {
                refuse(431, "Request Header Fields Too Large");
                return;
            }
            // Blank lines before a request line are tolerated, as the parser does.
            if (m_head == "\r\n" || m_head == "\n") {
                m_head.clear();
                break;
            }
            if (m_head.endsWith("\r\n\r\n") || m_head.endsWith("\n\n")) {
                if (!headComplete())
                    return;
            }
            break;
        }
        case State::Body: {
            const qint64 take = std::min<qint64>(m_remaining, size - i);
            i += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_state = State::Head;
            break;
        }
        case State::ChunkSize:
        case State::Trailers: {
            const char c = data[i++];
            if (c != '\n') {
                if (m_line.size() > 4096) {
                    refuse(400, "Bad Request");
                    return;
                }
                m_line.append(c);
                break;
            }
            QByteArray line = m_line.trimmed();
            m_line.clear();
            if (m_state == State::Trailers) {
                if (line.isEmpty())
                    m_state = State::Head;
                break;
            }
            const qsizetype semicolon = line.indexOf(';');
            if (semicolon >= 0)
                line.truncate(semicolon);
            bool ok = false;
            const qint64 chunk = line.trimmed().toLongLong(&ok, 16);
            if (!ok || chunk < 0) {
                refuse(400, "Bad Request");
                return;
            }
            if (chunk == 0) {
                m_state = State::Trailers;
                break;
            }
            m_bodyBytes += chunk;
            if (m_bodyBytes > kMaxBodyBytes) {
                refuse(413, "Payload Too Large");
                return;
            }
            m_remaining = chunk;
            m_state = State::ChunkData;
            break;
        }
        case State::ChunkData: {
            const qint64 take = std::min<qint64>(m_remaining, size - i);
            i += take;
            m_remaining -= take;
            if (m_remaining == 0) {
                m_remaining = 2;
                m_state = State::ChunkEnd;
            }
            break;
        }
        case State::ChunkEnd: {
            const qint64 take = std::min<qint64>(m_remaining, size - i);
            i += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_state = State::ChunkSize;
            break;
        }
        case State::Refused:
            return;
        }
    }
}

bool HttpConnection::headComplete()
{
    const QList<QByteArray> lines = m_head.split('\n');
    m_head.clear();
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        refuse(400, "Bad Request");
        return false;
    }
    const bool http10 = requestLine.at(2) == "HTTP/1.0";
    bool keepAlive = !http10;
    bool chunked = false;
    qint64 length = 0;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QByteArray &line = lines.at(n);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArrayView name = QByteArrayView(line).first(colon).trimmed();
        const QByteArray value = line.sliced(colon + 1).trimmed();
        if (iequals(name, "content-length")) {
            bool ok = false;
            length = value.toLongLong(&ok);
            if (!ok || length < 0) {
                refuse(400, "Bad Request");
                return false;
            }
        } else if (iequals(name, "transfer-encoding")) {
            chunked = value.toLower().contains("chunked");
        } else if (iequals(name, "connection")) {
            const QByteArray lowered = value.toLower();
            if (lowered.contains("close"))
                keepAlive = false;
            else if (lowered.contains("keep-alive"))
                keepAlive = true;
        }
    }
    if (chunked) {
        m_bodyBytes = 0;
        m_state = State::ChunkSize;
    } else if (length > kMaxBodyBytes) {
        refuse(413, "Payload Too Large");
        return false;
    } else {
        m_remaining = length;
        m_state = length > 0 ? State::Body : State::Head;
    }
    m_keepAliveOfParsed.push_back(keepAlive);
    return true;
}

void HttpConnection::refuse(int status, const QByteArray &text)
{
    m_state = State::Refused;
    // From now on the parser gets nothing more from this connection.
    if (m_parser)
        disconnect(m_socket, &QIODevice::readyRead, m_parser, nullptr);
    m_socket->skip(m_socket->bytesAvailable());
    const Slot slot {m_nextSequence++, false};
    complete(slot.sequence, HttpResponse::text(status, text).serialize(false, true), false);
}

HttpConnection::Slot HttpConnection::reserve()
{
    Slot slot;
    slot.sequence = m_nextSequence++;
    if (!m_keepAliveOfParsed.empty()) {
        slot.keepAlive = m_keepAliveOfParsed.front();
        m_keepAliveOfParsed.pop_front();
    }
    if (m_nextSequence - m_nextToWrite > quint64(kMaxPendingAnswers))
        QTimer::singleShot(0, this, &HttpConnection::closeNow);
    return slot;
}

void HttpConnection::complete(quint64 sequence, QByteArray message, bool keepAlive)
{
    if (m_closing)
        return;
    m_ready.emplace(sequence, std::make_pair(std::move(message), keepAlive));
    flush();
}

void HttpConnection::flush()
{
    while (!m_closing) {
        auto next = m_ready.find(m_nextToWrite);
        if (next == m_ready.end())
            return;
        if (m_socket->bytesToWrite() > kMaxPendingOutputBytes) {
            // The client sends requests without reading the answers: drop it rather than buffer forever.
            closeNow();
            return;
        }
        const bool keepAlive = next->second.second;
        m_socket->write(next->second.first);
        m_ready.erase(next);
        ++m_nextToWrite;
        if (!keepAlive) {
            m_closing = true;
            m_ready.clear();
            if (m_state == State::Refused) {
                // Stop sending but keep discarding what the client still sends, so that it reads the answer
                // instead of a reset; give it two seconds.
                connect(m_socket, &QIODevice::bytesWritten, this, [this] {
                    if (m_socket->bytesToWrite() == 0)
                        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
                });
                QTimer::singleShot(2000, this, &HttpConnection::closeNow);
            } else {
                m_socket->disconnectFromHost();
            }
        }
    }
}

void HttpConnection::closeNow()
{
    m_closing = true;
    m_ready.clear();
    m_socket->abort();
}
