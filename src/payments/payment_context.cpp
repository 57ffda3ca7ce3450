/*
 * Loads payment attempts and ends failed ones on behalf of the payment steps, and holds the
 * services those steps share. Lookups by token resolve to an identifier and then go through
 * `findAttemptById`, so attempt details are built in one place. The `find` and `ByToken` forms
 * answer with nothing when there is no match, while `attemptById` and `requireAttempt` raise.
 * `failAttempt` gives stock back and records the outcome in a single transaction.
 */
#include "payments/payment_context.h"

#include "common/errors.h"
#include "common/timestamps.h"

namespace {

std::optional<QString> optionalText(const QVariant &value)
{
    // Only SQL NULL becomes "no value"; an empty text stays a present, empty one, which callers
    // have to test for themselves.
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

PaymentContext::PaymentContext(DatabaseHelper &database, CashierDashboardSyncService &cashierSync,
    ServiceDashboardSyncService &serviceSync, std::chrono::milliseconds transferTimeout)
    : m_database(database)
    , m_reservations(database)
    , m_orders(database)
    , m_serviceSync(serviceSync)
    , m_cashierSync(cashierSync)
    , m_papiSettings(database)
    , m_papi(transferTimeout)
    , m_webhookSite(transferTimeout)
    , m_guard(database)
{
}

std::optional<PaymentAttemptDetails> PaymentContext::findAttemptById(qint64 attemptId)
{
    // The inner join means an attempt whose table row is gone is reported as not found, just like
    // an unknown identifier.
    static const QString attemptSql = QStringLiteral(
        "SELECT a.id, a.attempt_token, a.table_id, a.amount, a.status, a.payment_provider, a.cashier_status, "
        "a.provider_reference, a.customer_payment_reference, a.error_message, a.confirmed_order_id, a.created_at, "
        "a.expires_at, t.name AS table_name, t.reference AS table_reference, t.qr_token AS table_token "
        "FROM payment_attempts a INNER JOIN tables t ON t.id = a.table_id WHERE a.id = ? LIMIT 1");
    // Ordering by id returns the lines in the order they were inserted, which for a checkout is
    // the order of the cart.
    static const QString itemsSql = QStringLiteral(
        "SELECT product_name, quantity, unit_price, total, product_id, note FROM payment_attempt_items "
        "WHERE payment_attempt_id = ? ORDER BY id");
    SqliteConnection &db = connection();
    const Rows rows = db.query(attemptSql, {attemptId});
    if (rows.empty())
        return std::nullopt;
    const Row &row = rows.front();

    PaymentAttemptDetails details;
    details.id = row.value("id").toLongLong();
    details.attemptToken = row.value("attempt_token").toString();
    details.tableId = row.value("table_id").toLongLong();
    details.amount = row.value("amount").toDouble();
    details.status = row.value("status").toString();
    const QString provider = row.value("payment_provider").toString();
    // NULL and empty text both read as "demo" here, and as "pending" for the cashier status below,
    // so code using the details does not meet an empty value in either field.
    details.paymentProvider = provider.isEmpty() ? QStringLiteral("demo") : provider;
    const QString cashierStatus = row.value("cashier_status").toString();
    details.cashierStatus = cashierStatus.isEmpty() ? QStringLiteral("pending") : cashierStatus;
    details.providerReference = optionalText(row.value("provider_reference"));
    details.customerPaymentReference = optionalText(row.value("customer_payment_reference"));
    details.errorMessage = optionalText(row.value("error_message"));
    const QVariant orderId = row.value("confirmed_order_id");
    if (!orderId.isNull())
        details.confirmedOrderId = orderId.toLongLong();
    details.createdAt = parseTimestamp(row.value("created_at").toString());
    const QString expiresAt = row.value("expires_at").toString();
    // A missing or blank expiry leaves the field at its default instead of passing blank text to
    // the parser.
    if (!expiresAt.trimmed().isEmpty())
        details.expiresAt = parseTimestamp(expiresAt);
    details.tableName = row.value("table_name").toString();
    details.tableReference = optionalText(row.value("table_reference"));
    details.tableToken = row.value("table_token").toString();
    // Prices and names come from the attempt's own lines, not from the current products. A NULL
    // product identifier reads as 0 and a NULL note as an empty text.
    for (const Row &item : db.query(itemsSql, {attemptId})) {
        PaymentAttemptDetailsItem line {item.value("product_name").toString(), item.value("quantity").toDouble(),
            item.value("unit_price").toDouble(), item.value("total").toDouble(), item.value("product_id").toLongLong()};
        line.note = item.value("note").toString();
        details.items.append(std::move(line));
    }
    return details;
}

PaymentAttemptDetails PaymentContext::attemptById(qint64 attemptId)
{
    std::optional<PaymentAttemptDetails> details = findAttemptById(attemptId);
    if (!details)
        throw StateError(QStringLiteral("Tentative de paiement introuvable."));
    return std::move(*details);
}

std::optional<PaymentAttemptDetails> PaymentContext::attemptByToken(const QString &token)
{
    // The token is compared without its outer spaces, and a blank one is answered without touching
    // the database.
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<qint64> id = firstIntValueFromQueryResult(connection().query(
        QStringLiteral("SELECT id FROM payment_attempts WHERE attempt_token = ? LIMIT 1"), {trimmed}));
    if (!id)
        return std::nullopt;
    return findAttemptById(*id);
}

PaymentAttemptDetails PaymentContext::requireAttempt(const QString &token)
{
    std::optional<PaymentAttemptDetails> details = attemptByToken(token);
    if (!details)
        throw StateError(QStringLiteral("Tentative de paiement introuvable."));
    return std::move(*details);
}

// Works inside the caller's transaction, so the release takes effect or is undone together with
// the caller's other changes. An unknown attempt, or one whose hold was refused and so has no
// group token, has nothing to release and is not an error.
void PaymentContext::releaseAttemptReservationsInExecutor(Transaction &transaction, qint64 attemptId)
{
    const Rows rows = transaction.query(
        QStringLiteral("SELECT reservation_group_token FROM payment_attempts WHERE id = ? LIMIT 1"), {attemptId});
    if (rows.empty())
        return;
    const QString token = rows.front().value("reservation_group_token").toString();
    if (!token.trimmed().isEmpty())
        m_reservations.releaseReservationsInExecutor(transaction, token);
}

// The caller chooses the status and the text to store. The current state is not checked here: a
// caller whose attempt may have moved on has to look first, as `recordPapiLink` does.
void PaymentContext::failAttempt(qint64 attemptId, const QString &status, const QString &errorMessage)
{
    Transaction transaction(connection());
    // Release and status share one commit, so an attempt cannot be marked as failed while its
    // stock stays held, nor lose its hold while still looking open. The dashboard is told after
    // the commit.
    releaseAttemptReservationsInExecutor(transaction, attemptId);
    transaction.execute(
        QStringLiteral("UPDATE payment_attempts SET status = ?, error_message = ?, updated_at = ? WHERE id = ?"),
        {status, errorMessage, nowTimestampText(), attemptId});
    transaction.commit();
    m_cashierSync.markPaymentsChanged();
}
