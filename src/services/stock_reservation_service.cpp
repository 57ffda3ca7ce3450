#include "services/stock_reservation_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/formats.h"
#include "common/timestamps.h"
#include "database/transaction.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace {

const QString kActive = QStringLiteral("active");

const QString kReservableStockSql = QStringLiteral("SELECT stock_quantity FROM products WHERE id = ? LIMIT 1");
const QString kActiveReservedSql
    = QStringLiteral("SELECT COALESCE(SUM(quantity), 0) AS reserved FROM stock_reservations "
                     "WHERE product_id = ? AND status = ? AND expires_at > ?");
const QString kInsertReservationSql = QStringLiteral(
    "INSERT INTO stock_reservations (reservation_token, product_id, quantity, status, expires_at, created_at, "
    "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
const QString kMarkGroupSql = QStringLiteral(
    "UPDATE stock_reservations SET status = ?, updated_at = ? WHERE reservation_token LIKE ? AND status = ?");
const QString kCleanupSql
    = QStringLiteral("UPDATE stock_reservations SET status = ?, updated_at = ? WHERE status = ? AND expires_at <= ?");
const QString kActiveRowsSql = QStringLiteral(
    "SELECT id, product_id, quantity FROM stock_reservations WHERE reservation_token LIKE ? AND status = ? "
    "ORDER BY id");
const QString kReleaseStockSql = QStringLiteral("UPDATE products SET stock_quantity = ?, updated_at = ? WHERE id = ?");

QString groupPattern(const QString &groupToken)
{
    return groupToken + QStringLiteral(":%");
}

StateError reservedProductNotFound(qint64 productId)
{
    return StateError(QStringLiteral("Product %1 not found").arg(productId));
}

void release(SqlExecutor &executor, const QString &groupToken)
{
    executor.execute(
        kMarkGroupSql, {QStringLiteral("released"), nowTimestampText(), groupPattern(groupToken), kActive});
}

void cleanupExpired(SqlExecutor &executor)
{
    const QString now = nowTimestampText();
    executor.execute(kCleanupSql, {QStringLiteral("expired"), now, kActive, now});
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
    Transaction transaction(m_database.database());
    QString groupToken;
    try {
        groupToken = createReservationsInExecutor(transaction, quantities);
    } catch (const StateError &) {
        transaction.commit(); // the expired holds stay marked
        throw;
    }
    transaction.commit();
    return groupToken;
}

QString StockReservationService::createReservationsInExecutor(Transaction &transaction, const Quantities &quantities)
{
    cleanupExpired(transaction);
    return transaction.undoOnFailure([&] { return reserveInExecutor(transaction, quantities); });
}

QString StockReservationService::reserveInExecutor(Transaction &transaction, const Quantities &quantities)
{
    const QString groupToken = m_numbers.nextToken(QStringLiteral("reservation"));
    const QDateTime createdAt = Clock::now();
    const QString createdText = timestampText(createdAt);
    const QString expiresText = timestampText(createdAt.addSecs(kHoldSeconds));

    for (const auto &[productId, quantity] : quantities) {
        const Rows stockRows = transaction.query(kReservableStockSql, {productId});
        if (stockRows.empty())
            throw reservedProductNotFound(productId);
        const double stock = stockRows.front().value("stock_quantity").toDouble();
        const Rows reservedRows = transaction.query(kActiveReservedSql, {productId, kActive, createdText});
        const double reserved = reservedRows.empty() ? 0.0 : reservedRows.front().value("reserved").toDouble();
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
            kInsertReservationSql, {lineToken, productId, quantity, kActive, expiresText, createdText, createdText});
    }
    return groupToken;
}

void StockReservationService::releaseReservations(const QString &groupToken)
{
    release(m_database.database(), groupToken);
}

void StockReservationService::releaseReservationsInExecutor(Transaction &transaction, const QString &groupToken)
{
    release(transaction, groupToken);
}

StockReservationService::Quantities StockReservationService::shelfQuantities(
    SqlExecutor &executor, const QString &groupToken, const Quantities &soldLines, bool *holdsReservations)
{
    // The active reservation when the group still holds one, the sold lines otherwise (a reservation
    // released or expired meanwhile).
    QList<qint64> products;
    QHash<qint64, double> reserved;
    QHash<qint64, double> sold;
    for (const auto &[productId, quantity] : soldLines) {
        if (!sold.contains(productId))
            products.append(productId);
        sold[productId] += quantity;
    }
    const Rows rows = executor.query(kActiveRowsSql, {groupPattern(groupToken), kActive});
    for (const Row &row : rows) {
        const qint64 productId = row.value("product_id").toLongLong();
        if (!sold.contains(productId) && !reserved.contains(productId))
            products.append(productId);
        reserved[productId] += row.value("quantity").toDouble();
    }
    if (holdsReservations)
        *holdsReservations = !rows.empty();

    Quantities quantities;
    quantities.reserve(products.size());
    for (const qint64 productId : std::as_const(products)) {
        const double quantity = reserved.contains(productId) ? reserved.value(productId) : sold.value(productId);
        if (quantity > 0)
            quantities.append({productId, quantity});
    }
    return quantities;
}

double StockReservationService::shortfallOf(double quantity, double stock)
{
    // Never below zero, and a stock already below zero is left as it is.
    const double updated = std::max(stock - quantity, std::min(stock, 0.0));
    return quantity - (stock - updated);
}

StockReservationService::Quantities StockReservationService::consumptionShortfalls(
    const QString &groupToken, const Quantities &soldLines)
{
    SqliteConnection &db = m_database.database();
    Quantities shortfalls;
    for (const auto &[productId, quantity] : shelfQuantities(db, groupToken, soldLines)) {
        const Rows stockRows = db.query(kReservableStockSql, {productId});
        const double stock = stockRows.empty() ? 0.0 : stockRows.front().value("stock_quantity").toDouble();
        const double shortfall = shortfallOf(quantity, stock);
        if (shortfall > 0)
            shortfalls.append({productId, shortfall});
    }
    return shortfalls;
}

void StockReservationService::consumeReservationsInExecutor(
    Transaction &transaction, const QString &groupToken, const Quantities &soldLines)
{
    const QDateTime now = Clock::now();
    const QString nowText = timestampText(now);

    bool holdsReservations = false;
    for (const auto &[productId, quantity] : shelfQuantities(transaction, groupToken, soldLines, &holdsReservations)) {
        const Rows stockRows = transaction.query(kReservableStockSql, {productId});
        if (stockRows.empty())
            throw reservedProductNotFound(productId);
        const double stock = stockRows.front().value("stock_quantity").toDouble();
        const double shortfall = shortfallOf(quantity, stock);
        const double updated = stock - (quantity - shortfall);
        const QString note = shortfall > 0
            ? QStringLiteral("vente de %1, manque %2 en stock").arg(formatQuantity(quantity), formatQuantity(shortfall))
            : QString();
        transaction.execute(kReleaseStockSql, {updated, nowText, productId});
        m_history.recordProductDeltaInExecutor(transaction, productId, now, updated - stock, updated, stock, note);
    }
    if (holdsReservations)
        transaction.execute(kMarkGroupSql, {QStringLiteral("consumed"), nowText, groupPattern(groupToken), kActive});
}

void StockReservationService::cleanupExpiredReservations()
{
    cleanupExpired(m_database.database());
}
