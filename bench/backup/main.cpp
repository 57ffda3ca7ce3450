// A daily backup of the 20 000-order data set (bench/orders), taken as the running application takes
// it: in steps on the event loop, checked in another process, renamed, pruned. Reports how long it
// takes and the longest pause it causes to the event loop, measured from outside by a timer that
// fires on every turn of the loop.
#include "database/database_backup.h"
#include "database/database_helper.h"
#include "order_seed.h"
#include "services/database_backup_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>

namespace {

// The copy's path, or its failure's text (QCoro::waitFor must never see an exception).
QCoro::Task<QString> settledBackup(DatabaseBackupService &backups)
{
    try {
        co_return co_await backups.backUp();
    } catch (const std::exception &error) {
        co_return QStringLiteral("FAILED: ") + QString::fromUtf8(error.what());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/servora-bench-XXXXXX") : QString());
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("SERVORA_BENCH_KEEP"));
    QTextStream out(stdout);
    DatabaseHelper helper(dir.filePath(QStringLiteral("servora.db")));
    BenchOrders::seedOrders(helper);
    out << "seeded " << BenchOrders::kOrders << " orders, file of " << QFileInfo(helper.path()).size() / 1024
        << " KiB (folder: " << dir.path() << ")\n";

    const auto line = [&out](const QString &name, double ms) {
        out << QStringLiteral("%1 %2\n").arg(name, -58).arg(ms, 10, 'f', 2);
    };
    // The clock stands still at the data set's last evening: each run replaces the same copy.
    for (int run = 1; run <= 3; ++run) {
        DatabaseBackupService backups(helper);
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longestGap = 0;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
        });
        clock.start();
        probe.start();
        const QString copy = QCoro::waitFor(settledBackup(backups));
        probe.stop();
        if (copy.startsWith(QLatin1String("FAILED"))) {
            out << copy << '\n';
            return 1;
        }
        const DatabaseBackupService::Figures &figures = backups.lastFigures();
        out << "run " << run << ": " << figures.pages << " pages, " << figures.steps << " steps, checked "
            << (figures.checkedInAnotherProcess ? "by sqlite3 in another process" : "in this process")
            << "; milliseconds\n";
        line(QStringLiteral("  whole backup (copy, check, flush and rename, prune)"), double(figures.totalMs));
        line(QStringLiteral("  longest event-loop pause (probe timer)"), longestGap / 1e6);
        line(QStringLiteral("  longest single piece of work (service's own count)"), figures.longestPauseUs / 1e3);
        QElapsedTimer check;
        check.start();
        const QString verdict = integrityCheckOfFile(copy);
        line(QStringLiteral("  for comparison: integrity_check here, in one piece (%1)").arg(verdict),
            check.nsecsElapsed() / 1e6);
    }
    return 0;
}
