/*
 * Computes one local day's sales figures by running separate SQL queries over the same time
 * window, whose start is included and whose end is excluded. Money and quantities sold count
 * orders whose payment is "accepted", while the pending and served counts look at the service
 * status alone, paid or not. The out-of-stock list ignores the day and shows the stock as it
 * stands when the summary is made. The average and the table count are derived last, from figures
 * already read.
 */
#include "services/daily_summary_service.h"

#include "common/clock.h"
#include "common/timestamps.h"

namespace {

const QString kPaidCountSql = QStringLiteral(
    "SELECT COUNT(*) AS total FROM orders WHERE payment_status = ? AND order_date >= ? AND order_date < ?");
const QString kRevenueSql = QStringLiteral("SELECT COALESCE(SUM(total), 0) AS total_revenue FROM orders "
                                           "WHERE payment_status = ? AND order_date >= ? AND order_date < ?");
const QString kServiceCountSql = QStringLiteral(
    "SELECT COUNT(*) AS total FROM orders WHERE service_status = ? AND order_date >= ? AND order_date < ?");
const QString kItemsSoldSql = QStringLiteral("SELECT COALESCE(SUM(oi.quantity), 0) AS total_items FROM order_items oi "
                                             "INNER JOIN orders o ON o.id = oi.order_id "
                                             "WHERE o.payment_status = ? AND o.order_date >= ? AND o.order_date < ?");
const QString kOutOfStockSql = QStringLiteral("SELECT name FROM products WHERE stock_quantity <= 0 ORDER BY name ASC");
// Groups by the name stored on the order line, not by product id, so lines holding different names
// count apart even for one product. Equal totals have no fixed order, including at the fifth
// place.
const QString kTopProductsSql
    = QStringLiteral("SELECT oi.product_name, SUM(oi.quantity) AS total_quantity FROM order_items oi "
                     "INNER JOIN orders o ON o.id = oi.order_id "
                     "WHERE o.payment_status = ? AND o.order_date >= ? AND o.order_date < ? "
                     "GROUP BY oi.product_name ORDER BY total_quantity DESC LIMIT 5");
// The inner join leaves out orders without a matching table, so these totals can add up to less
// than the day's revenue. Tables sharing a name are merged into one row.
const QString kTableSalesSql = QStringLiteral(
    "SELECT t.name AS table_name, COUNT(o.id) AS order_count, COALESCE(SUM(o.total), 0) AS total_sales "
    "FROM orders o INNER JOIN tables t ON t.id = o.table_id "
    "WHERE o.payment_status = ? AND o.order_date >= ? AND o.order_date < ? "
    "GROUP BY t.name ORDER BY total_sales DESC");

double firstReal(const Rows &rows)
{
    return rows.empty() ? 0.0 : rows.front().value(0).toDouble();
}

} // namespace

DailySummaryService::DailySummaryService(DatabaseHelper &database)
    : m_database(database)
{
}

DailySummary DailySummaryService::getSummaryForToday()
{
    return getSummaryForDate(Clock::now());
}

DailySummary DailySummaryService::getSummaryForDate(const QDateTime &day)
{
    // The instant is converted to local time before its date is taken: 23:30 UTC on the 1st, seen
    // from UTC+2, selects the window of the 2nd.
    const DayWindow window = dayWindow(day.toLocalTime().date());
    const QString start = window.startText();
    const QString end = window.endText();
    const QString accepted = QStringLiteral("accepted");
    SqliteConnection &db = m_database.database();

    DailySummary summary;
    summary.paidOrderCount = firstIntValueFromQueryResult(db.query(kPaidCountSql, {accepted, start, end})).value_or(0);
    summary.totalRevenue = firstReal(db.query(kRevenueSql, {accepted, start, end}));
    summary.pendingCount
        = firstIntValueFromQueryResult(db.query(kServiceCountSql, {QStringLiteral("pending"), start, end})).value_or(0);
    summary.servedCount
        = firstIntValueFromQueryResult(db.query(kServiceCountSql, {QStringLiteral("served"), start, end})).value_or(0);
    summary.itemsSold = firstReal(db.query(kItemsSoldSql, {accepted, start, end}));
    for (const Row &row : db.query(kOutOfStockSql))
        summary.outOfStockProducts << row.value(0).toString();
    for (const Row &row : db.query(kTopProductsSql, {accepted, start, end}))
        summary.topProducts.append(ProductSalesSummary {row.value(0).toString(), row.value(1).toDouble()});
    for (const Row &row : db.query(kTableSalesSql, {accepted, start, end}))
        summary.tableSales.append(
            TableSalesSummary {row.value(0).toString(), row.value(1).toLongLong(), row.value(2).toDouble()});

    // A day without paid orders gives 0 instead of a division by zero; 4500 over 3 paid orders
    // gives 1500.
    summary.averageTicket = summary.paidOrderCount > 0 ? summary.totalRevenue / double(summary.paidOrderCount) : 0.0;
    summary.activeTableCount = summary.tableSales.size();
    return summary;
}
