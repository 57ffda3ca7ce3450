#pragma once

#include "models/checkout_result.h"
#include "models/payment_attempt_details.h"
#include "models/payment_checkout_mode.h"
#include "payments/payment_context.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

// What a checkout needs beyond its cart and table.
struct PaymentCheckoutOptions {
    std::optional<QString> customerPaymentReference; // manual
    std::optional<QString> papiProvider; // papiSandbox: MVOLA, ORANGE_MONEY, AIRTEL_MONEY
    // papiSandbox: the checkout request's URL as the browser sent it; only its scheme, host and
    // port are used, to build the return URLs.
    std::optional<QUrl> publicBaseUri;
    // The one-time key of the basket form: a second submission of the same form, from the same client
    // address, answers with the attempt the first one created. Ignored unless it has the shape of a key.
    std::optional<QString> formKey = {};
    // The customer's address: bounds the unpaid attempts one client holds at once. Empty: no bound.
    QString clientAddress = {};
};

// Turns a customer's cart into a payment attempt holding its stock: accepted at once and waiting for the
// cashier (manual), or sent to a Papi payment link (papiSandbox). A basket form submitted again answers
// with the attempt its first submission created.
//
// The operations are bodies run inside a turn of the payment queue (PaymentService takes it).
class PaymentCheckout {
public:
    // (product identifier, quantity) in the customer's order.
    using Cart = QList<QPair<qint64, double>>;

    static constexpr int kAttemptHoldSeconds = 300;

    explicit PaymentCheckout(PaymentContext &context);
    PaymentCheckout(const PaymentCheckout &) = delete;
    PaymentCheckout &operator=(const PaymentCheckout &) = delete;

    QCoro::Task<CheckoutResult> checkout(
        PaymentCheckoutMode mode, Cart cart, qint64 tableId, PaymentCheckoutOptions options);
    // What the checkout that created the attempt of this form answered, told from the attempt as it is now;
    // nothing when the form created no attempt.
    std::optional<CheckoutResult> resultForFormKey(
        const QString &clientAddress, qint64 tableId, const std::optional<QString> &formKey);

    // "MVOLA", "ORANGE_MONEY" or "AIRTEL_MONEY" from the customer's choice; raises "Provider Papi invalide.".
    static QString requirePapiProvider(const std::optional<QString> &text);
    // The base's scheme, host and explicit port, with the path and the form-encoded query.
    static QString routeFromBase(const QUrl &base, const QString &path, const QList<QPair<QString, QString>> &query);

private:
    QCoro::Task<CheckoutResult> startPapiSandboxCheckout(QString provider, qint64 attemptId, QString attemptToken,
        QString paymentReference, std::optional<QUrl> publicBaseUri, double total);
    CheckoutResult failPapiCheckoutStartup(const QString &text, qint64 attemptId);
    static QString paymentProviderStorageValue(PaymentCheckoutMode mode, const std::optional<QString> &papiProvider);
    CheckoutResult resultForExistingAttempt(const PaymentAttemptDetails &details);

    PaymentContext &m_context;
};
