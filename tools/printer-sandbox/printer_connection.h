#pragma once

#include "esc_pos_reader.h"

#include <QObject>
#include <QTimer>

class PrinterSandbox;
class QTcpSocket;

// One client of the stand-in's printer port. It answers status requests as they arrive and hands each
// job to the sandbox: a job ends at each cut, and what follows the last cut ends with the connection
// (kept only when it prints or moves something: text, a feed, the drawer).
class PrinterConnection : public QObject {
    Q_OBJECT

public:
    // slow: read 16 bytes every 100 ms instead of everything as it comes.
    PrinterConnection(qintptr descriptor, bool slow, PrinterSandbox &sandbox);

    static constexpr int kSlowChunk = 16;
    static constexpr int kSlowIntervalMs = 100;

private:
    void readAvailable(qint64 limit);
    void consume(const QList<EscPosToken> &tokens);
    void finishJob();
    void closed();

    PrinterSandbox &m_sandbox;
    QTcpSocket *m_socket;
    EscPosReader m_reader;
    QByteArray m_job;
    bool m_jobPrints = false;
    QTimer m_slowTimer;
    bool m_closed = false;
};
