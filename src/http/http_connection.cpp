#include "http/http_connection.h"

#include "http/http_response.h"

#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Pieces handed to the system in one call: the heads and bodies of a few answers.
constexpr int kMaxPiecesPerSend = 16;

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

HttpConnection::HttpConnection(
    qintptr descriptor, QString clientAddress, const HttpLimits &limits, RequestHandler handler, QObject *parent)
    : QObject(parent)
    , m_descriptor(int(descriptor))
    , m_clientAddress(std::move(clientAddress))
    , m_limits(limits)
    , m_handler(std::move(handler))
    , m_readNotifier(QSocketNotifier::Read)
    , m_writeNotifier(QSocketNotifier::Write)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimer);
    const int flags = ::fcntl(m_descriptor, F_GETFL);
    if (flags < 0 || (!(flags & O_NONBLOCK) && ::fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK) != 0)) {
        ::close(m_descriptor);
        m_closed = m_closing = true;
        deleteLater();
        return;
    }
    // Every answer leaves in one call: nothing is gained by holding its last segment back.
    const int noDelay = 1;
    ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    // The kernel keeps no more unsent bytes for this client than its own queue may hold (it doubles the value
    // asked for its bookkeeping): clients that pipeline requests and never read cannot pile up the kernel's
    // TCP memory until the connections of everybody else are reset.
    const int sendBuffer = int(kMaxPendingOutputBytes / 2);
    ::setsockopt(m_descriptor, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    m_readNotifier.setSocket(m_descriptor);
    m_writeNotifier.setSocket(m_descriptor);
    connect(&m_readNotifier, &QSocketNotifier::activated, this, &HttpConnection::onReadable);
    connect(&m_writeNotifier, &QSocketNotifier::activated, this, &HttpConnection::onWritable);
    m_readNotifier.setEnabled(true);
    updateTimers();
}

HttpConnection::~HttpConnection()
{
    if (!m_closed) {
        m_readNotifier.setEnabled(false);
        m_writeNotifier.setEnabled(false);
        ::close(m_descriptor);
    }
}

bool HttpConnection::readingPaused() const
{
    return answersOwed() >= quint64(kMaxPendingAnswers) || m_outputBytes + m_readyBytes > kMaxPendingOutputBytes;
}

// Requests are still read and parsed (rather than dropped, or left in the system's buffers).
bool HttpConnection::reading() const
{
    return !m_closing && !m_refused && !m_inputEnded && !readingPaused()
        && m_parser.stage() != HttpRequestParser::Stage::Done;
}

void HttpConnection::dropReady()
{
    m_ready.clear();
    m_readyBytes = 0;
}

void HttpConnection::onReadable()
{
    m_readScheduled = false;
    if (m_closed)
        return;
    if (m_closing || m_refused || m_parser.stage() == HttpRequestParser::Stage::Done) {
        dropInput();
        return;
    }
    if (!m_unread.isEmpty()) {
        qsizetype consumed = 0;
        readFrom(m_unread.constData(), m_unread.size(), consumed);
        if (m_closed)
            return;
        if (consumed < m_unread.size()) {
            m_unread.remove(0, consumed);
            updateInterest();
            updateTimers();
            return;
        }
        m_unread = QByteArray(); // given back, not kept for the next time
    }
    char buffer[kReadChunkBytes];
    while (reading()) {
        const ssize_t size = ::recv(m_descriptor, buffer, sizeof buffer, 0);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            if (!wouldBlock(errno))
                closeNow();
            break;
        }
        if (size == 0) {
            peerClosed();
            break;
        }
        qsizetype consumed = 0;
        readFrom(buffer, qsizetype(size), consumed);
        if (m_closed)
            return;
        if (consumed < size && !m_refused && !m_closing && m_parser.stage() != HttpRequestParser::Stage::Done) {
            m_unread = QByteArray(buffer + consumed, qsizetype(size) - consumed);
            break;
        }
        if (size < qsizetype(sizeof buffer))
            break; // all there was: the notifier tells when more comes
    }
    if (m_closed)
        return;
    if (m_parser.stage() == HttpRequestParser::Stage::Done || m_refused)
        dropInput();
    if (m_closed)
        return;
    if (m_parser.awaitsContinue() && m_continuedRequest != m_parser.requestsBegun() && answersOwed() == 0) {
        // The client waits for a word before it sends the body it announced; every earlier answer is out.
        m_continuedRequest = m_parser.requestsBegun();
        m_output.push_back(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
        m_outputBytes += m_output.back().size();
        send();
        if (m_closed)
            return;
    }
    updateInterest();
    updateTimers();
}

