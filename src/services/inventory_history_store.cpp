/*
 * Reads, inserts and deletes stock movement rows through whichever SQL executor it was given, so
 * the writes belong to the caller's transaction when there is one. Moments are turned into text by
 * the same function for stored rows and for query bounds, because SQL compares and sorts them in
 * that form.
 */
#include "services/inventory_history_store.h"

#include "common/timestamps.h"

namespace {

const QString kInsertHistorySql = QStringLiteral(
    "INSERT INTO inventory_history (product_id, category_name, item_name, adjustment, previous_quantity, "
    "new_quantity, recorded_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
// The excluded end lets adjoining periods be read without returning a movement twice. The id
// settles the order of movements recorded at the same instant.
const QString kHistoryBetweenSql = QStringLiteral(
    "SELECT id, product_id, category_name, item_name, adjustment, previous_quantity, new_quantity, recorded_at "
    "FROM inventory_history WHERE recorded_at >= ? AND recorded_at < ? ORDER BY recorded_at ASC, id ASC");
const QString kRemoveHistoryBeforeSql = QStringLiteral("DELETE FROM inventory_history WHERE recorded_at < ?");

// An absent quantity becomes a null variant, stored as SQL NULL, so that it stays distinct from a
// real quantity of 0.
QVariant optionalQuantity(const std::optional<double> &quantity)
{
    return quantity ? QVariant(*quantity) : QVariant();
}

} // namespace

InventoryHistoryStore::InventoryHistoryStore(SqlExecutor &executor)
    : m_executor(executor)
{
}

void InventoryHistoryStore::insert(qint64 productId, const InventoryHistoryEntry &entry)
{
    const QString stamp = timestampText(entry.recordedAt);
    m_executor.insert(kInsertHistorySql,
        {productId, entry.categoryName, entry.itemName, entry.adjustment, optionalQuantity(entry.previousQuantity),
            optionalQuantity(entry.newQuantity), stamp, stamp});
}

QList<InventoryHistoryEntry> InventoryHistoryStore::between(const QDateTime &start, const QDateTime &end)
{
    const Rows rows = m_executor.query(kHistoryBetweenSql, {timestampText(start), timestampText(end)});
    QList<InventoryHistoryEntry> entries;
    entries.reserve(qsizetype(rows.size()));
    for (const Row &row : rows)
        entries.append(InventoryHistoryEntry::fromRow(row));
    return entries;
}

void InventoryHistoryStore::removeBefore(const QDateTime &cutoff)
{
    m_executor.execute(kRemoveHistoryBeforeSql, {timestampText(cutoff)});
}
