#include "backups/database_backup_service.h"

#include "common/clock.h"
#include "common/errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <QCoroProcess>
#include <QCoroTimer>

#include <algorithm>
#include <chrono>

namespace {

// Each step copies as many pages as fit in this much time, measured on the previous steps.
constexpr qint64 kStepBudgetNs = 3'000'000;
constexpr int kFirstStepPages = 16;
constexpr int kMostPagesPerStep = 16384;
constexpr int kCheckTimeoutMs = 10 * 60 * 1000;

struct CheckOutcome {
    QString result; // "ok", or what is wrong
    bool inAnotherProcess = false;
    qint64 pauseNs = 0; // the check run here, in one piece
};

// Checks a copy with the sqlite3 program, or here when it cannot be started.
QCoro::Task<CheckOutcome> checkCopy(QString program, QString path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList arguments {QStringLiteral("-batch"), QStringLiteral("-readonly"), QStringLiteral("-init"),
        QStringLiteral("/dev/null"), path, QStringLiteral("PRAGMA integrity_check;")};
    // A program that is not there is known at once (QProcess would only say so after its time-out).
    const bool found = program.contains(u'/') ? QFileInfo(program).isExecutable()
                                              : !QStandardPaths::findExecutable(program).isEmpty();
    bool started = false;
    if (found)
        started = co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly);
    CheckOutcome outcome;
    if (!started) {
        QElapsedTimer work;
        work.start();
        outcome.result = integrityCheckOfFile(path);
        outcome.pauseNs = work.nsecsElapsed();
    } else {
        outcome.inAnotherProcess = true;
        const bool finished = co_await qCoro(process).waitForFinished(kCheckTimeoutMs);
        if (!finished) {
            process.kill();
            process.waitForFinished(1000);
            outcome.result = QString::fromLatin1("the check did not end");
        } else {
            outcome.result = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                outcome.result = QString::fromUtf8(process.readAllStandardError()).trimmed() + u' ' + outcome.result;
        }
    }
    co_return outcome;
}

QCoro::Task<QString> checkResult(QString program, QString path)
{
    co_return (co_await checkCopy(std::move(program), std::move(path))).result;
}

QCoro::Task<std::optional<BackupEntry>> firstGoodCopy(QString program, QList<BackupEntry> newestFirst)
{
    for (const BackupEntry &entry : newestFirst) {
        if ((co_await checkCopy(program, entry.path)).result == QLatin1String("ok"))
            co_return entry;
    }
    co_return std::nullopt;
}

} // namespace

DatabaseBackupService::DatabaseBackupService(DatabaseHelper &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
{
}

QString DatabaseBackupService::folder() const
{
    return DatabaseBackup::folderFor(m_database.path());
}

QList<BackupEntry> DatabaseBackupService::listBackups() const
{
    QList<BackupEntry> entries;
    const QDir dir(folder());
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("servora-*.db")}, QDir::Files)) {
        if (const std::optional<DatabaseBackup::Name> name = DatabaseBackup::parseFileName(info.fileName()))
            entries.append(BackupEntry {info.absoluteFilePath(), *name, info.size()});
    }
    std::sort(entries.begin(), entries.end(), [](const BackupEntry &a, const BackupEntry &b) {
        if (a.name.takenAt != b.name.takenAt)
            return a.name.takenAt < b.name.takenAt;
        return a.name.counter != b.name.counter ? a.name.counter < b.name.counter : a.path < b.path;
    });
    return entries;
}

std::optional<BackupEntry> DatabaseBackupService::newestDailyCopy() const
{
    std::optional<BackupEntry> newest;
    for (const BackupEntry &entry : listBackups()) {
        if (entry.name.kind == DatabaseBackup::Kind::Daily)
            newest = entry;
    }
    return newest;
}

// Neither coroutine refers to the service once started: it may be gone before the check ends.
QCoro::Task<QString> DatabaseBackupService::integrityCheck(const QString &path) const
{
    return checkResult(m_checkProgram, path);
}

QCoro::Task<std::optional<BackupEntry>> DatabaseBackupService::newestGoodCopy() const
{
    QList<BackupEntry> entries = listBackups();
    std::reverse(entries.begin(), entries.end());
    return firstGoodCopy(m_checkProgram, std::move(entries));
}

std::optional<qint64> DatabaseBackupService::orderCount(const QString &path)
{
    try {
        ReadOnlyDatabase database(path);
        return database.firstInt("SELECT COUNT(*) FROM orders");
    } catch (const DatabaseError &) {
        return std::nullopt;
    }
}