// Nothing more is parsed: what still comes is read and dropped.
void HttpConnection::dropInput()
{
    char buffer[kReadChunkBytes];
    while (!m_closed && !m_inputEnded) {
        const ssize_t size = ::recv(m_descriptor, buffer, sizeof buffer, 0);
        if (size > 0)
            continue;
        if (size == 0)
            peerClosed();
        else if (errno == EINTR)
            continue;
        else if (!wouldBlock(errno))
            closeNow();
        break;
    }
    updateInterest();
}

// The client sent its last byte: it waits for nothing more. What was handed to the system still goes out.
void HttpConnection::peerClosed()
{
    m_inputEnded = true;
    if (!m_closing) {
        m_closing = true;
        dropReady();
    }
    m_readDeadline = SteadyClock::time_point::max();
    closeAfterOutput();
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
            if (m_closed)
                return;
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
    m_readDeadline = SteadyClock::time_point::max();
    m_wait = Wait::None;
    complete(m_nextSequence++, HttpResponse::text(status, text).serialize(false, true), false);
}

void HttpConnection::complete(quint64 sequence, HttpMessage message, bool keepAlive)
{
    if (m_closing)
        return;
    if (sequence == m_nextToWrite) {
        // The answer every earlier one has gone before (the usual case): out at once, with any that waited
        // behind it.
        enqueue(std::move(message), keepAlive);
        flush();
    } else {
        m_readyBytes += message.head.size() + message.body.size();
        m_ready.emplace(sequence, std::make_pair(std::move(message), keepAlive));
    }
    if (m_closed)
        return;
    if (!readingPaused() && !m_unread.isEmpty())
        scheduleRead();
    updateInterest();
    updateTimers();
}

// Hands the answers that are next in order to the system.
void HttpConnection::flush()
{
    while (!m_closing) {
        auto next = m_ready.find(m_nextToWrite);
        if (next == m_ready.end())
            break;
        auto answer = m_ready.extract(next);
        m_readyBytes -= answer.mapped().first.head.size() + answer.mapped().first.body.size();
        enqueue(std::move(answer.mapped().first), answer.mapped().second);
    }
    send();
    if (!m_closed)
        closeAfterOutput();
}

// The next answer in order joins the output.
void HttpConnection::enqueue(HttpMessage &&message, bool keepAlive)
{
    m_outputBytes += message.head.size() + message.body.size();
    // The body stays the bytes the route handed over (a stored page is shared, not copied).
    m_output.push_back(std::move(message.head));
    if (!message.body.isEmpty())
        m_output.push_back(std::move(message.body));
    ++m_nextToWrite;
    if (!keepAlive) {
        m_closing = true;
        dropReady();
        m_readDeadline = SteadyClock::time_point::max();
        if (m_refused) {
            // Stop sending once the answer is out, but keep dropping what the client still sends for a
            // moment, so that it reads the answer instead of a reset.
            QTimer::singleShot(kRefusalLinger, this, &HttpConnection::closeNow);
        }
    }
}

// Writes what the system takes of the output, several pieces in one call.
void HttpConnection::send()
{
    bool progress = false;
    while (!m_output.empty() && !m_closed) {
        iovec pieces[kMaxPiecesPerSend];
        int count = 0;
        for (auto piece = m_output.begin(); piece != m_output.end() && count < kMaxPiecesPerSend; ++piece) {
            const qsizetype skip = count == 0 ? m_sentOfFirst : 0;
            pieces[count].iov_base = const_cast<char *>(piece->constData() + skip);
            pieces[count].iov_len = size_t(piece->size() - skip);
            ++count;
        }
        msghdr header {};
        header.msg_iov = pieces;
        header.msg_iovlen = size_t(count);
        ssize_t sent = ::sendmsg(m_descriptor, &header, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (!wouldBlock(errno))
                closeNow(); // the client is gone
            break;
        }
        progress = progress || sent > 0;
        m_outputBytes -= sent;
        while (sent > 0) {
            const qsizetype left = m_output.front().size() - m_sentOfFirst;
            if (sent < left) {
                m_sentOfFirst += qsizetype(sent);
                break;
            }
            sent -= left;
            m_output.pop_front();
            m_sentOfFirst = 0;
        }
        if (!m_output.empty() && count < kMaxPiecesPerSend)
            break; // the system took part of it: it is full for now
    }
    if (m_closed)
        return;
    if (m_output.empty())
        m_writeDeadline = SteadyClock::time_point::max();
    else if (progress || m_writeDeadline == SteadyClock::time_point::max())
        m_writeDeadline = SteadyClock::now() + m_limits.writeStallTimeout; // the client takes its answers
    armTimer();
}

