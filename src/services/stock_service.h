#pragma once

#include "database/database_helper.h"
#include "models/inventory_row.h"
#include "services/inventory_history_service.h"

#include <QList>

// Reads and adjusts the physical stock (`products.stock_quantity`). Every change is logged in the
// inventory history in the same transaction.
class StockService {
public:
    explicit StockService(DatabaseHelper &database);

    // Adds a signed change to the stock and logs it; refuses a stock below 0 ("Stock cannot become
    // negative") and an unknown product, writing nothing then.
    void adjustStock(qint64 productId, double change);

    // Sum of the product's "active" reservations that have not run out yet (0 when none).
    double reservedQuantityForProduct(qint64 productId);
    // Stock minus the live reservations; may be negative when the stock was lowered below them.
    double availableQuantityForProduct(qint64 productId);

    // Every product, active or not, by name, with its stock and the quantity its live reservations
    // hold (the same rule as reservedQuantityForProduct), read in one query.
    QList<InventoryRow> inventoryRows();

private:
    DatabaseHelper &m_database;
    InventoryHistoryService m_history;
};
