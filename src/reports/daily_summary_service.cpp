#include "reports/daily_summary_service.h"

#include "common/clock.h"
#include "common/timestamps.h"
#include "services/product_store.h"

#include <QHash>

#include <algorithm>

namespace {

// The figures come from one pass over the day's orders and one over the lines of its accepted
// orders: neither `orders.order_date` nor `order_items.order_id` is indexed, so every extra statement
// would scan a whole table again.
const QString kDayOrdersSql = QStringLiteral("SELECT id, table_id, payment_status, service_status, total FROM orders "
                                             "WHERE order_date >= ? AND order_date < ? ORDER BY id");
// The lines of the day's orders made ready, station by station in the stations' order.
const QString kPreparationSql = QStringLiteral(
    "SELECT s.name AS station_name, oi.queued_at, oi.ready_at FROM order_items oi JOIN orders o ON o.id = oi.order_id "
    "JOIN stations s ON s.id = oi.station_id WHERE o.order_date >= ? AND o.order_date < ? AND oi.ready_at IS NOT NULL "
    "AND oi.queued_at IS NOT NULL ORDER BY s.position, s.id");
const QString kTableNamesSql = QStringLiteral("SELECT id, name FROM tables");
const QString kProductSalesSql
    = QStringLiteral("SELECT oi.product_name AS product_name, SUM(oi.quantity) AS total_quantity FROM order_items oi "
                     "WHERE oi.order_id IN (SELECT value FROM json_each(?)) "
                     "GROUP BY oi.product_name ORDER BY total_quantity DESC");

const QString kAccepted = QStringLiteral("accepted");
const QString kPending = QStringLiteral("pending");
const QString kServed = QStringLiteral("served");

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
    const DayWindow window = dayWindow(day.toLocalTime().date());
    SqliteConnection &db = m_database.database();
    DailySummary summary;

    // Counts and sums of the day's orders, and the accepted ones per table.
    struct TableTotal {
        qint64 orderCount = 0;
        double totalSales = 0;
    };
    QHash<qint64, TableTotal> perTable;
    QList<qint64> tableOrder; // first appearance
    QString acceptedIds = QStringLiteral("[");
    for (const Row &row : db.query(kDayOrdersSql, {window.startText(), window.endText()})) {
        const QString serviceStatus = row.value("service_status").toString();
        if (serviceStatus == kPending)
            ++summary.pendingCount;
        else if (serviceStatus == kServed)
            ++summary.servedCount;
        if (row.value("payment_status").toString() != kAccepted)
            continue;
        const double total = row.value("total").toDouble();
        ++summary.paidOrderCount;
        summary.totalRevenue += total;
        if (acceptedIds.size() > 1)
            acceptedIds += u',';
        acceptedIds += QString::number(row.value("id").toLongLong());
        const qint64 tableId = row.value("table_id").toLongLong();
        if (!perTable.contains(tableId))
            tableOrder << tableId;
        TableTotal &table = perTable[tableId];
        ++table.orderCount;
        table.totalSales += total;
    }
    acceptedIds += u']';

    // Tables are grouped by their current name; orders of a table that no longer exists are left out.
    if (!perTable.isEmpty()) {
        QHash<qint64, QString> names;
        for (const Row &row : db.query(kTableNamesSql))
            names.insert(row.value("id").toLongLong(), row.value("name").toString());
        for (const qint64 tableId : std::as_const(tableOrder)) {
            const auto name = names.constFind(tableId);
            if (name == names.cend())
                continue;
            const TableTotal &total = perTable[tableId];
            auto same = std::find_if(summary.tableSales.begin(), summary.tableSales.end(),
                [&](const TableSalesSummary &entry) { return entry.tableName == *name; });
            if (same == summary.tableSales.end()) {
                summary.tableSales.append(TableSalesSummary {*name, total.orderCount, total.totalSales});
            } else {
                same->orderCount += total.orderCount;
                same->totalSales += total.totalSales;
            }
        }
        std::stable_sort(summary.tableSales.begin(), summary.tableSales.end(),
            [](const TableSalesSummary &a, const TableSalesSummary &b) { return a.totalSales > b.totalSales; });
    }

    // Quantities per product name over the lines of the accepted orders: their sum is the items sold,
    // the five largest are the best sellers.
    if (summary.paidOrderCount > 0) {
        for (const Row &row : db.query(kProductSalesSql, {acceptedIds})) {
            const double quantity = row.value("total_quantity").toDouble();
            summary.itemsSold += quantity;
            if (summary.topProducts.size() < kTopProductCount)
                summary.topProducts.append(ProductSalesSummary {row.value("product_name").toString(), quantity});
        }
    }

    summary.outOfStockProducts = ProductStore(db).outOfStockNames();

    // Preparation times: the median and the slowest line of each station.
    {
        QString station;
        QList<qint64> seconds;
        const auto close = [&] {
            if (seconds.isEmpty())
                return;
            std::sort(seconds.begin(), seconds.end());
            const qsizetype middle = seconds.size() / 2;
            const qint64 median
                = seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
            summary.preparationTimes.append({station, qint64(seconds.size()), median, seconds.last()});
            seconds.clear();
        };
        for (const Row &row : db.query(kPreparationSql, {window.startText(), window.endText()})) {
            const QString name = row.value("station_name").toString();
            if (name != station) {
                close();
                station = name;
            }
            const QDateTime queued = parseTimestamp(row.value("queued_at").toString());
            const QDateTime ready = parseTimestamp(row.value("ready_at").toString());
            seconds.append(std::max<qint64>(0, queued.secsTo(ready)));
        }
        close();
    }

    summary.averageTicket = summary.paidOrderCount > 0 ? summary.totalRevenue / double(summary.paidOrderCount) : 0.0;
    summary.activeTableCount = summary.tableSales.size();
    return summary;
}
