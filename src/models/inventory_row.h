#pragma once

#include "database/sqlite_connection.h"

#include <QString>

// One line of the inventory screen: a product's physical stock and what its live reservations hold.
struct InventoryRow {
    qint64 productId = 0;
    QString name;
    QString reference;
    double stockQuantity = 0;
    double reservedQuantity = 0; // active reservations that have not run out yet

    // What the menu may still offer; negative when the stock was lowered below the reservations.
    double availableQuantity() const { return stockQuantity - reservedQuantity; }

    // A row of `id`, `name`, `reference`, `stock_quantity` and `reserved_quantity`.
    static InventoryRow fromRow(const Row &row);
};
