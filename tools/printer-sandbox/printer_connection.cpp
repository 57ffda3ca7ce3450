/*
 * Reads one client's socket, splits its bytes into tokens and gathers them into jobs for the
 * sandbox. Both the readyRead signal and the slow timer lead to readAvailable(), which passes the
 * reader's tokens to consume(). Status requests are answered there and kept out of the job, and a
 * cut hands the job over through finishJob().
 */
#include "printer_connection.h"

#include "printer_sandbox.h"

#include <QTcpSocket>

PrinterConnection::PrinterConnection(qintptr descriptor, bool slow, PrinterSandbox &sandbox)
    : QObject(&sandbox)
    , m_sandbox(sandbox)
    , m_socket(new QTcpSocket(this))
{
    m_socket->setSocketDescriptor(descriptor);
    connect(m_socket, &QTcpSocket::disconnected, this, &PrinterConnection::closed);
    if (slow) {
        // Qt takes no more than this from the system: the rest waits in the kernel, then at the sender.
        m_socket->setReadBufferSize(kSlowChunk);
        m_slowTimer.setInterval(kSlowIntervalMs);
        connect(&m_slowTimer, &QTimer::timeout, this, [this] { readAvailable(kSlowChunk); });
        m_slowTimer.start();
    } else {
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { readAvailable(-1); });
    }
}

void PrinterConnection::readAvailable(qint64 limit)
{
    const QByteArray bytes = limit < 0 ? m_socket->readAll() : m_socket->read(limit);
    if (!bytes.isEmpty())
        consume(m_reader.feed(bytes));
}

void PrinterConnection::consume(const QList<EscPosToken> &tokens)
{
    using Kind = EscPosToken::Kind;
    for (const EscPosToken &token : tokens) {
        if (token.kind == Kind::statusRequest) {
            m_sandbox.countStatusRequest();
            // The range is checked before the cast to StatusKind; a request with another number is
            // counted but gets no answer.
            if (token.value >= 1 && token.value <= 4) {
                const char answer
                    = static_cast<char>(m_sandbox.statusAnswer(static_cast<EscPos::StatusKind>(token.value)));
                m_socket->write(&answer, 1);
            }
            continue;
        }
        m_job += token.bytes;
        if (token.kind == Kind::text || token.kind == Kind::lineFeed || token.kind == Kind::feedLines
            || token.kind == Kind::drawer || token.kind == Kind::cut)
            m_jobPrints = true;
        if (token.kind == Kind::cut)
            finishJob();
    }
}

// Resets the job even when it is not kept, so setup commands alone, such as ESC @ after the last
// cut, do not become a job.
void PrinterConnection::finishJob()
{
    if (m_jobPrints)
        m_sandbox.receiveJob(m_job);
    m_job.clear();
    m_jobPrints = false;
}

void PrinterConnection::closed()
{
    if (m_closed)
        return;
    m_closed = true;
    m_slowTimer.stop();
    // The order matters: the bytes still in the socket may complete a waiting command or contain a
    // cut, so they are read before finish() takes the remainder and the last job is closed.
    consume(m_reader.feed(m_socket->readAll()));
    consume(m_reader.finish());
    finishJob();
    deleteLater();
}
