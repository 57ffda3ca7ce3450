#include "payments/payment_service.h"

PaymentService::PaymentService(
    DatabaseHelper &database, CashierDashboardSyncService &cashierSync, std::chrono::milliseconds transferTimeout)
    : m_context(database, cashierSync, transferTimeout)
    , m_decisions(m_context)
    , m_checkout(m_context)
    , m_notifications(m_context, m_decisions)
{
}

// ---- Queued operations --------------------------------------------------------------------------

QCoro::Task<CheckoutResult> PaymentService::checkout(
    PaymentCheckoutMode mode, Cart cart, qint64 tableId, CheckoutOptions options)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return co_await m_checkout.checkout(mode, std::move(cart), tableId, std::move(options));
}

QCoro::Task<std::optional<CheckoutResult>> PaymentService::previousCheckout(
    QString clientAddress, qint64 tableId, QString formKey)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_checkout.resultForFormKey(clientAddress, tableId, formKey);
}

QCoro::Task<CheckoutResult> PaymentService::cashierConfirmPayment(qint64 attemptId)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_decisions.confirmPayment(attemptId);
}

QCoro::Task<CheckoutResult> PaymentService::cashierRefusePayment(qint64 attemptId)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_decisions.refusePayment(attemptId);
}

QCoro::Task<CheckoutResult> PaymentService::submitCustomerPaymentReference(
    QString customerPaymentReference, QString paymentAttemptToken)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_decisions.submitCustomerPaymentReference(customerPaymentReference, paymentAttemptToken);
}

QCoro::Task<void> PaymentService::handlePapiNotification(nlohmann::ordered_json notification)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    m_notifications.handleNotification(notification);
}

QCoro::Task<CheckoutResult> PaymentService::markPaymentSuccessful(QString attemptToken)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return co_await m_notifications.markPaymentSuccessful(std::move(attemptToken));
}

QCoro::Task<CheckoutResult> PaymentService::markPaymentFailed(QString attemptToken)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return co_await m_notifications.markPaymentFailed(std::move(attemptToken));
}

// ---- Reads --------------------------------------------------------------------------------------

PaymentAttemptDetails PaymentService::paymentAttemptById(qint64 attemptId)
{
    return m_context.attemptById(attemptId);
}

std::optional<PaymentAttemptDetails> PaymentService::paymentAttemptByToken(const QString &token)
{
    return m_context.attemptByToken(token);
}

QList<PaymentAttemptDetails> PaymentService::cashierPendingApprovals()
{
    return m_decisions.pendingApprovals();
}
