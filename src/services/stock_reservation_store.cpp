/*
 * Runs the SQL that counts, adds and closes stock reservations on whichever executor the caller
 * passes in, so the same code works on the plain connection and inside an open transaction.
 * Nothing here commits or reads the clock: callers supply both the transaction and the moment. A
 * row enters as active through insertActive and leaves that state through markActiveRowsOfGroup or
 * expireEnded, whose WHERE clauses skip rows already closed.
 */
#include "services/stock_reservation_store.h"

#include "common/timestamps.h"

namespace {

const QString kActiveStatus = QStringLiteral("active");

// SUM over no rows is NULL in SQL, so COALESCE turns it into 0. The strict > pairs with the <= of
// kExpireEndedSql: a hold ending at 12:05:00 stops counting at 12:05:00 and can be expired at that
// same moment, so no instant falls under both rules or neither.
const QString kReservedQuantitySql
    = QStringLiteral("SELECT COALESCE(SUM(quantity), 0) AS reserved FROM stock_reservations "
                     "WHERE product_id = ? AND status = ? AND expires_at > ?");
const QString kEarliestActiveExpirySql
    = QStringLiteral("SELECT MIN(expires_at) FROM stock_reservations WHERE status = ? AND expires_at > ?");
const QString kActiveRowsOfGroupSql = QStringLiteral(
    "SELECT id, product_id, quantity FROM stock_reservations WHERE reservation_token LIKE ? AND status = ? "
    "ORDER BY id");
const QString kCountForProductSql
    = QStringLiteral("SELECT COUNT(*) AS total FROM stock_reservations WHERE product_id = ?");
const QString kInsertReservationSql = QStringLiteral(
    "INSERT INTO stock_reservations (reservation_token, product_id, quantity, status, expires_at, created_at, "
    "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
const QString kMarkGroupSql = QStringLiteral(
    "UPDATE stock_reservations SET status = ?, updated_at = ? WHERE reservation_token LIKE ? AND status = ?");
const QString kExpireEndedSql
    = QStringLiteral("UPDATE stock_reservations SET status = ?, updated_at = ? WHERE status = ? AND expires_at <= ?");

QString groupPattern(const QString &groupToken)
{
    // The colon closes the group part, so the pattern for group A1 matches A1:1 but not A12:1.
    return groupToken + QStringLiteral(":%");
}

} // namespace

StockReservationStore::StockReservationStore(SqlExecutor &executor)
    : m_executor(executor)
{
}

double StockReservationStore::reservedQuantity(qint64 productId, const QDateTime &at)
{
    const Rows rows = m_executor.query(kReservedQuantitySql, {productId, kActiveStatus, timestampText(at)});
    return rows.empty() ? 0.0 : rows.front().value("reserved").toDouble();
}

std::optional<QString> StockReservationStore::earliestActiveExpiryAfter(const QDateTime &at)
{
    const Rows rows = m_executor.query(kEarliestActiveExpirySql, {kActiveStatus, timestampText(at)});
    // MIN without GROUP BY gives one row holding NULL when nothing matches, so the null test, not
    // the empty test, is what detects that no hold is live.
    const QVariant earliest = rows.empty() ? QVariant() : rows.front().value(0);
    return earliest.isNull() ? std::nullopt : std::optional(earliest.toString());
}

QList<QPair<qint64, double>> StockReservationStore::activeRowsOfGroup(const QString &groupToken)
{
    QList<QPair<qint64, double>> rows;
    for (const Row &row : m_executor.query(kActiveRowsOfGroupSql, {groupPattern(groupToken), kActiveStatus}))
        rows.append({row.value("product_id").toLongLong(), row.value("quantity").toDouble()});
    return rows;
}

qint64 StockReservationStore::countForProduct(qint64 productId)
{
    return firstIntValueFromQueryResult(m_executor.query(kCountForProductSql, {productId})).value_or(0);
}

// The line token must start with the group token and a colon, or the group queries will not find
// the row.
void StockReservationStore::insertActive(
    const QString &lineToken, qint64 productId, double quantity, const QDateTime &expiresAt, const QDateTime &createdAt)
{
    const QString createdText = timestampText(createdAt);
    m_executor.insert(kInsertReservationSql,
        {lineToken, productId, quantity, kActiveStatus, timestampText(expiresAt), createdText, createdText});
}

void StockReservationStore::markActiveRowsOfGroup(const QString &groupToken, const QString &status, const QDateTime &at)
{
    m_executor.execute(kMarkGroupSql, {status, timestampText(at), groupPattern(groupToken), kActiveStatus});
}

void StockReservationStore::expireEnded(const QDateTime &at)
{
    const QString atText = timestampText(at);
    m_executor.execute(kExpireEndedSql, {QStringLiteral("expired"), atText, kActiveStatus, atText});
}
