#pragma once

#include "job_store.h"
#include "printer_sandbox_options.h"

#include <QJsonObject>
#include <QObject>

#include <memory>

class PrinterPort;
class ControlHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

// The network printer stand-in: the printer's raw port (ESC/POS over TCP, as on port 9100) and a small
// HTTP control port. GET /__control answers the state as JSON; POST /__control {"mode": "paper-out"}
// switches the mode and answers the new state (400 for an unknown mode).
class PrinterSandbox : public QObject {
    Q_OBJECT

public:
    explicit PrinterSandbox(const PrinterSandboxOptions &options, QObject *parent = nullptr);
    ~PrinterSandbox() override;

    // Both listen on 127.0.0.1 and return the port bound. Throw std::runtime_error when they cannot.
    quint16 listen(quint16 port);
    quint16 listenControl(quint16 port);

    PrinterMode mode() const { return m_mode; }
    // Leaving "hang" closes the connections it held (the printer restarted).
    void setMode(PrinterMode mode);

    const JobStore &jobs() const { return m_jobs; }
    int discardedJobs() const { return m_discarded; }
    int statusRequests() const { return m_statusRequests; }
    int heldConnections() const { return static_cast<int>(m_held.size()); }
    QJsonObject state() const;

    // Called by the connections.
    unsigned char statusAnswer(EscPos::StatusKind kind) const;
    void countStatusRequest() { ++m_statusRequests; }
    // Stores the job, or throws it away while the paper is out or the cover open.
    void receiveJob(const QByteArray &bytes);

private:
    void accept(qintptr descriptor);
    void closeHeld();
    void handleControl(const QHttpServerRequest &request, QHttpServerResponder &&responder);

    PrinterMode m_mode;
    JobStore m_jobs;
    int m_discarded = 0;
    int m_statusRequests = 0;
    std::vector<qintptr> m_held;
    std::unique_ptr<PrinterPort> m_port;
    std::unique_ptr<ControlHttpServer> m_control;
};
