#pragma once

#include "models/checkout_result.h"
#include "models/payment_attempt_details.h"

#include <QString>

#include <optional>

// Vocabulary and result helpers shared by the roles of PaymentService.
namespace PaymentAttemptOutcome {

inline const QString kProcessing = QStringLiteral("processing");
inline const QString kAccepted = QStringLiteral("accepted");
inline const QString kRefused = QStringLiteral("refused");
inline const QString kTechnicalError = QStringLiteral("technical_error");

// Cashier statuses beyond "pending", "confirmed" and "refused": a mobile-money success that arrived
// after the cashier refused the payment waits for the cashier's choice ("paid_after_refusal"), then
// either becomes an order ("confirmed") or money to give back ("to_refund").
inline const QString kCashierPending = QStringLiteral("pending");
inline const QString kCashierConfirmed = QStringLiteral("confirmed");
inline const QString kPaidAfterRefusal = QStringLiteral("paid_after_refusal");
inline const QString kToRefund = QStringLiteral("to_refund");

inline const QString kAlreadyConfirmedMessage = QStringLiteral("La commande a déjà été confirmée.");
inline const QString kAlreadyRefusedMessage = QStringLiteral("Cette tentative a déjà été refusée par la caisse.");

inline bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

inline CheckoutResult makeResult(bool success, const QString &status, const QString &message)
{
    CheckoutResult result;
    result.success = success;
    result.status = status;
    result.message = message;
    return result;
}

// The customer's reference when there is one, else the merchant reference.
inline std::optional<QString> customerOrProviderReference(const PaymentAttemptDetails &details)
{
    return isBlank(details.customerPaymentReference) ? details.providerReference : details.customerPaymentReference;
}

} // namespace PaymentAttemptOutcome
