#pragma once

#include "sandbox_reply.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// One payment link handed out by the sandbox, with what the merchant asked for.
struct PaymentLink {
    enum class State { open, paid, refused };

    QString id;
    QString url;
    QString notificationToken;
    double amount = 0;
    QString clientName;
    QString reference;
    QString description;
    QString successUrl;
    QString failureUrl;
    QString notificationUrl;
    int validDuration = 0;
    QString provider;
    std::optional<QString> payerPhone;
    QString testReason;
    bool isTestMode = true;
    QDateTime createdAt;
    QDateTime expiresAt;

    State state = State::open;
    // Payer-side reference, made when the payer decides.
    QString paymentReference;
    // Outcome of posting the notification: empty while none was sent.
    QString notificationDelivery;

    bool isExpiredAt(const QDateTime &now) const { return state == State::open && now >= expiresAt; }
};

// The outcome of a payer's decision on the payment page.
struct PaymentDecision {
    // Set when the decision is refused (unknown, decided or expired link, unknown decision).
    int refusalStatus = 0;
    QString refusalMessage;
    QString linkId;
    QString notificationUrl;
    nlohmann::ordered_json notification;
    QString returnUrl;
};

// The payment-link endpoint: checks the "Token" header and the body of POST /dashboard/api/payment-links,
// keeps the links, and can be switched to a failure mode to play a broken or misbehaving service.
class PaymentLinkApi {
public:
    explicit PaymentLinkApi(QString apiKey);

    static QStringList modeNames();

    // Scheme, host, port (and optional path prefix) of the links handed out.
    void setLinkBaseUrl(const QString &baseUrl);
    const QString &linkBaseUrl() const { return m_linkBaseUrl; }

    bool acceptsToken(const QByteArray &token) const;

    // Switches the failure mode; `times` > 0 returns to "normal" after that many link requests.
    // Throws std::invalid_argument for an unknown mode.
    void setMode(const QString &mode, const QString &message = {}, int times = 0);
    const QString &mode() const { return m_mode; }
    const QString &modeMessage() const { return m_modeMessage; }
    int remainingTimes() const { return m_remainingTimes; }

    SandboxReply createPaymentLink(const QByteArray &token, const QByteArray &contentType, const QByteArray &body);

    const PaymentLink *link(const QString &id) const;
    QList<const PaymentLink *> links() const;

    // "pay" or "refuse": closes the link and builds the notification to post.
    PaymentDecision decide(const QString &linkId, const QString &decision);
    void recordDelivery(const QString &linkId, const QString &outcome);

private:
    SandboxReply answerInMode(const QString &mode, const QString &message);
    SandboxReply createLink(const QByteArray &contentType, const QByteArray &body);

    QString m_apiKey;
    QString m_linkBaseUrl;
    QString m_mode = QStringLiteral("normal");
    QString m_modeMessage;
    int m_remainingTimes = 0;
    QHash<QString, PaymentLink> m_links;
    QStringList m_linkOrder;
};
