/*
 * Changes the physical stock and works out what is still free to sell. A change is read, checked,
 * written and logged inside one transaction, while the reading methods use the plain connection
 * and count reservations live at the current clock time.
 */
#include "services/stock_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "database/transaction.h"
#include "services/product_store.h"
#include "services/stock_reservation_store.h"

namespace {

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
    // Opened before the read so that the check, the new stock and the history row form one unit;
    // both refusals leave before the first write. With 5 in stock, a change of -5 gives 0 and
    // passes, while -7 gives -2 and throws.
    Transaction transaction(m_database.database());
    const QDateTime now = Clock::now();
    ProductStore products(transaction);
    const std::optional<double> stock = products.stockOf(productId);
    if (!stock)
        throw productNotFound(productId);
    const double current = *stock;
    const double updated = current + change;
    if (updated < 0)
        throw StateError(QStringLiteral("Stock cannot become negative"));
    products.setStock(productId, updated, now);
    m_history.recordProductDeltaInExecutor(transaction, productId, now, change, updated, current);
    transaction.commit();
}

double StockService::reservedQuantityForProduct(qint64 productId)
{
    return StockReservationStore(m_database.database()).reservedQuantity(productId, Clock::now());
}

double StockService::availableQuantityForProduct(qint64 productId)
{
    const std::optional<double> stock = ProductStore(m_database.database()).stockOf(productId);
    // The reserved sum is 0 for an unknown product too, so this check is what tells a missing
    // product from one without holds.
    if (!stock)
        throw productNotFound(productId);
    return *stock - reservedQuantityForProduct(productId);
}

QList<InventoryRow> StockService::inventoryRows()
{
    return ProductStore(m_database.database()).inventoryRows(Clock::now());
}
