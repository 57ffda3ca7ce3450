// Cold start of the start-up sequence: on a fresh file, and on files holding 100 000 inventory-history
// rows, with nothing to purge and with a month of rows past the retention period.
#include "app/bootstrap.h"
#include "common/clock.h"
#include "common/timestamps.h"
#include "database/database_helper.h"
#include "services/inventory_history_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// An odd count gives median() a real middle value: index 4 of the 9 sorted figures.
constexpr int kRuns = 9;
constexpr int kHistoryRows = 100000;

// Takes its own copy, so sorting leaves the caller's vector in order. The vector must not be
// empty, since index 0 would then be read past the end.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A seeded file whose history spans `spanDays` days back from now, evenly.
void buildTemplate(const QString &path, int spanDays)
{
    DatabaseHelper helper(path);
    runStartupSequence(helper);
    SqliteConnection &connection = helper.database();
    // One transaction holds all the rows; outside it SQLite would commit every insert by itself.
    Transaction transaction(connection);
    // Read once, so that every row counts back from the same instant.
    const QDateTime now = Clock::now();
    // The cast comes before the product because 330 days are 28 512 000 000 ms, too many for a
    // 32-bit int. Divided by 100 000 rows that is one row every 285 120 ms, a little under five
    // minutes; 396 days give 342 144 ms.
    const qint64 stepMs = qint64(spanDays) * 86400000 / kHistoryRows;
    for (int i = 0; i < kHistoryRows; ++i) {
        // Row 0 lies at `now` and the last row one step short of the full span.
        const QString at = timestampText(now.addMSecs(-stepMs * i));
        transaction.insert(QStringLiteral("INSERT INTO inventory_history (product_id, category_name, item_name, "
                                          "adjustment, previous_quantity, new_quantity, recorded_at, created_at) "
                                          "VALUES (?, 'Boissons', 'Coca Cola', -1, 10, 9, ?, ?)"),
            {1 + i % 3, at, at});
    }
    transaction.commit();
}

// Medians in milliseconds. `startup` covers the whole timed sequence, clean-up included, so the
// two must not be added.
struct Figures {
    double startup = 0;
    double cleanup = 0;
};

// Repeats the start on a new copy of the template each time, because a clean-up that deletes rows
// would leave the next run nothing to purge. With an empty `templatePath` no file is copied and
// the run starts without a database file.
Figures measure(const QString &templatePath, const QString &workPath)
{
    std::vector<double> startup;
    std::vector<double> cleanup;
    for (int run = 0; run < kRuns; ++run) {
        // QFile::copy does not overwrite, so the previous run's file has to go first. The helper
        // that used it was local to the loop body and is already destroyed.
        QFile::remove(workPath);
        if (!templatePath.isEmpty())
            QFile::copy(templatePath, workPath);
        DatabaseHelper helper(workPath);
        QElapsedTimer timer;
        timer.start();
        // Called for its effect; the constructor stays outside the timed span, this first access
        // falls inside it.
        helper.database();
        helper.seedDemoData();
        // Splits the one running timer: what follows is the clean-up's share, and `total` still
        // counts from the start.
        const qint64 beforeCleanup = timer.nsecsElapsed();
        InventoryHistoryService(helper).cleanupExpiredEntries();
        const qint64 total = timer.nsecsElapsed();
        startup.push_back(total / 1e6);
        cleanup.push_back((total - beforeCleanup) / 1e6);
    }
    // Each median is taken on its own, so the pair may come from two different runs.
    return {median(startup), median(cleanup)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/servora-bench-XXXXXX") : QString());
    QTextStream out(stdout);
    const QString work = dir.filePath(QStringLiteral("work.db"));

    const QString within = dir.filePath(QStringLiteral("within.db"));
    const QString expired = dir.filePath(QStringLiteral("expired.db"));
    buildTemplate(within, 330); // all rows inside the 12-month period
    buildTemplate(expired, 396); // the oldest month (about 7 600 rows) past it

    const Figures fresh = measure(QString(), work);
    const Figures kept = measure(within, work);
    const Figures purged = measure(expired, work);
    out << "median of " << kRuns << " runs, milliseconds (folder: " << dir.path() << ")\n";
    out << QStringLiteral("%1 %2 %3\n")
               .arg(QStringLiteral("case"), -44)
               .arg(QStringLiteral("start-up"), 10)
               .arg(QStringLiteral("clean-up"), 10);
    const auto line = [&out](const char *name, const Figures &figures) {
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(QString::fromLatin1(name), -44)
                   .arg(figures.startup, 10, 'f', 2)
                   .arg(figures.cleanup, 10, 'f', 2);
    };
    line("fresh file (create schema + demo data)", fresh);
    line("100 000 history rows, nothing to purge", kept);
    line("100 000 history rows, ~7 600 past retention", purged);
    return 0;
}
