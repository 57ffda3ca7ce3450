#pragma once

#include "models/checkout_result.h"
#include "models/payment_attempt_details.h"
#include "payments/cashier_decisions.h"
#include "payments/payment_context.h"

#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>

// What Papi says about a payment: its notifications (read back from the capture service by the poller,
// or posted to the server), and the customer's browser coming back to the success or failure address.
// A "SUCCESS" creates the order at once, through the cashier's confirmation of an accepted attempt.
//
// The operations are bodies run inside a turn of the payment queue (PaymentService takes it), except the
// look at the capture service, which runs before that turn.
class PaymentNotifications {
public:
    PaymentNotifications(PaymentContext &context, CashierDecisions &decisions);
    PaymentNotifications(const PaymentNotifications &) = delete;
    PaymentNotifications &operator=(const PaymentNotifications &) = delete;

    // Raises a RejectedNotification (a StateError) for a notification that names no attempt or carries the
    // wrong token, a MalformedNotification for wrong JSON types.
    void handleNotification(const nlohmann::ordered_json &notification);

    // The customer's browser back from Papi, in two steps. First, outside the queue, the latest notification
    // the capture service holds for the attempt when it is a Papi payment still waiting (nothing otherwise,
    // or when the service cannot be read; raises "Tentative de paiement introuvable." for an unknown token).
    QCoro::Task<std::optional<nlohmann::ordered_json>> capturedNotificationFor(QString attemptToken);
    // Then, queued, the attempt read again, the notification applied if it still waits for one, and judged.
    CheckoutResult markPaymentSuccessful(
        const QString &attemptToken, const std::optional<nlohmann::ordered_json> &captured);
    CheckoutResult markPaymentFailed(
        const QString &attemptToken, const std::optional<nlohmann::ordered_json> &captured);

    // The "PAY-" reference the notification answers; empty when it names none.
    static QString extractMerchantPaymentReference(const nlohmann::ordered_json &notification);
    // The payer's own reference, when the notification gives one other than the merchant's.
    static std::optional<QString> extractProviderPaymentReference(
        const nlohmann::ordered_json &notification, const QString &merchantReference);

private:
    // A Papi attempt without order, still "processing": what a captured notification may decide.
    static bool awaitsCapturedNotification(const PaymentAttemptDetails &details);
    // What the guest reads of a success that came after the cashier refused the payment.
    static QString paidAfterRefusalMessage(const PaymentAttemptDetails &details);
    PaymentAttemptDetails refreshedAttempt(
        const QString &attemptToken, const std::optional<nlohmann::ordered_json> &captured);

    PaymentContext &m_context;
    CashierDecisions &m_decisions;
};
