#pragma once

#include "database/sqlite_connection.h"
#include "models/inventory_history_entry.h"

#include <QDateTime>
#include <QList>

// The rows of `inventory_history`: every statement that reads or writes them, through the connection or
// the caller's transaction.
class InventoryHistoryStore {
public:
    explicit InventoryHistoryStore(SqlExecutor &executor);

    // One movement of the product, created when it was recorded.
    void insert(qint64 productId, const InventoryHistoryEntry &entry);
    // The movements recorded from `start` included to `end` excluded, oldest first (ties by identifier).
    QList<InventoryHistoryEntry> between(const QDateTime &start, const QDateTime &end);
    // Deletes the movements recorded before `cutoff` (those exactly at it stay).
    void removeBefore(const QDateTime &cutoff);

private:
    SqlExecutor &m_executor;
};
