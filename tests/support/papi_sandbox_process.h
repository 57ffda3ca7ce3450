#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

// The local Papi stand-in (tools/papi-sandbox) run as a child process on a free loopback port, with a
// few calls a test makes as the payer or the operator.
class PapiSandboxProcess {
public:
    static constexpr const char *kApiKey = "sandbox-key";
    static constexpr const char *kCaptureApiKey = "capture-key";

    // Starts the binary of $PAPI_SANDBOX_BIN, else the one built beside the tests.
    PapiSandboxProcess();
    ~PapiSandboxProcess();

    bool isRunning() const { return !m_baseUrl.isEmpty(); }
    const QString &error() const { return m_error; }
    const QString &baseUrl() const { return m_baseUrl; }
    QString captureUrl(const QString &token = QStringLiteral("servora-test")) const { return m_baseUrl + "/" + token; }

    // The payer's decision on a link's page ("pay" or "refuse"); returns where the browser is sent.
    QUrl decide(const QUrl &paymentLink, const QString &decision);
    // Switches the failure modes ({"mode": "hang"}, {"captureMode": "fail500"}...).
    void control(const nlohmann::ordered_json &modes);
    // Posts a request to a capture URL, as Papi would.
    void postToCapture(const QString &captureUrl, const nlohmann::ordered_json &body);

private:
    struct Answer {
        int status = 0;
        QByteArray location;
    };
    Answer send(const QByteArray &method, const QUrl &url, const QByteArray &contentType, const QByteArray &body,
        const QByteArray &token = {});

    QProcess m_process;
    QNetworkAccessManager m_client;
    QString m_baseUrl;
    QString m_error;
};
