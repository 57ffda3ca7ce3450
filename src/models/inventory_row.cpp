/*
 * Copies one inventory query row into an InventoryRow; a null quantity becomes 0, and the
 * available quantity is computed later from the two figures.
 */
#include "models/inventory_row.h"

InventoryRow InventoryRow::fromRow(const Row &row)
{
    InventoryRow item;
    item.productId = row.value(QStringLiteral("id")).toLongLong();
    item.name = row.value(QStringLiteral("name")).toString();
    item.reference = row.value(QStringLiteral("reference")).toString();
    item.stockQuantity = row.value(QStringLiteral("stock_quantity")).toDouble();
    item.reservedQuantity = row.value(QStringLiteral("reserved_quantity")).toDouble();
    return item;
}
