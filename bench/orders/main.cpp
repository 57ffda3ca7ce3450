// Orders at the scale of a busy year: 20 000 orders of 3 lines over 60 days. Times the full order
// listing, the lists the service page polls, the daily summary of the busiest day and the order-history
// CSV of the last 30 days.
#include "database/database_helper.h"
#include "order_seed.h"
#include "reports/daily_summary_service.h"
#include "reports/order_history_export_service.h"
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

using namespace BenchOrders;

// Picks the true middle only for an odd number of values, which the run counts of 5 and 9 below
// provide. An empty vector is not allowed.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Calls `work` again and again in the same process and on the same objects, so later runs may
// profit from caches the first one warmed. The median keeps one slow first run from setting the
// figure: of 5 runs it is the third fastest. `runs` must be at least 1.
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/servora-bench-XXXXXX") : QString());
    // Unset or empty, the variable lets the folder be deleted at exit; with a value the seeded
    // database stays on disk.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("SERVORA_BENCH_KEEP"));
    QTextStream out(stdout);
    DatabaseHelper helper(dir.filePath(QStringLiteral("orders.db")));

    QElapsedTimer seedTimer;
    seedTimer.start();
    // Seeding also leaves the clock fixed at kNow, so the calls timed below run against the
    // evening of the last seeded day and not the real date.
    const QDate busiest = seedOrders(helper);
    out << "seeded " << kOrders << " orders x 3 lines over " << kDays << " days in " << seedTimer.elapsed()
        << " ms (folder: " << dir.path() << ")\n";

    OrderService orders(helper);
    DailySummaryService summaries(helper);
    OrderHistoryExportService exports(helper);

    // Every run overwrites these counts; the last run's values end up in the printed labels.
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
    // Going back 29 days makes 30 with both ends counted: 1 June to 30 June 2026.
    const QDate csvFrom = kNow.date().addDays(-29);
    // Has to run before buildCsv() is timed, because it fills `rows`; the other way round an empty
    // list would be formatted. The two parts are separate medians, so their sum need not equal the
    // whole export's figure.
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
