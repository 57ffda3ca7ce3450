#include "payments/order_progress_service.h"

#include "models/payment_attempt_details.h"

namespace {

const QString kProgressByToken
    = QStringLiteral("SELECT a.attempt_token, a.status, a.payment_provider, a.cashier_status, a.error_message, "
                     "a.confirmed_order_id, t.id AS table_id, t.name AS table_name, t.reference AS table_reference, "
                     "t.qr_token AS table_token, o.order_number, o.service_status, "
                     // Where the slowest line of the order stands.
                     "(SELECT CASE WHEN SUM(oi.prep_state = 'queued') > 0 THEN 'pending' "
                     "WHEN SUM(oi.prep_state = 'preparing') > 0 THEN 'preparing' WHEN COUNT(*) > 0 THEN 'ready' "
                     "ELSE 'pending' END FROM order_items oi WHERE oi.order_id = o.id) AS preparation "
                     "FROM payment_attempts a JOIN tables t ON t.id = a.table_id "
                     "LEFT JOIN orders o ON o.id = a.confirmed_order_id "
                     "WHERE a.attempt_token = ? LIMIT 1");

// A technical failure's stored text is meant for the manager (configuration, network): the guest reads this.
const QString kFailedMessage = QStringLiteral(
    "Le paiement n’a pas pu aboutir. Vous pouvez commander à nouveau depuis le menu ou payer à la caisse.");
const QString kCashierRefusedMessage = QStringLiteral("Paiement refusé par la caisse.");
const QString kRefusedMessage = QStringLiteral("Le paiement a été refusé.");

std::optional<QString> nonBlankText(Statement &statement, int column)
{
    if (statement.columnIsNull(column))
        return std::nullopt;
    const QString text = statement.columnText(column).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

OrderProgressService::OrderProgressService(DatabaseHelper &database)
    : m_database(database)
{
}

bool OrderProgressService::isWellFormedToken(const QString &token)
{
    if (token.isEmpty() || token.size() > kMaxTokenLength)
        return false;
    for (const QChar c : token) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

std::optional<OrderProgress> OrderProgressService::progressOf(const QString &attemptToken)
{
    const QString token = attemptToken.trimmed();
    if (!isWellFormedToken(token))
        return std::nullopt;

    Statement &row = m_database.database().cached(kProgressByToken);
    row.bindAll({token});
    if (!row.step())
        return std::nullopt;
    const auto column = [&row](const char *name) {
        return row.columnIndex(QLatin1String(name));
    };
    OrderProgress progress;
    progress.attemptToken = row.columnText(column("attempt_token"));
    progress.table.id = row.columnInt64(column("table_id"));
    progress.table.name = row.columnText(column("table_name"));
    progress.table.reference = nonBlankText(row, column("table_reference"));
    progress.table.qrToken = row.columnText(column("table_token"));
    progress.mobileMoney = row.columnText(column("payment_provider")).startsWith(QLatin1String("papi_"));

    const QString status = row.columnText(column("status"));
    const std::optional<QString> errorMessage = nonBlankText(row, column("error_message"));
    if (!row.columnIsNull(column("confirmed_order_id"))) {
        // Once an order is linked nothing changes the attempt again: the order tells the rest.
        progress.payment = OrderProgress::Payment::confirmed;
        progress.orderNumber = nonBlankText(row, column("order_number"));
        const QString preparation = row.columnText(column("preparation"));
        if (row.columnText(column("service_status")) == QLatin1String("served"))
            progress.service = OrderProgress::Service::served;
        else if (preparation == QLatin1String("ready"))
            progress.service = OrderProgress::Service::ready;
        else if (preparation == QLatin1String("preparing"))
            progress.service = OrderProgress::Service::preparing;
        else
            progress.service = OrderProgress::Service::pending;
    } else if (row.columnText(column("cashier_status")) == QLatin1String("paid_after_refusal")) {
        // Paid after the cashier's refusal: the cashier chooses between the order and the refund.
        progress.message = PaymentAttemptDetails::guestPaidAfterRefusalText(false);
    } else if (row.columnText(column("cashier_status")) == QLatin1String("to_refund")) {
        progress.payment = OrderProgress::Payment::refused;
        progress.message = PaymentAttemptDetails::guestPaidAfterRefusalText(true);
    } else if (row.columnText(column("cashier_status")) == QLatin1String("refused")) {
        progress.payment = OrderProgress::Payment::refused;
        progress.message = errorMessage.value_or(kCashierRefusedMessage);
    } else if (status == QLatin1String("refused")) {
        progress.payment = OrderProgress::Payment::refused;
        progress.message = errorMessage.value_or(kRefusedMessage);
    } else if (status == QLatin1String("technical_error") || status == QLatin1String("expired")) {
        progress.payment = OrderProgress::Payment::failed;
        progress.message = kFailedMessage;
    }
    row.reset();
    return progress;
}
