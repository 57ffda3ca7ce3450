#pragma once

#include "database/database_helper.h"

#include <QDateTime>

// Writes, lists and purges the inventory history. The history is kept for a configurable number of
// whole months and purged at every start, before every listing and when the period changes.
class InventoryHistoryService {
public:
    static constexpr int kDefaultRetentionMonths = 12;

    explicit InventoryHistoryService(DatabaseHelper &database = DatabaseHelper::instance());

    int loadRetentionMonths();
    // Refuses a value below 1 before writing anything; stores it, then purges at once.
    void saveRetentionMonths(int months);
    // Deletes the rows recorded before now minus the retention period (rows exactly at the cut-off stay).
    void cleanupExpiredEntries();

    // Same time of day, day of month clamped to the target month's last day.
    static QDateTime subtractMonths(const QDateTime &dateTime, int months);

private:
    DatabaseHelper &m_database;
};
