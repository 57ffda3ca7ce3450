/*
 * Starts the payment sandbox as a child process, learns its address from the first line it prints,
 * and sends it HTTP requests on behalf of a test. The constructor does not throw: a failed start
 * leaves the base URL empty and a text in the error, so a test checks isRunning() before using the
 * other calls. Those calls share one blocking send, which runs a local event loop until the reply
 * has finished.
 */
#include "support/papi_sandbox_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTimer>

PapiSandboxProcess::PapiSandboxProcess()
{
    QString binary = qEnvironmentVariable("PAPI_SANDBOX_BIN");
    // The fallback path is relative to the test executable, not to the current directory.
    if (binary.isEmpty())
        binary = QDir(QCoreApplication::applicationDirPath())
                     .filePath(QStringLiteral("../tools/papi-sandbox/papi-sandbox"));
    if (!QFileInfo(binary).isExecutable()) {
        m_error = QStringLiteral("papi-sandbox not found at %1: build the papi-sandbox target").arg(binary);
        return;
    }
    // The child's error output goes straight to the test's own, while standard output stays
    // readable for the address line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the child pick a free port, which it then reports.
    m_process.start(binary,
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--api-key"), QLatin1String(kApiKey),
            QStringLiteral("--capture-api-key"), QLatin1String(kCaptureApiKey)});
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return;
    }
    // Waits until a full line is there, since a chunk may hold only part of one. It also stops
    // when 5 seconds pass without output or the child exits; the line is then rejected below.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) { }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const QString prefix = QStringLiteral("listening on ");
    if (!line.startsWith(prefix)) {
        m_error = QStringLiteral("unexpected first line: ") + line;
        return;
    }
    m_baseUrl = line.mid(prefix.size());
}

PapiSandboxProcess::~PapiSandboxProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // A polite stop gets 3 seconds before the kill; the last wait collects the killed process
        // before QProcess is destroyed.
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
}

PapiSandboxProcess::Answer PapiSandboxProcess::send(const QByteArray &method, const QUrl &url,
    const QByteArray &contentType, const QByteArray &body, const QByteArray &token)
{
    QNetworkRequest request(url);
    // Redirects are not followed, because decide() needs the Location header itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A sandbox told to hang would otherwise block the loop below for good; after 10 seconds the
    // reply finishes with an error.
    request.setTransferTimeout(10000);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!token.isEmpty())
        request.setRawHeader("Token", token);
    QNetworkReply *reply = m_client.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without an HTTP answer the status attribute is invalid and reads as 0.
    Answer answer {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Location")};
    reply->deleteLater();
    return answer;
}

QUrl PapiSandboxProcess::decide(const QUrl &paymentLink, const QString &decision)
{
    const Answer answer = send(
        "POST", paymentLink, "application/x-www-form-urlencoded", "decision=" + QUrl::toPercentEncoding(decision));
    return QUrl(QString::fromUtf8(answer.location));
}

void PapiSandboxProcess::control(const nlohmann::ordered_json &modes)
{
    const Answer answer = send("POST", QUrl(m_baseUrl + QStringLiteral("/__control")), "application/json",
        QByteArray::fromStdString(modes.dump()), kApiKey);
    // Throws at once, as a test would otherwise go on with the previous modes in force.
    if (answer.status != 200)
        throw std::runtime_error("papi-sandbox refused the control request: " + std::to_string(answer.status));
}

void PapiSandboxProcess::postToCapture(const QString &captureUrl, const nlohmann::ordered_json &body)
{
    // The answer is ignored, so a failed delivery is not reported here.
    send("POST", QUrl(captureUrl), "application/json", QByteArray::fromStdString(body.dump()));
}
