#pragma once

#include "models/checkout_result.h"
#include "models/order_draft_item.h"
#include "models/payment_attempt_details.h"
#include "payments/payment_context.h"

#include <QList>
#include <QString>

#include <optional>

// The cashier's side of a payment: confirming an accepted attempt into an order, refusing it, the list of
// attempts waiting for a decision, and the payment reference a customer hands in for the cashier to check.
// The conversion of an accepted attempt into an order is also the automatic confirmation of Papi payments.
//
// The operations are bodies run inside a turn of the payment queue (PaymentService takes it), except
// pendingApprovals, a read.
class CashierDecisions {
public:
    explicit CashierDecisions(PaymentContext &context);
    CashierDecisions(const CashierDecisions &) = delete;
    CashierDecisions &operator=(const CashierDecisions &) = delete;

    CheckoutResult confirmPayment(qint64 attemptId);
    CheckoutResult refusePayment(qint64 attemptId);
    CheckoutResult submitCustomerPaymentReference(const QString &reference, const QString &token);
    // Accepted, still pending at the cashier and without order; newest first. Each line tells what the
    // shelf would lack if the payment were confirmed now (`stockShortfall`).
    QList<PaymentAttemptDetails> pendingApprovals();

    // In one commit: the attempt's hold consumed, its order created and linked. Raises (changing nothing)
    // when the attempt has no hold or no line, or when the stock cannot cover it.
    CheckoutResult confirmAcceptedAttempt(const PaymentAttemptDetails &details, qint64 attemptId,
        const std::optional<QString> &providerReference, const QString &message);
    // The customer's reference, else the merchant's, else the attempt token: the reference an order carries.
    static QString bestPaymentReferenceForAttempt(const PaymentAttemptDetails &details);

private:
    QString requireReservationGroupToken(qint64 attemptId);
    QList<OrderDraftItem> loadOrderDraftItems(qint64 attemptId);
    void markStockShortfalls(PaymentAttemptDetails &details, const QString &groupToken);

    PaymentContext &m_context;
};
