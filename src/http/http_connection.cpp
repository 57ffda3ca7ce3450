#include "http/http_connection.h"

#include "http/http_response.h"

#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

HttpConnection::HttpConnection(
    qintptr descriptor, QString clientAddress, const HttpLimits &limits, RequestHandler handler, QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_clientAddress(std::move(clientAddress))
    , m_limits(limits)
    , m_handler(std::move(handler))
{
    m_readTimer.setSingleShot(true);
    m_writeTimer.setSingleShot(true);
    connect(&m_readTimer, &QTimer::timeout, this, &HttpConnection::onReadTimeout);
    connect(&m_writeTimer, &QTimer::timeout, this, &HttpConnection::closeNow);
    if (!m_socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        m_closing = true;
        deleteLater();
        return;
    }
    // Qt reads no more than this ahead of the parser: a client that sends faster than it is answered
    // waits in its own buffers, not in ours.
    m_socket->setReadBufferSize(kReadChunkBytes);
    connect(m_socket, &QIODevice::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QIODevice::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(m_socket, &QAbstractSocket::disconnected, this, [this] {
        m_closing = true;
        dropReady();
        m_readTimer.stop();
        m_writeTimer.stop();
        deleteLater();
    });
    updateTimers();
}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::readingPaused() const
{
    return answersOwed() >= quint64(kMaxPendingAnswers)
        || m_socket->bytesToWrite() + m_readyBytes > kMaxPendingOutputBytes;
}

void HttpConnection::dropReady()
{
    m_ready.clear();
    m_readyBytes = 0;
}

void HttpConnection::onReadyRead()
{
    m_readScheduled = false;
    if (m_closing || m_refused || m_parser.stage() == HttpRequestParser::Stage::Done) {
        dropInput();
        return;
    }
    if (!m_unread.isEmpty()) {
        qsizetype consumed = 0;
        readFrom(m_unread.constData(), m_unread.size(), consumed);
        if (consumed < m_unread.size()) {
            m_unread.remove(0, consumed);
            updateTimers();
            return;
        }
        m_unread = QByteArray(); // given back, not kept for the next time
    }
    char buffer[kReadChunkBytes];
    while (!m_closing && !m_refused && !readingPaused() && m_parser.stage() != HttpRequestParser::Stage::Done) {
        const qint64 size = m_socket->read(buffer, sizeof buffer);
        if (size <= 0)
            break;
        qsizetype consumed = 0;
        readFrom(buffer, qsizetype(size), consumed);
        if (consumed < size && !m_refused && !m_closing && m_parser.stage() != HttpRequestParser::Stage::Done) {
            m_unread = QByteArray(buffer + consumed, qsizetype(size) - consumed);
            break;
        }
    }
    if (m_closing)
        return;
    if (m_parser.stage() == HttpRequestParser::Stage::Done || m_refused)
        dropInput();
    if (m_parser.awaitsContinue() && m_continuedRequest != m_parser.requestsBegun() && answersOwed() == 0) {
        // The client waits for a word before it sends the body it announced; every earlier answer is out.
        m_continuedRequest = m_parser.requestsBegun();
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    updateTimers();
}

// Nothing more is parsed: what still comes is read and dropped.
void HttpConnection::dropInput()
{
    if (m_socket->isOpen())
        m_socket->skip(m_socket->bytesAvailable());
}

// Parses the bytes, a request at a time, while reading is not paused; `consumed` tells how far it got.
void HttpConnection::readFrom(const char *data, qsizetype size, qsizetype &consumed)
{
    while (consumed < size && !m_closing && !m_refused && !readingPaused()) {
        std::optional<HttpRequestParser::Parsed> parsed;
        const qsizetype read = m_parser.feed(data + consumed, size - consumed, parsed);
        consumed += read;
        if (parsed) {
            const Slot slot {m_nextSequence++, parsed->keepAlive};
            parsed->request.clientAddress = m_clientAddress;
            m_handler(*this, std::move(parsed->request), slot);
        }
        if (const auto &refusal = m_parser.refusal()) {
            refuse(refusal->status, refusal->text);
            return;
        }
        if (m_parser.stage() == HttpRequestParser::Stage::Done)
            return;
        if (read == 0 && !parsed)
            return;
    }
}

void HttpConnection::refuse(int status, const QByteArray &text)
{
    if (m_refused || m_closing)
        return;
    m_refused = true;
    m_unread = QByteArray();
    m_readTimer.stop();
    m_wait = Wait::None;
    complete(m_nextSequence++, HttpResponse::text(status, text).serialize(false, true), false);
}

void HttpConnection::complete(quint64 sequence, HttpMessage message, bool keepAlive)
{
    if (m_closing)
        return;
    m_readyBytes += message.head.size() + message.body.size();
    m_ready.emplace(sequence, std::make_pair(std::move(message), keepAlive));
    flush();
    if (m_closing)
        return;
    if (!readingPaused() && (m_socket->bytesAvailable() > 0 || !m_unread.isEmpty()))
        scheduleRead();
    updateTimers();
}

void HttpConnection::flush()
{
    while (!m_closing) {
        auto next = m_ready.find(m_nextToWrite);
        if (next == m_ready.end())
            return;
        const bool keepAlive = next->second.second;
        const HttpMessage &message = next->second.first;
        m_readyBytes -= message.head.size() + message.body.size();
        if (m_socket->bytesToWrite() == 0 && !message.body.isEmpty()
            && message.body.size() < HttpResponse::kSharedBodyBytes) {
            // The client takes its answers: a small one leaves in one piece, head and body together.
            m_socket->write(message.head + message.body);
        } else {
            // A large body, or one queued behind unsent answers, stays the bytes the route handed over
            // (a stored page is shared, not copied for every client that does not read).
            m_socket->write(message.head);
            if (!message.body.isEmpty())
                m_socket->write(message.body);
        }

        m_ready.erase(next);
        ++m_nextToWrite;
        if (m_socket->bytesToWrite() > 0 && !m_writeTimer.isActive())
            m_writeTimer.start(m_limits.writeStallTimeout);
        if (!keepAlive) {
            m_closing = true;
            dropReady();
            m_readTimer.stop();
            if (m_refused) {
                // Stop sending once the answer is out, but keep dropping what the client still sends for
                // a moment, so that it reads the answer instead of a reset.
                if (m_socket->bytesToWrite() == 0)
                    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
                QTimer::singleShot(kRefusalLinger, this, &HttpConnection::closeNow);
            } else {
                m_socket->disconnectFromHost();
            }
        }
    }
}

void HttpConnection::onBytesWritten()
{
    if (m_socket->bytesToWrite() > 0) {
        m_writeTimer.start(m_limits.writeStallTimeout); // the client takes its answers: it has time again
        return;
    }
    m_writeTimer.stop();
    if (m_closing) {
        if (m_refused && m_socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        return;
    }
    if (m_socket->bytesAvailable() > 0 || !m_unread.isEmpty())
        scheduleRead();
    updateTimers();
}

void HttpConnection::scheduleRead()
{
    // Bytes already taken from the socket raise no further readyRead: read them from the event loop.
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

void HttpConnection::updateTimers()
{
    if (m_closing || m_refused)
        return;
    Wait wait = Wait::None;
    switch (m_parser.stage()) {
    case HttpRequestParser::Stage::Head:
        wait = Wait::Head;
        break;
    case HttpRequestParser::Stage::Body:
        wait = Wait::Body;
        break;
    case HttpRequestParser::Stage::Idle:
        // Idle only once every answer is out: a handler still at work keeps the connection open.
        if (answersOwed() == 0 && m_socket->bytesToWrite() == 0 && m_unread.isEmpty())
            wait = Wait::Idle;
        break;
    case HttpRequestParser::Stage::Done:
        break;
    }
    if (readingPaused())
        wait = Wait::None; // the server is behind, not the client
    const quint64 request = m_parser.requestsBegun();
    if (wait == m_wait && (wait == Wait::Idle || request == m_waitRequest))
        return;
    m_wait = wait;
    m_waitRequest = request;
    switch (wait) {
    case Wait::None:
        m_readTimer.stop();
        break;
    case Wait::Head:
        m_readTimer.start(m_limits.headerTimeout);
        break;
    case Wait::Body:
        m_readTimer.start(m_limits.bodyTimeout);
        break;
    case Wait::Idle:
        m_readTimer.start(m_limits.idleTimeout);
        break;
    }
}

void HttpConnection::onReadTimeout()
{
    if (m_closing || m_refused)
        return;
    if (m_wait == Wait::Idle) {
        m_closing = true;
        m_socket->disconnectFromHost();
        return;
    }
    refuse(408, "Request Timeout");
}

void HttpConnection::closeNow()
{
    m_closing = true;
    dropReady();
    m_readTimer.stop();
    m_writeTimer.stop();
    m_socket->abort();
    deleteLater();
}
