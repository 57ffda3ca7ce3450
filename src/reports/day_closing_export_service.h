#pragma once

#include "database/database_helper.h"
#include "models/csv_export.h"
#include "models/day_closing.h"
#include "reports/day_closing_service.h"

#include <QDate>
#include <QList>

// The saved closings of a range of days as CSV, one line per closed day, in the dialect of the other
// exports (CsvText).
class DayClosingExportService {
public:
    explicit DayClosingExportService(DatabaseHelper &database);

    QString buildCsv(const QList<DayClosing> &closings);
    // Raises ArgumentError on "to" when `from` is after `to`.
    CsvExport buildCsvExport(const QDate &from, const QDate &to);

private:
    DayClosingService m_closings;
};
