#pragma once

#include "models/checkout_result.h"
#include "models/order_draft_item.h"
#include "models/payment_attempt_details.h"
#include "payments/payment_context.h"

#include <QList>
#include <QString>

#include <functional>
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

    // Each decision reads the attempt inside its write transaction and changes it only from the state
    // it read (changeFromReadState): two processes deciding at once on one file end with one decision
    // and truthful answers for both.
    CheckoutResult confirmPayment(qint64 attemptId);
    CheckoutResult refusePayment(qint64 attemptId);
    // The two choices on a mobile-money payment that succeeded after the cashier refused it: its order
    // (when the stock is there, beside what other tables hold), or money to give back.
    CheckoutResult createOrderAfterRefusal(qint64 attemptId);
    CheckoutResult markToRefund(qint64 attemptId);
    CheckoutResult submitCustomerPaymentReference(const QString &reference, const QString &token);
    // Accepted, still pending at the cashier and without order; newest first. Each line tells what the
    // shelf would lack if the payment were confirmed now (`stockShortfall`).
    // Each one also tells whether its reservation has run out (`reservationExpired`).
    QList<PaymentAttemptDetails> pendingApprovals();
    // Mobile-money payments that succeeded after the cashier refused them, waiting for the cashier's
    // choice; newest first.
    QList<PaymentAttemptDetails> paidAfterRefusal();

    // In one commit: the attempt read again under the write lock and, when it is still accepted, pending
    // at the cashier and without order, its hold consumed, its order created and linked (the reference
    // the order carries is `reference` of the attempt so read). An attempt decided meanwhile is answered
    // as the cashier's confirmation answers it. Raises (changing nothing) when the attempt has no hold or
    // no line, or when the stock cannot cover it.
    CheckoutResult confirmAcceptedAttempt(qint64 attemptId,
        const std::function<QString(const PaymentAttemptDetails &)> &reference, const QString &message);
    // UPDATE payment_attempts SET `assignments` (with `params`) for the attempt `read`, only while it
    // still holds the payment and cashier statuses read and has no order: true when that one row changed.
    static bool changeFromReadState(
        SqlExecutor &executor, const PaymentAttemptDetails &read, const QString &assignments, Params params);
    // The customer's reference, else the merchant's, else the attempt token: the reference an order carries.
    static QString bestPaymentReferenceForAttempt(const PaymentAttemptDetails &details);

private:
    // The confirmation inside the caller's transaction, from the attempt as read there. `reserveAgain`:
    // the hold is taken anew first (refused when the stock is no longer there).
    CheckoutResult confirmInExecutor(Transaction &transaction, const PaymentAttemptDetails &details,
        const std::optional<QString> &providerReference, const QString &message, bool reserveAgain);
    // The change signals of a new order.
    void confirmed();
    QString requireReservationGroupToken(qint64 attemptId);
    QList<OrderDraftItem> loadOrderDraftItems(qint64 attemptId);
    void markStockShortfalls(PaymentAttemptDetails &details, const QString &groupToken);

    PaymentContext &m_context;
};
