#pragma once

#include "database/database_helper.h"
#include "models/daily_summary.h"

#include <QDateTime>

// The sales, service progress, best sellers, sales per table and products out of stock of one
// calendar day (local midnight to the next midnight).
class DailySummaryService {
public:
    static constexpr int kTopProductCount = 5;

    explicit DailySummaryService(DatabaseHelper &database);

    // Any date-time of the wanted day.
    DailySummary getSummaryForDate(const QDateTime &day);
    DailySummary getSummaryForToday();

private:
    DatabaseHelper &m_database;
};
