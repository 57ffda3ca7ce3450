#pragma once

#include "capture_store.h"
#include "payment_link_api.h"
#include "sandbox_options.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <list>
#include <memory>

class QHttpServerRequest;
class QHttpServerResponder;
class SandboxHttpServer;

// The sandbox on one loopback port: the payment-link API, the payers' pages and the capture service, plus
// the control endpoint "/__control" that switches the failure modes.
class SandboxServer : public QObject {
    Q_OBJECT

public:
    explicit SandboxServer(const SandboxOptions &options, QObject *parent = nullptr);
    ~SandboxServer() override;

    // Listens on 127.0.0.1 and returns the port bound. Throws std::runtime_error when it cannot.
    quint16 listen(quint16 port);
    QString baseUrl() const { return m_baseUrl; }

    PaymentLinkApi &paymentLinks() { return m_links; }
    CaptureStore &captures() { return m_captures; }
    // Requests kept unanswered by a "hang" mode whose client is still connected.
    qsizetype heldRequestCount() const;

private:
    // A request answered later: its connection may be gone by then.
    struct Held {
        enum class Target { paymentLink, listing };
        Target target = Target::paymentLink;
        QPointer<QTcpSocket> socket;
        std::unique_ptr<QHttpServerResponder> responder;
        QByteArray token;
        QByteArray contentType;
        QByteArray body;
        QString captureToken;
        QUrlQuery query;
    };

    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void handleControl(const QHttpServerRequest &request, QHttpServerResponder &responder);
    void handleDecision(const QString &linkId, const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void hold(Held held);
    void releaseHeld(Held::Target target);
    nlohmann::ordered_json controlState() const;

    QString m_baseUrl;
    bool m_fixedBaseUrl = false;
    std::unique_ptr<SandboxHttpServer> m_http;
    PaymentLinkApi m_links;
    CaptureStore m_captures;
    std::list<Held> m_held;
    // Declared last so that it goes first: its pending replies still find everything above alive.
    QNetworkAccessManager m_network;
};
