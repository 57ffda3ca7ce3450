#pragma once

#include <QDate>
#include <QDateTime>

class DatabaseHelper;

// The order history of a busy year, shared by the order benchmarks and the interface benchmark:
// 20 000 orders of 3 lines over 60 days on 12 tables, weekends twice as busy.
namespace BenchOrders {

constexpr int kOrders = 20000;
constexpr int kDays = 60;
constexpr int kTables = 12;
constexpr int kProducts = 40;
// The clock stands here once the orders are written (the last order day, at closing time).
inline const QDateTime kNow(QDate(2026, 6, 30), QTime(22, 0), Qt::LocalTime);

// Writes the catalogue, the tables and the orders (all but the last hour served) into an empty
// database and fixes the clock at kNow. Returns the busiest day.
QDate seedOrders(DatabaseHelper &helper);

} // namespace BenchOrders
