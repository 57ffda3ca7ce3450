#pragma once

#include "database/database_helper.h"
#include "models/inventory_history_entry.h"

#include <QDate>
#include <QDateTime>
#include <QList>

// Writes, lists and purges the inventory history. The history is kept for a configurable number of
// whole months and purged at every start, before every listing and when the period changes.
class InventoryHistoryService {
public:
    static constexpr int kDefaultRetentionMonths = 12;

    explicit InventoryHistoryService(DatabaseHelper &database);

    int loadRetentionMonths();
    // Refuses a value below 1 before writing anything; stores it, then purges at once.
    void saveRetentionMonths(int months);
    // Deletes the rows recorded before now minus the retention period (rows exactly at the cut-off stay).
    void cleanupExpiredEntries();

    // Same time of day, day of month clamped to the target month's last day.
    static QDateTime subtractMonths(const QDateTime &dateTime, int months);

    // Logs one stock movement through the caller's executor (its transaction, so that the change and
    // its row commit together). An adjustment of exactly 0 writes nothing unless a note explains it.
    // `note` (for a movement that could not be made in full) follows the item name in parentheses, so
    // that it shows wherever the history is read.
    void recordProductDeltaInExecutor(SqlExecutor &executor, qint64 productId, const QDateTime &recordedAt,
        double adjustment, double newQuantity, double previousQuantity, const QString &note = QString());

    // The movements of the whole days from `from` to `to` inclusive, oldest first (ties by identifier),
    // after purging the expired ones. Raises ArgumentError on "to" when `from` is after `to`.
    QList<InventoryHistoryEntry> listEntries(const QDate &from, const QDate &to);
    // The same without the purge, for a worker's read-only connection: the caller has purged through
    // the file's owner just before.
    QList<InventoryHistoryEntry> readEntries(const QDate &from, const QDate &to);

private:
    // Raises ArgumentError on "to" when `from` is after `to`.
    static void checkRange(const QDate &from, const QDate &to);

    DatabaseHelper &m_database;
};
