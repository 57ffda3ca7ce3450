#include "payments/cashier_decisions.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "payments/payment_attempt_outcome.h"

using namespace PaymentAttemptOutcome;

namespace {

const QString kAlreadyToRefundMessage = QStringLiteral("Ce paiement est déjà marqué à rembourser.");
const QString kNotPaidAfterRefusalMessage
    = QStringLiteral("Ce paiement n’attend pas de décision après un refus de la caisse.");
const QString kReferenceLockedMessage
    = QStringLiteral("Le paiement est déjà confirmé : sa référence ne peut plus être modifiée.");

// The stock a paid-after-refusal order needs is no longer there (the whole confirmation is undone).
struct StockMissing : std::runtime_error {
    StockMissing()
        : std::runtime_error("Stock insuffisant pour créer la commande : le paiement peut être marqué à rembourser.")
    {
    }
};

} // namespace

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
    const QDateTime now = Clock::now();
    QList<PaymentAttemptDetails> pending;
    for (const Row &row : m_context.connection().query(sql)) {
        std::optional<PaymentAttemptDetails> details = m_context.findAttemptById(row.value("id").toLongLong());
        if (!details)
            continue;
        markStockShortfalls(*details, row.value("reservation_group_token").toString().trimmed());
        details->reservationExpired = details->expiresAt && *details->expiresAt <= now;
        pending.append(std::move(*details));
    }
    return pending;
}

QList<PaymentAttemptDetails> CashierDecisions::paidAfterRefusal()
{
    static const QString sql = QStringLiteral("SELECT id FROM payment_attempts WHERE cashier_status = ? "
                                              "AND confirmed_order_id IS NULL ORDER BY created_at DESC, id DESC");
    QList<PaymentAttemptDetails> paid;
    for (const Row &row : m_context.connection().query(sql, {kPaidAfterRefusal})) {
        if (std::optional<PaymentAttemptDetails> details = m_context.findAttemptById(row.value("id").toLongLong()))
            paid.append(std::move(*details));
    }
    return paid;
}

bool CashierDecisions::changeFromReadState(
    SqlExecutor &executor, const PaymentAttemptDetails &read, const QString &assignments, Params params)
{
    const QString sql = QStringLiteral("UPDATE payment_attempts SET ") + assignments
        + QStringLiteral(" WHERE id = ? AND status = ? AND COALESCE(NULLIF(cashier_status, ''), 'pending') = ? "
                         "AND confirmed_order_id IS NULL");
    params << read.id << read.status << read.cashierStatus;
    return executor.execute(sql, params) == 1;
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
             QStringLiteral("SELECT product_id, product_reference, product_name, quantity, unit_price, note "
                            "FROM payment_attempt_items WHERE payment_attempt_id = ? ORDER BY id"),
             {attemptId}))
        items.append({row.value("product_id").toLongLong(), row.value("product_reference").toString(),
            row.value("product_name").toString(), row.value("quantity").toDouble(), row.value("unit_price").toDouble(),
            row.value("note").toString()});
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

CheckoutResult CashierDecisions::confirmAcceptedAttempt(
    qint64 attemptId, const std::function<QString(const PaymentAttemptDetails &)> &reference, const QString &message)
{
    CheckoutResult result;
    {
        Transaction transaction(m_context.connection());
        // Read under the write lock: what another process decided meanwhile is seen here.
        const PaymentAttemptDetails details = m_context.attemptById(attemptId);
        if (details.confirmedOrderId) {
            result = makeResult(true, details.status, kAlreadyConfirmedMessage);
            result.orderId = details.confirmedOrderId;
            result.providerReference = customerOrProviderReference(details);
            result.attemptToken = details.attemptToken;
            return result;
        }
        if (details.status != kAccepted || details.cashierStatus != kCashierPending) {
            result = makeResult(false, details.status,
                details.status != kAccepted ? QStringLiteral("Le paiement n’a pas été accepté.")
                                            : kAlreadyRefusedMessage);
            result.providerReference = customerOrProviderReference(details);
            result.attemptToken = details.attemptToken;
            return result;
        }
        result = confirmInExecutor(transaction, details, reference(details), message, false);
        transaction.commit();
    }
    confirmed();
    return result;
}

void CashierDecisions::confirmed()
{
    m_context.cashierSync().markPaymentsChanged();
    m_context.serviceSync().markOrdersChanged();
}

