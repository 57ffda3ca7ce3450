#include "payments/cashier_decisions.h"

#include "common/errors.h"
#include "common/timestamps.h"
#include "payments/payment_attempt_outcome.h"

using namespace PaymentAttemptOutcome;

CashierDecisions::CashierDecisions(PaymentContext &context)
    : m_context(context)
{
}

QList<PaymentAttemptDetails> CashierDecisions::pendingApprovals()
{
    static const QString sql = QStringLiteral(
        "SELECT id, reservation_group_token FROM payment_attempts WHERE status = 'accepted' "
        "AND COALESCE(NULLIF(cashier_status, ''), 'pending') = 'pending' AND confirmed_order_id IS NULL "
        "ORDER BY created_at DESC, id DESC");
    QList<PaymentAttemptDetails> pending;
    for (const Row &row : m_context.connection().query(sql)) {
        std::optional<PaymentAttemptDetails> details = m_context.findAttemptById(row.value("id").toLongLong());
        if (!details)
            continue;
        markStockShortfalls(*details, row.value("reservation_group_token").toString().trimmed());
        pending.append(std::move(*details));
    }
    return pending;
}

void CashierDecisions::markStockShortfalls(PaymentAttemptDetails &details, const QString &groupToken)
{
    // Without its reservations the payment cannot be confirmed at all: nothing to warn about.
    if (groupToken.isEmpty())
        return;
    StockReservationService::Quantities sold;
    sold.reserve(details.items.size());
    for (const PaymentAttemptDetailsItem &item : std::as_const(details.items))
        sold.append({item.productId, item.quantity});
    for (const auto &[productId, shortfall] : m_context.reservations().consumptionShortfalls(groupToken, sold)) {
        for (PaymentAttemptDetailsItem &item : details.items) {
            if (item.productId == productId) {
                item.stockShortfall = shortfall;
                break;
            }
        }
    }
}

QString CashierDecisions::requireReservationGroupToken(qint64 attemptId)
{
    const Rows rows = m_context.connection().query(
        QStringLiteral("SELECT reservation_group_token FROM payment_attempts WHERE id = ? LIMIT 1"), {attemptId});
    const QString token = rows.empty() ? QString() : rows.front().value("reservation_group_token").toString().trimmed();
    if (token.isEmpty())
        throw StateError(QStringLiteral("Aucune réservation de stock n’est associée à ce paiement."));
    return token;
}

QList<OrderDraftItem> CashierDecisions::loadOrderDraftItems(qint64 attemptId)
{
    QList<OrderDraftItem> items;
    for (const Row &row : m_context.connection().query(
             QStringLiteral("SELECT product_id, product_reference, product_name, quantity, unit_price "
                            "FROM payment_attempt_items WHERE payment_attempt_id = ? ORDER BY id"),
             {attemptId}))
        items.append({row.value("product_id").toLongLong(), row.value("product_reference").toString(),
            row.value("product_name").toString(), row.value("quantity").toDouble(),
            row.value("unit_price").toDouble()});
    if (items.isEmpty())
        throw StateError(QStringLiteral("La tentative de paiement ne contient aucun article."));
    return items;
}

QString CashierDecisions::bestPaymentReferenceForAttempt(const PaymentAttemptDetails &details)
{
    for (const std::optional<QString> &candidate :
        {details.customerPaymentReference, details.providerReference, std::optional(details.attemptToken)})
        if (!isBlank(candidate))
            return candidate->trimmed();
    return details.attemptToken;
}

CheckoutResult CashierDecisions::confirmAcceptedAttempt(const PaymentAttemptDetails &details, qint64 attemptId,
    const std::optional<QString> &providerReference, const QString &message)
{
    const QString groupToken = requireReservationGroupToken(attemptId);
    const QList<OrderDraftItem> items = loadOrderDraftItems(attemptId);

    qint64 orderId = 0;
    {
        StockReservationService::Quantities sold;
        sold.reserve(items.size());
        for (const OrderDraftItem &item : items)
            sold.append({item.productId, item.quantity});
        Transaction transaction(m_context.connection());
        m_context.reservations().consumeReservationsInExecutor(transaction, groupToken, sold);
        const QString orderReference = !isBlank(providerReference) ? *providerReference
            : !isBlank(details.providerReference)                  ? *details.providerReference
                                                                   : details.attemptToken;
        orderId
            = m_context.orders().createConfirmedOrderInExecutor(transaction, items, orderReference, details.tableId);
        const QString now = nowTimestampText();
        transaction.execute(QStringLiteral("UPDATE payment_attempts SET cashier_status = 'confirmed', "
                                           "cashier_action_at = ?, confirmed_order_id = ?, confirmed_at = ?, "
                                           "updated_at = ? WHERE id = ?"),
            {now, orderId, now, now, attemptId});
        transaction.commit();
    }
    m_context.cashierSync().markPaymentsChanged();
    m_context.serviceSync().markOrdersChanged();

    CheckoutResult result = makeResult(true, kAccepted, message);
    result.orderId = orderId;
    result.providerReference = !isBlank(providerReference) ? providerReference : details.providerReference;
    result.attemptToken = details.attemptToken;
    return result;
}

