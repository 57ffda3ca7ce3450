/*
 * Maps a stock movement row to an InventoryHistoryEntry, trimming the names and keeping unknown
 * quantities apart from zero.
 */
#include "models/inventory_history_entry.h"

#include "common/timestamps.h"

namespace {

std::optional<double> optionalReal(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

} // namespace

InventoryHistoryEntry InventoryHistoryEntry::fromRow(const Row &row)
{
    InventoryHistoryEntry entry;
    entry.recordedAt = parseTimestamp(row.value(QStringLiteral("recorded_at")).toString());
    entry.categoryName = row.value(QStringLiteral("category_name")).toString().trimmed();
    entry.itemName = row.value(QStringLiteral("item_name")).toString().trimmed();
    entry.adjustment = row.value(QStringLiteral("adjustment")).toDouble();
    entry.previousQuantity = optionalReal(row.value(QStringLiteral("previous_quantity")));
    entry.newQuantity = optionalReal(row.value(QStringLiteral("new_quantity")));
    return entry;
}