CheckoutResult CashierDecisions::confirmInExecutor(Transaction &transaction, const PaymentAttemptDetails &details,
    const std::optional<QString> &providerReference, const QString &message, bool reserveAgain)
{
    const qint64 attemptId = details.id;
    QString groupToken = requireReservationGroupToken(attemptId);
    const QList<OrderDraftItem> items = loadOrderDraftItems(attemptId);

    StockReservationService::Quantities sold;
    sold.reserve(items.size());
    for (const OrderDraftItem &item : items)
        sold.append({item.productId, item.quantity});
    if (reserveAgain) {
        // Its hold was released with the refusal: the stock must still be there, beside what other
        // tables hold, for the order to be made (the usual rule of a checkout).
        try {
            groupToken = m_context.reservations().createReservationsInExecutor(transaction, sold);
        } catch (const StateError &) {
            throw StockMissing();
        }
        transaction.execute(QStringLiteral("UPDATE payment_attempts SET reservation_group_token = ? WHERE id = ?"),
            {groupToken, attemptId});
    }
    m_context.reservations().consumeReservationsInExecutor(transaction, groupToken, sold);
    const QString orderReference = !isBlank(providerReference) ? *providerReference
        : !isBlank(details.providerReference)                  ? *details.providerReference
                                                               : details.attemptToken;
    qint64 orderId = 0;
    try {
        orderId = m_context.orders().createConfirmedOrderInExecutor(
            transaction, items, orderReference, details.tableId, attemptId);
    } catch (const DatabaseError &error) {
        // The attempt already has its order (the database holds one per attempt).
        if (error.isUniqueViolation())
            throw StateError(kAlreadyConfirmedMessage);
        throw;
    }
    const QString now = nowTimestampText();
    if (!changeFromReadState(transaction, details,
            QStringLiteral("cashier_status = 'confirmed', cashier_action_at = ?, confirmed_order_id = ?, "
                           "confirmed_at = ?, updated_at = ?"),
            {now, orderId, now, now}))
        throw StateError(kAlreadyConfirmedMessage);

    CheckoutResult result = makeResult(true, kAccepted, message);
    result.orderId = orderId;
    result.providerReference = !isBlank(providerReference) ? providerReference : details.providerReference;
    result.attemptToken = details.attemptToken;
    return result;
}

CheckoutResult CashierDecisions::confirmPayment(qint64 attemptId)
{
    CheckoutResult answer;
    {
        Transaction transaction(m_context.connection());
        // Read under the write lock, and changed only from what was read: a decision taken meanwhile by
        // another process on the same file is seen here and answered truthfully.
        const PaymentAttemptDetails details = m_context.attemptById(attemptId);
        const auto refusal = [&](bool success, const QString &message, const std::optional<QString> &reference) {
            CheckoutResult result = makeResult(success, details.status, message);
            result.providerReference = reference;
            result.attemptToken = details.attemptToken;
            return result;
        };
        if (details.confirmedOrderId) {
            CheckoutResult result = refusal(true, kAlreadyConfirmedMessage, customerOrProviderReference(details));
            result.orderId = details.confirmedOrderId;
            return result;
        }
        if (details.status != kAccepted)
            return refusal(false, QStringLiteral("Le paiement n’a pas été accepté."), details.providerReference);
        if (details.cashierStatus != kCashierPending)
            return refusal(false, kAlreadyRefusedMessage, customerOrProviderReference(details));
        const QString confirmedMessage = QStringLiteral("Paiement confirmé. La commande est transmise au service.");
        if (!isBlank(details.customerPaymentReference))
            answer = confirmInExecutor(
                transaction, details, details.customerPaymentReference->trimmed(), confirmedMessage, false);
        else if (details.paymentProvider == QLatin1String("manual"))
            answer = confirmInExecutor(transaction, details, details.providerReference, confirmedMessage, false);
        else
            return refusal(
                false, QStringLiteral("La référence client est encore manquante."), details.providerReference);
        transaction.commit();
    }
    confirmed();
    return answer;
}

CheckoutResult CashierDecisions::refusePayment(qint64 attemptId)
{
    CheckoutResult result;
    {
        Transaction transaction(m_context.connection());
        const PaymentAttemptDetails details = m_context.attemptById(attemptId);
        if (details.confirmedOrderId) {
            result = makeResult(
                false, details.status, QStringLiteral("La commande est déjà confirmée et ne peut plus être refusée."));
            result.orderId = details.confirmedOrderId;
            result.providerReference = customerOrProviderReference(details);
            return result;
        }
        if (details.cashierStatus == kPaidAfterRefusal || details.cashierStatus == kToRefund) {
            // Paid after its refusal: the choice left is the order or the refund.
            result = makeResult(false, details.status, kAlreadyRefusedMessage);
            result.providerReference = customerOrProviderReference(details);
            result.attemptToken = details.attemptToken;
            return result;
        }
        m_context.releaseAttemptReservationsInExecutor(transaction, attemptId);
        const QString now = nowTimestampText();
        if (!changeFromReadState(transaction, details,
                QStringLiteral("cashier_status = 'refused', cashier_action_at = ?, error_message = ?, updated_at = ?"),
                {now, QStringLiteral("Paiement refusé par la caisse."), now}))
            throw StateError(QStringLiteral("La commande est déjà confirmée et ne peut plus être refusée."));
        transaction.commit();
        result = makeResult(
            true, details.status, QStringLiteral("Paiement refusé. La réservation de stock a été libérée."));
        result.providerReference = customerOrProviderReference(details);
        result.attemptToken = details.attemptToken;
    }
    m_context.cashierSync().markPaymentsChanged();
    return result;
}

