// PaymentService: the answer to a basket form submitted again (a double tap, a reload, the back button),
// told from the attempt its first submission created.
#include "payments/payment_service.h"

#include "payments/payment_attempt_outcome.h"

using namespace PaymentAttemptOutcome;

// The arguments are taken by value because this coroutine may suspend while it waits for its turn,
// and a reference to a caller's temporary could dangle by the time it resumes.
QCoro::Task<std::optional<CheckoutResult>> PaymentService::previousCheckout(
    QString clientAddress, qint64 tableId, QString formKey)
{
    // Holding the turn until the coroutine ends puts the lookup after every task queued earlier,
    // so an attempt that one of them writes is already there to be found.
    const SerialQueue::Turn turn = co_await m_queue.nextTurn();
    co_return resultForFormKey(clientAddress, tableId, formKey);
}

// Asks for no turn itself, so a task that already holds one can call it directly without waiting
// for itself. A missing or malformed key, a key with no attempt and an attempt that cannot be read
// all give nullopt.
std::optional<CheckoutResult> PaymentService::resultForFormKey(
    const QString &clientAddress, qint64 tableId, const std::optional<QString> &formKey)
{
    if (!formKey || !CheckoutGuard::isFormKey(*formKey))
        return std::nullopt;
    const std::optional<qint64> attemptId = m_guard.attemptForFormKey(clientAddress, tableId, *formKey);
    if (!attemptId)
        return std::nullopt;
    const std::optional<PaymentAttemptDetails> details = findAttemptById(*attemptId);
    if (!details)
        return std::nullopt;
    return resultForExistingAttempt(*details);
}

// What the checkout that created the attempt answered, told from the attempt as it is now.
CheckoutResult PaymentService::resultForExistingAttempt(const PaymentAttemptDetails &details)
{
    // A cashier refusal counts only while no order is confirmed: with kRefused from the cashier
    // and order 12 confirmed, the last test is false. A refused or failed status counts even with
    // an order.
    const bool refused = details.status == kRefused || details.status == kTechnicalError
        || (details.cashierStatus == kRefused && !details.confirmedOrderId);
    CheckoutResult result = makeResult(!refused, details.status, QString());
    result.orderId = details.confirmedOrderId;
    result.attemptToken = details.attemptToken;
    result.providerReference = customerOrProviderReference(details);
    result.needsManualReference = details.needsManualReference();
    result.waitingForCashierApproval = details.waitingForCashierApproval();
    if (refused) {
        result.message = isBlank(details.errorMessage) ? QStringLiteral("Le paiement n’a pas été accepté.")
                                                       : *details.errorMessage;
    } else if (details.isPapiPayment()) {
        result.message = QStringLiteral("Redirection vers Papi sandbox.");
        // Replaces the reference chosen above, which may be the customer's, with the provider's
        // own.
        result.providerReference = details.providerReference;
        const Rows rows = m_database.database().query(
            QStringLiteral("SELECT payment_link FROM payment_attempts WHERE id = ? LIMIT 1"), {details.id});
        const QString link = rows.empty() ? QString() : rows.front().value("payment_link").toString().trimmed();
        // A NULL or blank link was reduced to an empty string above, so the redirect is set only
        // for an attempt still processing that has a recorded link.
        if (details.status == kProcessing && !link.isEmpty())
            result.redirectUri = QUrl(link);
    } else {
        result.message = isBlank(details.customerPaymentReference)
            ? QStringLiteral(
                "Commande transmise. La caisse doit maintenant confirmer votre paiement avant envoi au service.")
            : QStringLiteral(
                "Commande transmise avec votre référence. La caisse doit maintenant confirmer le paiement.");
    }
    return result;
}
