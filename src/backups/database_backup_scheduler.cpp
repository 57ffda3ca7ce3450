/*
 * Decides when to copy the database and when to check the newest copy; the work itself is done by
 * DatabaseBackupService. The timer and start() lead to checkNow, which leaves at once while a copy
 * or a check is under way or within an hour of a failed copy, then either takes a copy that is due
 * or checks the newest one. Both end in callbacks that record the result for the next look: a good
 * copy is remembered, a damaged one leads to a fresh copy, a failure starts the wait.
 */
#include "backups/database_backup_scheduler.h"

#include "backups/database_backup_service.h"
#include "common/clock.h"
#include "common/errors.h"

#include <QDir>
#include <QFileInfo>

#include <QCoroTask>

#include <cstdio>

namespace {

constexpr qint64 kDaySecs = 24 * 3600;
constexpr qint64 kRetryAfterFailureSecs = 3600;

// Runs the copy to its end and hands its outcome over; never throws.
QCoro::Task<std::pair<QString, QString>> settledCopy(DatabaseBackupService &backups)
{
    // The second string is empty on success, the first on failure; takeCopy tells the two apart by
    // the second.
    try {
        co_return std::pair {co_await backups.backUp(), QString()};
    } catch (const std::exception &error) {
        co_return std::pair {QString(), describeError(error)};
    }
}

} // namespace

DatabaseBackupScheduler::DatabaseBackupScheduler(DatabaseBackupService &backups, QObject *parent)
    : QObject(parent)
    , m_backups(backups)
{
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { checkNow(false); });
}

void DatabaseBackupScheduler::start()
{
    m_timer.start();
    checkNow(true);
}

bool DatabaseBackupScheduler::isDue(const QDateTime &now, const std::optional<QDateTime> &newest, bool atStartUp)
{
    if (!newest)
        return true;
    const qint64 age = newest->secsTo(now);
    if (atStartUp)
        return age > kDaySecs;
    // Below this age only the quiet hour counts: a copy from Monday 04:10 is due again on Tuesday
    // from 04:00, but one taken on Tuesday at 00:30 puts the next off to Wednesday.
    if (age > 2 * kDaySecs)
        return true;
    // At the quiet hour, once that day.
    return now.time().hour() == kQuietHour && newest->date() < now.date();
}

void DatabaseBackupScheduler::checkNow(bool atStartUp)
{
    // A check under way does not make the service running, so m_checking guards that wait on its
    // own.
    if (m_backups.isRunning() || m_checking)
        return;
    const QDateTime now = Clock::now();
    if (m_lastFailure && m_lastFailure->secsTo(now) < kRetryAfterFailureSecs)
        return;
    std::optional<BackupEntry> newest;
    try {
        newest = m_backups.newestDailyCopy();
    } catch (const std::exception &) {
        // An unreadable folder: the copy itself will say what is wrong.
    }
    if (isDue(now, newest ? std::optional(newest->name.takenAt) : std::nullopt, atStartUp)) {
        takeCopy();
        return;
    }
    // There is a newest copy here, since isDue answers true without one.
    if (checkedLately(*newest, now))
        return;
    // The check runs in another process; the copy it may call for comes after it.
    m_checking = true;
    const QString path = newest->path;
    QCoro::connect(m_backups.integrityCheck(path), this, [this, path](const QString &result) {
        m_checking = false;
        Q_EMIT copyChecked(path, result);
        if (result == QLatin1String("ok")) {
            remember(path);
            return;
        }
        std::fprintf(stderr, "servora: la sauvegarde %s est endommagée (%s) : nouvelle copie.\n",
            QDir::toNativeSeparators(path).toLocal8Bit().constData(), result.left(300).toLocal8Bit().constData());
        takeCopy();
    });
}

void DatabaseBackupScheduler::takeCopy()
{
    QCoro::connect(settledCopy(m_backups), this, [this](const std::pair<QString, QString> &outcome) {
        if (outcome.second.isEmpty()) {
            m_lastFailure.reset();
            remember(outcome.first); // checked before it was named
        } else {
            m_lastFailure = Clock::now();
            std::fprintf(stderr, "servora: sauvegarde impossible : %s\n", outcome.second.toLocal8Bit().constData());
        }
        Q_EMIT copyFinished(outcome.first, outcome.second);
    });
}

void DatabaseBackupScheduler::remember(const QString &path)
{
    // Size and date are read now, as the mark by which checkedLately recognises the same file.
    const QFileInfo info(path);
    m_checked = Checked {path, info.size(), info.lastModified(), Clock::now()};
}

bool DatabaseBackupScheduler::checkedLately(const BackupEntry &newest, const QDateTime &now) const
{
    if (!m_checked || m_checked->path != newest.path || m_checked->checkedAt.secsTo(now) >= kRecheckAfterSecs)
        return false;
    // A file written since, or of another size, is not the file that was checked.
    const QFileInfo info(newest.path);
    return info.size() == m_checked->size && info.lastModified() == m_checked->modified;
}