CheckoutResult CashierDecisions::createOrderAfterRefusal(qint64 attemptId)
{
    CheckoutResult result;
    {
        Transaction transaction(m_context.connection());
        const PaymentAttemptDetails details = m_context.attemptById(attemptId);
        const auto answer = [&](bool success, const QString &message) {
            CheckoutResult refused = makeResult(success, details.status, message);
            refused.orderId = details.confirmedOrderId;
            refused.providerReference = customerOrProviderReference(details);
            refused.attemptToken = details.attemptToken;
            return refused;
        };
        if (details.confirmedOrderId)
            return answer(true, kAlreadyConfirmedMessage);
        if (details.cashierStatus == kToRefund)
            return answer(false, kAlreadyToRefundMessage);
        if (details.cashierStatus != kPaidAfterRefusal || details.status != kAccepted)
            return answer(false, kNotPaidAfterRefusalMessage);
        try {
            result = confirmInExecutor(transaction, details, bestPaymentReferenceForAttempt(details),
                QStringLiteral("Commande créée. La commande est transmise au service."), true);
        } catch (const StockMissing &missing) {
            return answer(false, QString::fromUtf8(missing.what()));
        }
        transaction.commit();
    }
    confirmed();
    return result;
}

CheckoutResult CashierDecisions::markToRefund(qint64 attemptId)
{
    CheckoutResult result;
    {
        Transaction transaction(m_context.connection());
        const PaymentAttemptDetails details = m_context.attemptById(attemptId);
        result.providerReference = customerOrProviderReference(details);
        result.attemptToken = details.attemptToken;
        result.status = details.status;
        result.orderId = details.confirmedOrderId;
        if (details.confirmedOrderId) {
            result.message = kAlreadyConfirmedMessage;
            return result;
        }
        if (details.cashierStatus == kToRefund) {
            result.success = true;
            result.message = kAlreadyToRefundMessage;
            return result;
        }
        if (details.cashierStatus != kPaidAfterRefusal) {
            result.message = kNotPaidAfterRefusalMessage;
            return result;
        }
        const QString now = nowTimestampText();
        if (!changeFromReadState(transaction, details,
                QStringLiteral("cashier_status = 'to_refund', cashier_action_at = ?, updated_at = ?"), {now, now}))
            throw StateError(kAlreadyConfirmedMessage);
        transaction.commit();
        result.success = true;
        result.message = QStringLiteral("Paiement à rembourser : il figure sur la clôture du jour.");
    }
    m_context.cashierSync().markPaymentsChanged();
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
    const auto refusal = [&](const QString &message, const std::optional<QString> &reference) {
        CheckoutResult result = makeResult(false, details.status, message);
        result.providerReference = reference;
        result.attemptToken = details.attemptToken;
        return result;
    };
    if (details.status != kAccepted)
        return refusal(QStringLiteral("Le paiement n’est pas encore accepté."), details.providerReference);
    // A confirmed payment keeps the reference it was confirmed with: changing it afterwards would move a
    // cash sale under mobile money in the day's closing.
    if (details.confirmedOrderId)
        return refusal(kReferenceLockedMessage, customerOrProviderReference(details));
    {
        Transaction transaction(m_context.connection());
        const int changed = transaction.execute(
            QStringLiteral("UPDATE payment_attempts SET customer_payment_reference = ?, updated_at = ? "
                           "WHERE id = ? AND status = 'accepted' AND confirmed_order_id IS NULL"),
            {trimmed, nowTimestampText(), details.id});
        if (changed != 1)
            return refusal(kReferenceLockedMessage, customerOrProviderReference(details));
        transaction.commit();
    }
    m_context.cashierSync().markPaymentsChanged();
    CheckoutResult result = makeResult(
        true, kAccepted, QStringLiteral("Référence transmise. Le caissier peut maintenant confirmer votre paiement."));
    result.providerReference = trimmed;
    result.attemptToken = details.attemptToken;
    result.waitingForCashierApproval = true;
    return result;
}