void HttpConnection::onWritable()
{
    if (m_closed)
        return;
    send();
    if (m_closed)
        return;
    closeAfterOutput();
    if (m_closed)
        return;
    if (!readingPaused() && !m_unread.isEmpty())
        scheduleRead();
    updateInterest();
    updateTimers();
}

// A connection that takes no more answers ends once its output is out; after a refusal, its sending side
// only, while what the client still sends is dropped until the linger ends.
void HttpConnection::closeAfterOutput()
{
    if (!m_closing || !m_output.empty())
        return;
    if (m_refused && !m_inputEnded) {
        if (!m_lingering) {
            m_lingering = true;
            ::shutdown(m_descriptor, SHUT_WR);
        }
        return;
    }
    closeNow();
}

void HttpConnection::updateInterest()
{
    if (m_closed)
        return;
    const bool dropping = m_closing || m_refused || m_parser.stage() == HttpRequestParser::Stage::Done;
    m_readNotifier.setEnabled(!m_inputEnded && (dropping || !readingPaused()));
    m_writeNotifier.setEnabled(!m_output.empty());
}

void HttpConnection::scheduleRead()
{
    // Bytes already taken from the socket raise no further notification: read them from the event loop.
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &HttpConnection::onReadable, Qt::QueuedConnection);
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
        if (answersOwed() == 0 && m_output.empty() && m_unread.isEmpty())
            wait = Wait::Idle;
        break;
    case HttpRequestParser::Stage::Done:
        break;
    }
    if (readingPaused())
        wait = Wait::None; // the server is behind, not the client
    // A wait is timed from its start: the head from its first byte, the idle time from the last request.
    const quint64 request = m_parser.requestsBegun();
    if (wait == m_wait && request == m_waitRequest)
        return;
    m_wait = wait;
    m_waitRequest = request;
    const SteadyClock::time_point now = SteadyClock::now();
    switch (wait) {
    case Wait::None:
        m_readDeadline = SteadyClock::time_point::max();
        break;
    case Wait::Head:
        m_readDeadline = now + m_limits.headerTimeout;
        break;
    case Wait::Body:
        m_readDeadline = now + m_limits.bodyTimeout;
        break;
    case Wait::Idle:
        m_readDeadline = now + m_limits.idleTimeout;
        break;
    }
    armTimer();
}

void HttpConnection::armTimer()
{
    const SteadyClock::time_point due = std::min(m_readDeadline, m_writeDeadline);
    if (due == SteadyClock::time_point::max() || (m_timer.isActive() && m_timerDue <= due))
        return; // nothing to wait for, or the timer fires first and looks again
    m_timerDue = due;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - SteadyClock::now());
    m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
}

void HttpConnection::onTimer()
{
    m_timerDue = SteadyClock::time_point::max();
    if (m_closed)
        return;
    const SteadyClock::time_point now = SteadyClock::now();
    if (now >= m_writeDeadline) {
        closeNow(); // the client takes none of its answers
        return;
    }
    if (now >= m_readDeadline) {
        m_readDeadline = SteadyClock::time_point::max();
        onReadTimeout();
        if (m_closed)
            return;
    }
    armTimer();
}

void HttpConnection::onReadTimeout()
{
    if (m_closing || m_refused)
        return;
    if (m_wait == Wait::Idle) {
        m_closing = true;
        closeAfterOutput();
        return;
    }
    refuse(408, "Request Timeout");
}

void HttpConnection::closeNow()
{
    if (m_closed)
        return;
    m_closed = m_closing = true;
    dropReady();
    m_output.clear();
    m_outputBytes = 0;
    m_unread = QByteArray();
    m_timer.stop();
    m_readNotifier.setEnabled(false);
    m_writeNotifier.setEnabled(false);
    ::close(m_descriptor);
    deleteLater();
}
