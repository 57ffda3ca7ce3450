#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <deque>
#include <map>

// The server's side of one client connection, a child of its socket. It sees every byte before the
// request parser does and frames the requests itself, so that it can
//  - answer 413 to a body larger than kMaxBodyBytes as soon as its size is known, without the body ever
//    being read into memory, and 400 to a request line that is not HTTP;
//  - remember per request whether the connection stays open after the answer;
//  - write the answers in the order of the requests even when their handlers finish out of order, skip
//    the answers of a connection that is gone, and drop a client whose unread answers pile up.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    // A client that stops reading while it keeps sending requests is dropped past this much unsent output.
    static constexpr qint64 kMaxPendingOutputBytes = 8 * 1024 * 1024;
    static constexpr int kMaxPendingAnswers = 64;

    struct Slot {
        quint64 sequence = 0;
        bool keepAlive = true;
    };

    // `parser` is the object whose readyRead handler parses the requests of the socket.
    HttpConnection(QTcpSocket *socket, QObject *parser);

    static HttpConnection *of(QTcpSocket *socket);

    // Called for every request the parser hands over, in order: reserves the place of its answer.
    Slot reserve();
    // Writes the answer once every earlier answer of the connection is written.
    void complete(quint64 sequence, QByteArray message, bool keepAlive);

    QTcpSocket *socket() const { return m_socket; }
    void closeNow();

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Refused };

    void onReadyRead();
    void inspect(const char *data, qsizetype size);
    bool headComplete();
    void refuse(int status, const QByteArray &text);
    void flush();

    QTcpSocket *m_socket;
    QPointer<QObject> m_parser;
    State m_state = State::Head;
    QByteArray m_head;
    QByteArray m_line;
    qint64 m_remaining = 0;
    qint64 m_bodyBytes = 0;
    std::deque<bool> m_keepAliveOfParsed; // framed requests not yet handed over by the parser
    quint64 m_nextSequence = 0;
    quint64 m_nextToWrite = 0;
    std::map<quint64, std::pair<QByteArray, bool>> m_ready;
    bool m_closing = false;
};
