// A daily backup of the 20 000-order data set (bench/orders), taken as the running application takes
// it: in steps on the event loop, checked in another process, flushed, renamed, pruned. Reports how
// long it takes and the longest pause it causes to the event loop, measured from outside by a timer
// that fires on every turn of the loop, and what each kind of work cost at most.
#include "backups/database_backup_service.h"
#include "common/clock.h"
#include "database/database_backup.h"
#include "database/database_helper.h"
#include "order_seed.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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

// The longest gap between two turns of the event loop while `work` runs (a timer firing on every turn).
template <typename Work> qint64 longestGapNs(Work &&work)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    probe.start();
    work();
    probe.stop();
    return longest;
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
    // A venue's folder holds the last 14 daily copies: every new one deletes the oldest, as each day.
    const QDateTime firstNight(QDate(2026, 12, 16), QTime(3, 0));
    const QDir folder(DatabaseBackup::folderFor(helper.path()));
    const QString model = folder.filePath(QStringLiteral("model.db"));
    DatabaseBackup::copyNow(helper.database(), model);
    for (int day = 1; day <= DatabaseBackupService::kDailyCopiesKept; ++day)
        QFile::copy(
            model, folder.filePath(DatabaseBackup::fileName(DatabaseBackup::Kind::Daily, firstNight.addDays(-day))));
    QFile::remove(model);

    // The same loop doing nothing for as long, for comparison: what the machine's other work costs.
    const qint64 idleGap = longestGapNs([] {
        QEventLoop idle;
        QTimer::singleShot(500, &idle, &QEventLoop::quit);
        idle.exec();
    });
    line(QStringLiteral("idle event loop, longest pause over 500 ms"), idleGap / 1e6);

    for (int run = 1; run <= 3; ++run) {
        Clock::setFixed(firstNight.addDays(run - 1));
        DatabaseBackupService backups(helper);
        QString copy;
        const qint64 longestGap = longestGapNs([&] { copy = QCoro::waitFor(settledBackup(backups)); });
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
        line(QStringLiteral("    longest copy step"), figures.longestStepUs / 1e3);
        line(QStringLiteral("    longest start of a step's write-back"), figures.longestWriteBackUs / 1e3);
        line(QStringLiteral("    flush of the finished copy"), figures.flushUs / 1e3);
        line(QStringLiteral("    rename"), figures.renameUs / 1e3);
        line(QStringLiteral("    flush of the folder"), figures.folderSyncUs / 1e3);
        line(QStringLiteral("    pruning (deletes the oldest daily copy)"), figures.pruneUs / 1e3);
        QElapsedTimer check;
        check.start();
        const QString verdict = integrityCheckOfFile(copy);
        line(QStringLiteral("  for comparison: integrity_check here, in one piece (%1)").arg(verdict),
            check.nsecsElapsed() / 1e6);
    }
    return 0;
}
