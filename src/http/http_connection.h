#pragma once

#include "http/http_limits.h"
#include "http/http_request_parser.h"
#include "http/http_response.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>

// The server's side of one client connection: it owns the socket's descriptor, reads its bytes straight
// into its own HttpRequestParser and hands each complete request to the listener. It
//  - writes the answers in the order of the requests even when their handlers finish out of order (head
//    and body in one system call, a stored page shared rather than copied), and none once the client is
//    gone;
//  - refuses (400, 413, 431) what the parser refuses, answers what came before, and reads nothing after;
//  - closes a connection whose head or body does not arrive in time (408), one left idle, and one
//    whose client takes none of its answers;
//  - stops reading while many answers are unsent, so one client cannot make it buffer without end.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kReadChunkBytes = 16 * 1024;
    // Reading pauses while this much of the answers is unsent (handed to the system but not taken by the
    // client, or finished but waiting behind an earlier answer), or this many answers are owed: a client
    // that sends requests without reading the answers costs little.
    static constexpr qint64 kMaxPendingOutputBytes = 256 * 1024;
    static constexpr int kMaxPendingAnswers = 64;
    // After a refusal, what the client still sends is read and dropped this long, so that it sees the
    // answer rather than a reset.
    static constexpr std::chrono::milliseconds kRefusalLinger {2000};

    struct Slot {
        quint64 sequence = 0;
        bool keepAlive = true;
    };
    // Called for each request, in order; the answer is handed back through complete(slot.sequence, ...).
    using RequestHandler = std::function<void(HttpConnection &, HttpRequest &&, Slot)>;

    // Takes over an accepted socket descriptor. `clientAddress` is the peer's address as text.
    HttpConnection(
        qintptr descriptor, QString clientAddress, const HttpLimits &limits, RequestHandler handler, QObject *parent);
    ~HttpConnection() override;

    const QString &clientAddress() const { return m_clientAddress; }

    // Writes the answer once every earlier answer of the connection is written; closes the connection
    // after it when `keepAlive` is false.
    void complete(quint64 sequence, HttpMessage message, bool keepAlive);
    // Drops the connection at once, answers unsent.
    void closeNow();

private:
    using SteadyClock = std::chrono::steady_clock;
    enum class Wait { None, Head, Body, Idle };

    void onReadable();
    void onWritable();
    void readFrom(const char *data, qsizetype size, qsizetype &consumed);
    void dropInput();
    void peerClosed();
    void refuse(int status, const QByteArray &text);
    void flush();
    void enqueue(HttpMessage &&message, bool keepAlive);
    void send();
    void outputDrained();
    void closeAfterOutput();
    void updateInterest();
    void updateTimers();
    void armTimer();
    void onTimer();
    void onReadTimeout();
    void scheduleRead();
    bool readingPaused() const;
    bool reading() const;
    void dropReady();
    quint64 answersOwed() const { return m_nextSequence - m_nextToWrite; }

    int m_descriptor;
    QString m_clientAddress;
    HttpLimits m_limits;
    RequestHandler m_handler;
    HttpRequestParser m_parser;
    QSocketNotifier m_readNotifier;
    QSocketNotifier m_writeNotifier;
    QByteArray m_unread; // bytes read from the socket, not yet parsed, while reading is paused

    // Answers in order, not yet taken by the system: whole byte arrays, the first one from m_sentOfFirst on.
    std::deque<QByteArray> m_output;
    qsizetype m_sentOfFirst = 0;
    qint64 m_outputBytes = 0;

    // One timer for the connection's deadlines, armed for the earliest; a deadline that moves later
    // leaves it alone (it fires, finds the deadline ahead and waits again), so that a busy connection
    // costs no timer work per request.
    QTimer m_timer;
    SteadyClock::time_point m_timerDue = SteadyClock::time_point::max();
    SteadyClock::time_point m_readDeadline = SteadyClock::time_point::max();
    SteadyClock::time_point m_writeDeadline = SteadyClock::time_point::max();
    bool m_lingering = false; // after a refusal, until the linger ends

    Wait m_wait = Wait::None;
    quint64 m_waitRequest = 0;
    quint64 m_continuedRequest = 0;
    quint64 m_nextSequence = 0;
    quint64 m_nextToWrite = 0;
    std::map<quint64, std::pair<HttpMessage, bool>> m_ready;
    qint64 m_readyBytes = 0; // the size of the answers in m_ready
    bool m_refused = false;
    bool m_closing = false; // no further answer is taken; the connection ends once its output is out
    bool m_inputEnded = false; // the client sent its last byte, or the descriptor failed
    bool m_closed = false;
    bool m_readScheduled = false;
};
