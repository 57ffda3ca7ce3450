#pragma once

#include "database/database_helper.h"
#include "models/csv_export.h"
#include "models/order_history_export_row.h"

#include <QDate>
#include <QList>

// The order history of a range of whole days as CSV, one line per ordered product line.
class OrderHistoryExportService {
public:
    explicit OrderHistoryExportService(DatabaseHelper &database);

    // Lines of every order dated within the days (any status), oldest first. Raises ArgumentError on "to"
    // when `from` is after `to`.
    QList<OrderHistoryExportRow> listRows(const QDate &from, const QDate &to);
    QString buildCsv(const QList<OrderHistoryExportRow> &rows);
    OrderHistoryCsvExport buildCsvExport(const QDate &from, const QDate &to);

private:
    DatabaseHelper &m_database;
};