CheckoutResult CashierDecisions::confirmPayment(qint64 attemptId)
{
    const PaymentAttemptDetails details = m_context.attemptById(attemptId);
    const auto refusal = [&](bool success, const QString &message, const std::optional<QString> &reference) {
        CheckoutResult result = makeResult(success, details.status, message);
        result.providerReference = reference;
        result.attemptToken = details.attemptToken;
        return result;
    };
    if (details.confirmedOrderId) {
        CheckoutResult result
            = refusal(true, QStringLiteral("La commande a déjà été confirmée."), customerOrProviderReference(details));
        result.orderId = details.confirmedOrderId;
        return result;
    }
    if (details.status != kAccepted)
        return refusal(false, QStringLiteral("Le paiement n’a pas été accepté."), details.providerReference);
    if (details.cashierStatus == kRefused) {
        return refusal(false, QStringLiteral("Cette tentative a déjà été refusée par la caisse."),
            customerOrProviderReference(details));
    }
    const QString confirmed = QStringLiteral("Paiement confirmé. La commande est transmise au service.");
    if (!isBlank(details.customerPaymentReference))
        return confirmAcceptedAttempt(details, attemptId, details.customerPaymentReference->trimmed(), confirmed);
    if (details.paymentProvider == QLatin1String("manual"))
        return confirmAcceptedAttempt(details, attemptId, details.providerReference, confirmed);
    return refusal(false, QStringLiteral("La référence client est encore manquante."), details.providerReference);
}

CheckoutResult CashierDecisions::refusePayment(qint64 attemptId)
{
    const PaymentAttemptDetails details = m_context.attemptById(attemptId);
    if (details.confirmedOrderId) {
        CheckoutResult result = makeResult(
            false, details.status, QStringLiteral("La commande est déjà confirmée et ne peut plus être refusée."));
        result.orderId = details.confirmedOrderId;
        result.providerReference = customerOrProviderReference(details);
        return result;
    }
    {
        Transaction transaction(m_context.connection());
        m_context.releaseAttemptReservationsInExecutor(transaction, attemptId);
        const QString now = nowTimestampText();
        transaction.execute(QStringLiteral("UPDATE payment_attempts SET cashier_status = 'refused', "
                                           "cashier_action_at = ?, error_message = ?, updated_at = ? WHERE id = ?"),
            {now, QStringLiteral("Paiement refusé par la caisse."), now, attemptId});
        transaction.commit();
    }
    m_context.cashierSync().markPaymentsChanged();
    CheckoutResult result
        = makeResult(true, details.status, QStringLiteral("Paiement refusé. La réservation de stock a été libérée."));
    result.providerReference = customerOrProviderReference(details);
    result.attemptToken = details.attemptToken;
    return result;
}

CheckoutResult CashierDecisions::submitCustomerPaymentReference(const QString &reference, const QString &token)
{
    const PaymentAttemptDetails details = m_context.requireAttempt(token);
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty()) {
        CheckoutResult result
            = makeResult(false, details.status, QStringLiteral("Entrez la référence affichée après le paiement."));
        result.providerReference = details.providerReference;
        result.attemptToken = details.attemptToken;
        result.needsManualReference = true;
        return result;
    }
    if (details.status != kAccepted) {
        CheckoutResult result
            = makeResult(false, details.status, QStringLiteral("Le paiement n’est pas encore accepté."));
        result.providerReference = details.providerReference;
        result.attemptToken = details.attemptToken;
        return result;
    }
    m_context.connection().execute(
        QStringLiteral("UPDATE payment_attempts SET customer_payment_reference = ?, updated_at = ? WHERE id = ?"),
        {trimmed, nowTimestampText(), details.id});
    m_context.cashierSync().markPaymentsChanged();
    CheckoutResult result = makeResult(
        true, kAccepted, QStringLiteral("Référence transmise. Le caissier peut maintenant confirmer votre paiement."));
    result.providerReference = trimmed;
    result.attemptToken = details.attemptToken;
    result.waitingForCashierApproval = true;
    return result;
}
