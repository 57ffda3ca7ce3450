// Orders at the scale of a busy year: 20 000 orders of 3 lines over 60 days. Times the full order
// listing, the lists the service page polls, the daily summary of the busiest day and the order-history
// CSV of the last 30 days.
#include "common/clock.h"
#include "common/timestamps.h"
#include "database/database_helper.h"
#include "services/daily_summary_service.h"
#include "services/order_history_export_service.h"
#include "services/order_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kOrders = 20000;
constexpr int kDays = 60;
constexpr int kTables = 12;
constexpr int kProducts = 40;
const QDateTime kNow(QDate(2026, 6, 30), QTime(22, 0), Qt::LocalTime);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeMedian(int runs, const std::function<void()> &work)
{
    std::vector<double> figures;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        figures.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(figures);
}

// Orders spread over the days, weekends twice as busy, every one with 3 lines; most already served.
// Returns the busiest day.
QDate seed(DatabaseHelper &helper)
{
    SqliteConnection &db = helper.database();
    Transaction transaction(db);
    const qint64 drinks
        = transaction.insert(QStringLiteral("INSERT INTO categories (name, display_order) VALUES ('Boissons', 1)"));
    const qint64 dishes
        = transaction.insert(QStringLiteral("INSERT INTO categories (name, display_order) VALUES ('Plats', 2)"));
    for (int i = 1; i <= kTables; ++i)
        transaction.insert(QStringLiteral("INSERT INTO tables (name, reference, qr_token) VALUES (?, ?, ?)"),
            {QStringLiteral("Table %1").arg(i), QStringLiteral("T%1").arg(i), QStringLiteral("table-t%1-1").arg(i)});
    QList<OrderDraftItem> catalogue;
    for (int i = 1; i <= kProducts; ++i) {
        const QString name = QStringLiteral("Produit %1").arg(i);
        const QString reference = QStringLiteral("P%1").arg(i);
        const double price = 500.0 * (1 + i % 9);
        const qint64 id = transaction.insert(
            QStringLiteral("INSERT INTO products (category_id, name, reference, unit_price, stock_quantity) "
                           "VALUES (?, ?, ?, ?, 1000)"),
            {i % 2 ? drinks : dishes, name, reference, price});
        catalogue.append(OrderDraftItem {id, reference, name, 1, price});
    }

    std::vector<int> weights;
    int totalWeight = 0;
    const QDate firstDay = kNow.date().addDays(-(kDays - 1));
    for (int d = 0; d < kDays; ++d) {
        weights.push_back(firstDay.addDays(d).dayOfWeek() >= 6 ? 2 : 1);
        totalWeight += weights.back();
    }

    OrderService orders(helper, OrderNumberService(2026));
    QHash<QDate, int> perDay;
    int made = 0;
    for (int d = 0; d < kDays; ++d) {
        const int count = d == kDays - 1 ? kOrders - made : kOrders * weights[size_t(d)] / totalWeight;
        const QDateTime opening(firstDay.addDays(d), QTime(10, 0), Qt::LocalTime);
        const qint64 stepMs = 12LL * 3600 * 1000 / count; // 10:00 to 22:00
        for (int i = 0; i < count; ++i) {
            Clock::setFixed(opening.addMSecs(stepMs * i));
            const int n = made + i;
            QList<OrderDraftItem> lines;
            for (int l = 0; l < 3; ++l) {
                OrderDraftItem item = catalogue[(n * 7 + l * 13) % kProducts];
                item.quantity = 1 + (n + l) % 3;
                lines.append(item);
            }
            orders.createConfirmedOrderInExecutor(transaction, lines, QStringLiteral("PAY-%1").arg(n), 1 + n % kTables);
        }
        perDay[firstDay.addDays(d)] = count;
        made += count;
    }
    // All but the last hour's orders are served.
    transaction.execute(QStringLiteral("UPDATE orders SET service_status = 'served' WHERE order_date < ?"),
        {timestampText(kNow.addSecs(-3600))});
    transaction.execute(QStringLiteral("UPDATE order_items SET service_status = 'served', served_at = ? "
                                       "WHERE order_id IN (SELECT id FROM orders WHERE service_status = 'served')"),
        {timestampText(kNow)});
    transaction.commit();
    Clock::setFixed(kNow);

    QDate busiest = firstDay;
    for (auto it = perDay.cbegin(); it != perDay.cend(); ++it)
        if (it.value() > perDay.value(busiest))
            busiest = it.key();
    return busiest;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/servora-bench-XXXXXX") : QString());
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("SERVORA_BENCH_KEEP"));
    QTextStream out(stdout);
    DatabaseHelper helper(dir.filePath(QStringLiteral("orders.db")));

    QElapsedTimer seedTimer;
    seedTimer.start();
    const QDate busiest = seed(helper);
    out << "seeded " << kOrders << " orders x 3 lines over " << kDays << " days in " << seedTimer.elapsed()
        << " ms (folder: " << dir.path() << ")\n";

    OrderService orders(helper);
    DailySummaryService summaries(helper);
    OrderHistoryExportService exports(helper);

    qsizetype listed = 0;
    qsizetype pending = 0;
    qsizetype served = 0;
    int csvRows = 0;
    const double listAll = timeMedian(5, [&] { listed = orders.listOrders().size(); });
    const double listPending = timeMedian(9, [&] { pending = orders.pendingOrders().size(); });
    const double listServed = timeMedian(9, [&] { served = orders.servedOrders().size(); });
    const double summary = timeMedian(9, [&] { summaries.getSummaryForDate(QDateTime(busiest, QTime(12, 0))); });
    const double csv
        = timeMedian(5, [&] { csvRows = exports.buildCsvExport(kNow.date().addDays(-29), kNow.date()).rowCount; });

    QList<OrderHistoryExportRow> rows;
    const QDate csvFrom = kNow.date().addDays(-29);
    const double csvRowsOnly = timeMedian(5, [&] { rows = exports.listRows(csvFrom, kNow.date()); });
    const double csvTextOnly = timeMedian(5, [&] { exports.buildCsv(rows); });

    out << "median, milliseconds\n";
    const auto line = [&out](const QString &name, double ms) {
        out << QStringLiteral("%1 %2\n").arg(name, -58).arg(ms, 10, 'f', 2);
    };
    line(QStringLiteral("listOrders(), all %1 orders with lines").arg(listed), listAll);
    line(QStringLiteral("pendingOrders(), %1 orders").arg(pending), listPending);
    line(QStringLiteral("servedOrders(), last 7 days, %1 orders").arg(served), listServed);
    line(QStringLiteral("getSummaryForDate(), busiest day %1").arg(busiest.toString(Qt::ISODate)), summary);
    line(QStringLiteral("order-history CSV, 30 days, %1 lines").arg(csvRows), csv);
    line(QStringLiteral("  of which listRows()"), csvRowsOnly);
    line(QStringLiteral("  of which buildCsv()"), csvTextOnly);
    return 0;
}
