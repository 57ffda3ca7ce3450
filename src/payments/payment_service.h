#pragma once

#include "database/database_helper.h"
#include "models/checkout_result.h"
#include "models/payment_attempt_details.h"
#include "models/payment_checkout_mode.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/cashier_decisions.h"
#include "payments/payment_checkout.h"
#include "payments/payment_context.h"
#include "payments/payment_notifications.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

// Turns a cart into a payment attempt and carries the attempt until it becomes an order or fails: the
// one entry point of the routes, the poller and the tests. Its roles live in classes of their own over
// one shared context: PaymentCheckout (carts into attempts), CashierDecisions (confirmations, refusals,
// the customer's reference) and PaymentNotifications (Papi's notifications and the returns from Papi).
//
// Every database step that changes an attempt runs on one serial queue, one at a time, in the order in
// which it was called; a failing step does not hold up the next. Inside the queue the roles call one
// another directly. The queue never waits on the network: a Papi link and a look at the capture service
// are awaited between two turns, and the second turn checks the attempt again before it records what
// came back. Reads do not queue. Database work never spans an await.
class PaymentService {
public:
    static constexpr int kAttemptHoldSeconds = PaymentCheckout::kAttemptHoldSeconds;
    // The longest a basket form submitted again waits for the Papi link of its first submission.
    static constexpr std::chrono::milliseconds kLinkWaitLimit {60000};

    using Cart = PaymentCheckout::Cart;
    using CheckoutOptions = PaymentCheckoutOptions;

    PaymentService(DatabaseHelper &database, CashierDashboardSyncService &cashierSync,
        ServiceDashboardSyncService &serviceSync, std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout);
    PaymentService(const PaymentService &) = delete;
    PaymentService &operator=(const PaymentService &) = delete;

    // Queued operations.
    QCoro::Task<CheckoutResult> checkout(
        PaymentCheckoutMode mode, Cart cart, qint64 tableId, CheckoutOptions options = {});
    QCoro::Task<CheckoutResult> cashierConfirmPayment(qint64 attemptId);
    QCoro::Task<CheckoutResult> cashierRefusePayment(qint64 attemptId);
    // A mobile-money success that came after the cashier's refusal: "Créer la commande" (when the stock
    // is there) or "À rembourser".
    QCoro::Task<CheckoutResult> cashierCreateOrderAfterRefusal(qint64 attemptId);
    QCoro::Task<CheckoutResult> cashierMarkToRefund(qint64 attemptId);
    QCoro::Task<CheckoutResult> submitCustomerPaymentReference(
        QString customerPaymentReference, QString paymentAttemptToken);
    QCoro::Task<void> handlePapiNotification(nlohmann::ordered_json notification);
    QCoro::Task<CheckoutResult> markPaymentSuccessful(QString attemptToken);
    QCoro::Task<CheckoutResult> markPaymentFailed(QString attemptToken);
    // The answer to a basket form already submitted (the attempt it created), once the checkouts queued
    // before it have run; nothing when this form created no attempt.
    QCoro::Task<std::optional<CheckoutResult>> previousCheckout(QString clientAddress, qint64 tableId, QString formKey);

    // Reads (not queued).
    // Raises "Tentative de paiement introuvable." for an unknown id (or an attempt whose table is gone).
    PaymentAttemptDetails paymentAttemptById(qint64 attemptId);
    // Nothing for a blank or unknown token.
    std::optional<PaymentAttemptDetails> paymentAttemptByToken(const QString &token);
    // Accepted, still pending at the cashier and without order; newest first. Each line tells what the
    // shelf would lack if the payment were confirmed now (`stockShortfall`).
    QList<PaymentAttemptDetails> cashierPendingApprovals();
    // Mobile-money payments that succeeded after the cashier refused them, waiting for the cashier's
    // choice; newest first.
    QList<PaymentAttemptDetails> cashierPaidAfterRefusal();

private:
    QCoro::Task<void> waitForLink(std::shared_ptr<PendingPapiLink> pending);

    PaymentContext m_context;
    CashierDecisions m_decisions;
    PaymentCheckout m_checkout;
    PaymentNotifications m_notifications;
};
