#include "support/printer_sandbox_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QThread>
#include <QUrl>

#include <stdexcept>

namespace {

QString printerSandboxBinary()
{
    const QString configured = qEnvironmentVariable("PRINTER_SANDBOX_BIN");
    if (!configured.isEmpty())
        return configured;
    // Resolved from the test program's own folder, so the current directory doesn't matter.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../tools/printer-sandbox/printer-sandbox"));
}

// The port of the URL in a line the stand-in prints first ("listening on tcp://127.0.0.1:9100").
quint16 announcedPort(const QString &line, const QString &prefix)
{
    if (!line.startsWith(prefix))
        return 0;
    // QUrl::port() gives -1 for a URL without a port, which the next line turns into 0, the same
    // answer as for a wrong prefix.
    const int port = QUrl(line.mid(prefix.size())).port();
    return port > 0 ? static_cast<quint16>(port) : 0;
}

QString readFileText(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as an empty text, so a caller can't tell it from an empty
    // job.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

PrinterSandboxProcess::PrinterSandboxProcess(const QString &mode, int paperMillimetres)
{
    const QString binary = printerSandboxBinary();
    if (!QFileInfo(binary).isExecutable()) {
        m_error = QStringLiteral("printer-sandbox not found at %1: build the printer-sandbox target").arg(binary);
        return;
    }
    // Standard output must stay captured, because the ports are read from it below; only the error
    // output goes through to the test's own.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(binary,
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0"),
            QStringLiteral("--out"), m_directory.path(), QStringLiteral("--width"), QString::number(paperMillimetres),
            QStringLiteral("--mode"), mode});
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return;
    }
    QStringList lines;
    while (lines.size() < 2) {
        // Both lines may arrive in one chunk, so the buffer is checked before waiting; the wait
        // gives up after 5 seconds without new data.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) { }
        if (!m_process.canReadLine())
            break;
        lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    }
    m_port = lines.size() > 0 ? announcedPort(lines.at(0), QStringLiteral("listening on ")) : 0;
    m_controlPort = lines.size() > 1 ? announcedPort(lines.at(1), QStringLiteral("control on ")) : 0;
    if (!isRunning())
        m_error = QStringLiteral("unexpected first lines: ") + lines.join(QStringLiteral(" | "));
}

PrinterSandboxProcess::~PrinterSandboxProcess()
{
    // The child is ended before the members are destroyed, so that it has stopped writing by the
    // time m_directory removes the folder.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QByteArray PrinterSandboxProcess::control(const QByteArray &method, const QByteArray &body, int *status)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/__control").arg(m_controlPort)));
    request.setTransferTimeout(10000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_client.sendCustomRequest(request, method, body);
    // The local loop makes the call synchronous. finished also comes after an error or the
    // 10-second transfer time-out, and the status is then 0 if no HTTP answer came.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

void PrinterSandboxProcess::setMode(const QString &mode)
{
    int status = 0;
    const QByteArray answer
        = control("POST", QJsonDocument(QJsonObject {{QStringLiteral("mode"), mode}}).toJson(), &status);
    if (status != 200)
        throw std::runtime_error("printer-sandbox refused the mode " + mode.toStdString() + ": "
            + std::to_string(status) + " " + answer.toStdString());
}

QJsonObject PrinterSandboxProcess::state()
{
    int status = 0;
    const QByteArray answer = control("GET", {}, &status);
    // On failure the empty object makes jobCount() 0, so waitForJobs() goes on polling.
    return status == 200 ? QJsonDocument::fromJson(answer).object() : QJsonObject {};
}

bool PrinterSandboxProcess::waitForJobs(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The count is checked before the deadline, so jobs already stored give true even with a
    // time-out of 0.
    while (jobCount() < count) {
        if (deadline.hasExpired())
            return false;
        // Lets sockets and timers of the test's own thread go on working while it waits for the
        // print.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

QString PrinterSandboxProcess::jobFile(int number, const char *suffix) const
{
    // The number is padded to four digits: job 7 with "bin" is job-0007.bin.
    return QDir(m_directory.path())
        .filePath(QStringLiteral("job-%1.%2").arg(number, 4, 10, QLatin1Char('0')).arg(QLatin1String(suffix)));
}

QByteArray PrinterSandboxProcess::jobBytes(int number) const
{
    QFile file(jobFile(number, "bin"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString PrinterSandboxProcess::jobText(int number) const
{
    return readFileText(jobFile(number, "txt"));
}

QString PrinterSandboxProcess::jobMarkedText(int number) const
{
    return readFileText(jobFile(number, "marked.txt"));
}

QString PrinterSandboxProcess::jobImagePath(int number) const
{
    return jobFile(number, "png");
}