QStringList DatabaseBackupService::removePartialFiles()
{
    QStringList deleted;
    const QDir dir(folder());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (DatabaseBackup::isTemporaryFileName(name) && QFile::remove(dir.filePath(name)))
            deleted << dir.filePath(name);
    }
    return deleted;
}

QStringList DatabaseBackupService::prune()
{
    // The partial file of a copy in progress is not left over.
    QStringList deleted = m_running ? QStringList() : removePartialFiles();
    QList<BackupEntry> dailies = listBackups();
    dailies.removeIf([](const BackupEntry &entry) { return entry.name.kind != DatabaseBackup::Kind::Daily; });
    for (qsizetype i = 0; i + kDailyCopiesKept < dailies.size(); ++i) {
        if (!QFile::remove(dailies.at(i).path))
            continue;
        deleted << dailies.at(i).path;
        // Reading an older copy taken in WAL mode may have left an empty log beside it.
        for (const QString &companion : DatabaseBackup::companionPathsOf(dailies.at(i).path))
            QFile::remove(companion);
    }
    return deleted;
}

void DatabaseBackupService::notePause(qint64 nanoseconds, qint64 *longestOfItsKind)
{
    m_figures.longestPauseUs = std::max(m_figures.longestPauseUs, nanoseconds / 1000);
    if (longestOfItsKind)
        *longestOfItsKind = std::max(*longestOfItsKind, nanoseconds / 1000);
}

QCoro::Task<QString> DatabaseBackupService::backUp()
{
    if (m_running)
        throw StateError(QStringLiteral("Une sauvegarde est déjà en cours."));
    // The service may be deleted while the copy waits on the event loop (the window closes): the copy
    // then ends at its next step, its partial file deleted.
    const QPointer<DatabaseBackupService> self(this);
    struct Running {
        QPointer<DatabaseBackupService> service;
        ~Running()
        {
            if (service)
                service->m_running = false;
        }
    } running {self};
    m_running = true;
    const auto stillWanted = [&self] {
        if (!self)
            throw StateError(QStringLiteral("Sauvegarde interrompue."));
    };

    m_figures = Figures {};
    QElapsedTimer total;
    total.start();
    QElapsedTimer work;
    work.start();

    SqliteConnection &source = m_database.database();
    const QString target = DatabaseBackup::newCopyPath(folder(), DatabaseBackup::Kind::Daily, Clock::now());
    removePartialFiles(); // left by a copy that was interrupted
    DatabaseBackup copy(source, target);
    notePause(work.nsecsElapsed());

    int pages = kFirstStepPages;
    for (;;) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        stillWanted();
        // Statements of an open transaction are not interleaved with a copy step.
        if (source.inTransaction())
            continue;
        work.restart();
        const bool done = copy.step(pages);
        const qint64 elapsed = work.nsecsElapsed();
        notePause(elapsed, &m_figures.longestStepUs);
        ++m_figures.steps;
        // What the step wrote starts its way to the disk, on a turn of its own.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        stillWanted();
        work.restart();
        copy.startWriteBack();
        notePause(work.nsecsElapsed(), &m_figures.longestWriteBackUs);
        if (done)
            break;
        if (elapsed < kStepBudgetNs / 3)
            pages = std::min(pages * 2, kMostPagesPerStep);
        else if (elapsed > kStepBudgetNs)
            pages = std::max(1, pages / 2);
    }
    m_figures.pages = copy.pageCount();

    // The disk writes the copy's last pages while it is checked.
    const CheckOutcome check = co_await checkCopy(m_checkProgram, copy.temporaryPath());
    stillWanted();
    m_figures.checkedInAnotherProcess = check.inAnotherProcess;
    notePause(check.pauseNs);
    if (check.result != QLatin1String("ok"))
        throw StateError(QStringLiteral("Copie %1 rejetée par le contrôle d'intégrité : %2")
                             .arg(QDir::toNativeSeparators(target), check.result.left(300)));
    // Flushing, renaming, flushing the folder and pruning each wait on the disk: one turn each.
    work.restart();
    copy.flushToDisk();
    notePause(work.nsecsElapsed(), &m_figures.flushUs);
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    stillWanted();
    work.restart();
    copy.rename();
    notePause(work.nsecsElapsed(), &m_figures.renameUs);
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    stillWanted();
    work.restart();
    copy.syncFolder();
    notePause(work.nsecsElapsed(), &m_figures.folderSyncUs);
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    stillWanted();
    work.restart();
    prune();
    notePause(work.nsecsElapsed(), &m_figures.pruneUs);
    m_figures.totalMs = total.elapsed();
    co_return copy.target();
}
