#pragma once

#include "database/database_helper.h"
#include "models/csv_export.h"
#include "models/inventory_history_entry.h"
#include "services/inventory_history_service.h"

#include <QDate>
#include <QList>

// The inventory history of a range of whole days as CSV, one line per stock movement.
class InventoryHistoryExportService {
public:
    explicit InventoryHistoryExportService(DatabaseHelper &database);

    QString buildCsv(const QList<InventoryHistoryEntry> &entries);
    // Purges the expired history first; raises ArgumentError on "to" when `from` is after `to`.
    InventoryHistoryCsvExport buildCsvExport(const QDate &from, const QDate &to);
    // The same without the purge, for a worker's read-only connection: the caller has purged through
    // the file's owner just before.
    InventoryHistoryCsvExport readCsvExport(const QDate &from, const QDate &to);

    // "+" for 0 and above, "-" below, then the absolute value: "+24", "-4", "+0.50".
    static QString formatAdjustment(double adjustment);

private:
    InventoryHistoryService m_history;
};
