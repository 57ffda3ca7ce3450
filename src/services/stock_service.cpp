#include "services/stock_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "database/transaction.h"

namespace {

const QString kStockSql = QStringLiteral("SELECT stock_quantity FROM products WHERE id = ? LIMIT 1");
const QString kUpdateStockSql = QStringLiteral("UPDATE products SET stock_quantity = ?, updated_at = ? WHERE id = ?");
const QString kReservedSql = QStringLiteral("SELECT COALESCE(SUM(quantity), 0) AS reserved FROM stock_reservations "
                                            "WHERE product_id = ? AND status = ? AND expires_at > ?");
const QString kInventoryRowsSql = QStringLiteral(
    "SELECT p.id, p.name, p.reference, p.stock_quantity, "
    "COALESCE((SELECT SUM(r.quantity) FROM stock_reservations r WHERE r.product_id = p.id AND r.status = 'active' "
    "AND r.expires_at > ?), 0) AS reserved_quantity FROM products p ORDER BY p.name ASC");

StateError productNotFound(qint64 productId)
{
    return StateError(QStringLiteral("Product %1 not found").arg(productId));
}

} // namespace

StockService::StockService(DatabaseHelper &database)
    : m_database(database)
    , m_history(database)
{
}

void StockService::adjustStock(qint64 productId, double change)
{
    Transaction transaction(m_database.database());
    const QDateTime now = Clock::now();
    const Rows rows = transaction.query(kStockSql, {productId});
    if (rows.empty())
        throw productNotFound(productId);
    const double current = rows.front().value("stock_quantity").toDouble();
    const double updated = current + change;
    if (updated < 0)
        throw StateError(QStringLiteral("Stock cannot become negative"));
    transaction.execute(kUpdateStockSql, {updated, timestampText(now), productId});
    m_history.recordProductDeltaInExecutor(transaction, productId, now, change, updated, current);
    transaction.commit();
}

double StockService::reservedQuantityForProduct(qint64 productId)
{
    const Rows rows
        = m_database.database().query(kReservedSql, {productId, QStringLiteral("active"), nowTimestampText()});
    return rows.empty() ? 0.0 : rows.front().value("reserved").toDouble();
}

double StockService::availableQuantityForProduct(qint64 productId)
{
    const Rows rows = m_database.database().query(kStockSql, {productId});
    if (rows.empty())
        throw productNotFound(productId);
    return rows.front().value("stock_quantity").toDouble() - reservedQuantityForProduct(productId);
}

QList<InventoryRow> StockService::inventoryRows()
{
    QList<InventoryRow> rows;
    for (const Row &row : m_database.database().query(kInventoryRowsSql, {nowTimestampText()}))
        rows.append(InventoryRow::fromRow(row));
    return rows;
}
