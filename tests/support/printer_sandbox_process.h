#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The network printer stand-in (tools/printer-sandbox) run as a child process on a free loopback port,
// its jobs in a temporary folder of its own, with the calls a test makes to switch its mode and read back
// what it printed.
class PrinterSandboxProcess {
public:
    // Starts the binary of $PRINTER_SANDBOX_BIN, else the one built beside the tests, in that mode
    // ("normal", "paper-out", "cover-open", "hang", "refuse", "slow") on paper of 58 or 80 mm.
    explicit PrinterSandboxProcess(const QString &mode = QStringLiteral("normal"), int paperMillimetres = 80);
    ~PrinterSandboxProcess();

    PrinterSandboxProcess(const PrinterSandboxProcess &) = delete;
    PrinterSandboxProcess &operator=(const PrinterSandboxProcess &) = delete;

    bool isRunning() const { return m_port != 0 && m_controlPort != 0; }
    const QString &error() const { return m_error; }
    // The printer's port on 127.0.0.1.
    quint16 port() const { return m_port; }
    QString directory() const { return m_directory.path(); }

    // Switches the mode; throws std::runtime_error when the stand-in refuses it.
    void setMode(const QString &mode);
    // The control port's state: mode, jobs, discarded, statusRequests, heldConnections.
    QJsonObject state();
    int jobCount() { return state().value(QStringLiteral("jobs")).toInt(); }
    // Waits until at least count jobs are stored; false after the time-out.
    bool waitForJobs(int count, int timeoutMs = 5000);

    // The files of job number (from 1): the bytes received, the paper as text, the text with its style
    // tags, the path of the picture.
    QByteArray jobBytes(int number) const;
    QString jobText(int number) const;
    QString jobMarkedText(int number) const;
    QString jobImagePath(int number) const;

private:
    QByteArray control(const QByteArray &method, const QByteArray &body, int *status);
    QString jobFile(int number, const char *suffix) const;

    QTemporaryDir m_directory;
    QProcess m_process;
    QNetworkAccessManager m_client;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
    QString m_error;
};
