/*
 * Puts the operations that change a payment attempt on the serial queue and hands each to the
 * class that carries it out. A coroutine keeps its Turn in a local variable, so the turn lasts
 * until that scope ends, and the role method called under it runs without suspending. Checkout and
 * the two browser returns also need the network; they wait for it while holding no turn, then take
 * one to record the result. The reads at the end take no turn.
 */
#include "payments/payment_service.h"

#include <QCoroSignal>

namespace {

// Ends the waits on an attempt's Papi link when the checkout asking for it ends, however it ends.
struct SettleLinkOnExit {
    PaymentCheckout &checkout;
    qint64 attemptId;
    // Runs on a return, on an exception and when the suspended coroutine is destroyed. Without it,
    // a repeated form would wait until kLinkWaitLimit.
    ~SettleLinkOnExit() { checkout.settlePapiLink(attemptId); }
};

} // namespace

// Members are built in the order the class declares them. The context must stay first and the
// decisions before the notifications, because the later ones receive references to the earlier
// ones.
PaymentService::PaymentService(DatabaseHelper &database, CashierDashboardSyncService &cashierSync,
    ServiceDashboardSyncService &serviceSync, std::chrono::milliseconds transferTimeout)
    : m_context(database, cashierSync, serviceSync, transferTimeout)
    , m_decisions(m_context)
    , m_checkout(m_context)
    , m_notifications(m_context, m_decisions)
{
}

// ---- Queued operations --------------------------------------------------------------------------

QCoro::Task<CheckoutResult> PaymentService::checkout(
    PaymentCheckoutMode mode, Cart cart, qint64 tableId, CheckoutOptions options)
{
    // Goes round again only when the same form is already waiting for its link. The cart and
    // options are therefore not moved into start(): the next pass needs them.
    while (true) {
        CheckoutStep step;
        {
            // The inner scope gives the turn back before anything is awaited. Held during
            // waitForLink, it would block the first submission, which needs a turn of its own to
            // record the link.
            const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
            step = m_checkout.start(mode, cart, tableId, options);
        }
        // A step carries an answer, a pending link of the same form, or a link to ask for; the
        // dereference of papiLink below relies on the first two being ruled out.
        if (step.answer)
            co_return std::move(*step.answer);
        if (step.sameFormPending) {
            co_await waitForLink(std::move(step.sameFormPending));
            continue;
        }
        // The link is asked for between two turns: the queue goes on meanwhile.
        const PapiLinkCall call = std::move(*step.papiLink);
        // Declared before the second turn and so destroyed after it: waiting forms are woken once
        // recordPapiLink has run, and their next pass finds its result.
        const SettleLinkOnExit settle {m_checkout, call.attemptId};
        const PapiLinkAnswer answer = co_await m_checkout.askPapi(call);
        const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
        co_return m_checkout.recordPapiLink(call, answer);
    }
}

// Same loop as checkout, but it only looks up an earlier submission and asks for no link.
QCoro::Task<std::optional<CheckoutResult>> PaymentService::previousCheckout(
    QString clientAddress, qint64 tableId, QString formKey)
{
    while (true) {
        CheckoutStep step;
        {
            const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
            step = m_checkout.repeatOf(clientAddress, tableId, formKey);
        }
        // An empty answer is passed on as it is and means that there was no earlier attempt.
        if (!step.sameFormPending)
            co_return std::move(step.answer);
        co_await waitForLink(std::move(step.sameFormPending));
    }
}

// Holding the shared pointer by value keeps the signalling object alive during the wait. The
// outcome is not reported, so callers take a new turn and look at the state again.
QCoro::Task<void> PaymentService::waitForLink(std::shared_ptr<PendingPapiLink> pending)
{
    // Settled by the checkout that asks for the link, however it ends; the time limit only guards against
    // a checkout dropped with the server.
    co_await qCoro(pending.get(), &PendingPapiLink::settled, kLinkWaitLimit);
}

QCoro::Task<CheckoutResult> PaymentService::cashierConfirmPayment(qint64 attemptId)
{
    // The variable is never read but must have a name: a temporary would end at the semicolon and
    // the decision would run outside its turn. The same holds for the operations below.
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_decisions.confirmPayment(attemptId);
}

QCoro::Task<CheckoutResult> PaymentService::cashierRefusePayment(qint64 attemptId)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_decisions.refusePayment(attemptId);
}

QCoro::Task<CheckoutResult> PaymentService::cashierCreateOrderAfterRefusal(qint64 attemptId)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_decisions.createOrderAfterRefusal(attemptId);
}

QCoro::Task<CheckoutResult> PaymentService::cashierMarkToRefund(qint64 attemptId)
{
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_decisions.markToRefund(attemptId);
}

// The strings are taken by value so that they stay valid while the coroutine waits for its turn.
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
    // The capture service is read before the turn: the queue goes on meanwhile.
    const std::optional<nlohmann::ordered_json> captured
        = co_await m_notifications.capturedNotificationFor(attemptToken);
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_notifications.markPaymentSuccessful(attemptToken, captured);
}

QCoro::Task<CheckoutResult> PaymentService::markPaymentFailed(QString attemptToken)
{
    // Fetched on the failure return too, since the notification may report a success.
    const std::optional<nlohmann::ordered_json> captured
        = co_await m_notifications.capturedNotificationFor(attemptToken);
    const SerialQueue::Turn turn = co_await m_context.queue().nextTurn();
    co_return m_notifications.markPaymentFailed(attemptToken, captured);
}

// ---- Reads --------------------------------------------------------------------------------------

PaymentAttemptDetails PaymentService::paymentAttemptById(qint64 attemptId)
{
    // No turn is taken, so the state returned may change as soon as a queued operation runs.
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

QList<PaymentAttemptDetails> PaymentService::cashierPaidAfterRefusal()
{
    return m_decisions.paidAfterRefusal();
}
