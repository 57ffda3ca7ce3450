#include "services/stock_reservation_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "database/transaction.h"

#include <QLocale>

namespace {

const QString kActive = QStringLiteral("active");

const QString kStockSql = QStringLiteral("SELECT stock_quantity FROM products WHERE id = ? LIMIT 1");
const QString kReservedSql = QStringLiteral("SELECT COALESCE(SUM(quantity), 0) AS reserved FROM stock_reservations "
                                            "WHERE product_id = ? AND status = ? AND expires_at > ?");
const QString kInsertSql = QStringLiteral(
    "INSERT INTO stock_reservations (reservation_token, product_id, quantity, status, expires_at, created_at, "
    "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
const QString kMarkGroupSql = QStringLiteral(
    "UPDATE stock_reservations SET status = ?, updated_at = ? WHERE reservation_token LIKE ? AND status = ?");
const QString kCleanupSql
    = QStringLiteral("UPDATE stock_reservations SET status = ?, updated_at = ? WHERE status = ? AND expires_at <= ?");
const QString kActiveRowsSql = QStringLiteral(
    "SELECT id, product_id, quantity FROM stock_reservations WHERE reservation_token LIKE ? AND status = ? "
    "ORDER BY id");
const QString kUpdateStockSql = QStringLiteral("UPDATE products SET stock_quantity = ?, updated_at = ? WHERE id = ?");

QString groupPattern(const QString &groupToken)
{
    return groupToken + QStringLiteral(":%");
}

StateError productNotFound(qint64 productId)
{
    return StateError(QStringLiteral("Product %1 not found").arg(productId));
}

} // namespace

StockReservationService::StockReservationService(DatabaseHelper &database)
    : StockReservationService(database, OrderNumberService())
{
}

StockReservationService::StockReservationService(DatabaseHelper &database, OrderNumberService numbers)
    : m_database(database)
    , m_numbers(std::move(numbers))
    , m_history(database)
{
}

QString StockReservationService::formatAvailable(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString StockReservationService::createReservations(const Quantities &quantities)
{
    cleanupExpiredReservations();

    const QString groupToken = m_numbers.nextToken(QStringLiteral("reservation"));
    const QDateTime createdAt = Clock::now();
    const QString createdText = timestampText(createdAt);
    const QString expiresText = timestampText(createdAt.addSecs(kHoldSeconds));

    Transaction transaction(m_database.database());
    for (const auto &[productId, quantity] : quantities) {
        const Rows stockRows = transaction.query(kStockSql, {productId});
        if (stockRows.empty())
            throw productNotFound(productId);
        const double stock = stockRows.front().value(0).toDouble();
        const Rows reservedRows = transaction.query(kReservedSql, {productId, kActive, createdText});
        const double reserved = reservedRows.empty() ? 0.0 : reservedRows.front().value(0).toDouble();
        if (quantity <= 0)
            throw StateError(QStringLiteral("Reservation quantity must be positive"));
        const double available = stock - reserved;
        if (available < quantity)
            throw StateError(QStringLiteral("Insufficient stock for product %1. Available: %2")
                                 .arg(productId)
                                 .arg(formatAvailable(available)));
        const QString lineToken
            = groupToken + u':' + QString::number(productId) + u':' + m_numbers.nextToken(QStringLiteral("line"));
        transaction.insert(
            kInsertSql, {lineToken, productId, quantity, kActive, expiresText, createdText, createdText});
    }
    transaction.commit();
    return groupToken;
}

void StockReservationService::releaseReservations(const QString &groupToken)
{
    m_database.database().execute(
        kMarkGroupSql, {QStringLiteral("released"), nowTimestampText(), groupPattern(groupToken), kActive});
}

void StockReservationService::consumeReservationsInExecutor(Transaction &transaction, const QString &groupToken)
{
    const QDateTime now = Clock::now();
    const QString nowText = timestampText(now);
    const Rows rows = transaction.query(kActiveRowsSql, {groupPattern(groupToken), kActive});
    if (rows.empty())
        return;
    for (const Row &row : rows) {
        const qint64 productId = row.value(1).toLongLong();
        const double quantity = row.value(2).toDouble();
        const Rows stockRows = transaction.query(kStockSql, {productId});
        if (stockRows.empty())
            throw productNotFound(productId);
        const double stock = stockRows.front().value(0).toDouble();
        const double updated = stock - quantity;
        if (updated < 0)
            throw StateError(QStringLiteral("Stock cannot become negative for product %1").arg(productId));
        transaction.execute(kUpdateStockSql, {updated, nowText, productId});
        m_history.recordProductDeltaInExecutor(transaction, productId, now, -quantity, updated, stock);
    }
    transaction.execute(kMarkGroupSql, {QStringLiteral("consumed"), nowText, groupPattern(groupToken), kActive});
}

void StockReservationService::cleanupExpiredReservations()
{
    const QString now = nowTimestampText();
    m_database.database().execute(kCleanupSql, {QStringLiteral("expired"), now, kActive, now});
}
