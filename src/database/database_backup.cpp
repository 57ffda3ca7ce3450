/*
 * Copies a SQLite database into a backup file through SQLite's online backup API, names and
 * recognises such files, and queries databases read-only. A DatabaseBackup writes to a hidden
 * temporary file beside its target: the constructor starts the backup, step() is called until it
 * returns true, then commit() flushes, renames and syncs the folder, in that order. Until the
 * rename has succeeded the destructor deletes the temporary file, so the target name is given only
 * to a complete copy. copyNow() runs the whole sequence and adds an integrity check before the
 * commit.
 */
#include "database/database_backup.h"

#include "database/sqlite_connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("servora-");
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString kMinuteStampFormat = QStringLiteral("yyyyMMdd-HHmm"); // names of earlier releases
const QString kPartialSuffixes[] = {QStringLiteral(".partial"), QStringLiteral(".partial-journal"),
    QStringLiteral(".partial-wal"), QStringLiteral(".partial-shm")};
// Where a database file's header holds its file format write and read versions.
constexpr off_t kFormatVersionsOffset = 18;

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change it.
[[noreturn]] void raiseSystem(const QString &what, const QString &path)
{
    throw DatabaseError(
        SQLITE_IOERR, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

// Flushes a folder to the disk, for a rename in it.
void syncFolderToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseSystem(QStringLiteral("Cannot open"), path);
    const int rc = ::fsync(fd);
    // close() may change errno, so the value left by fsync() is carried across it for
    // raiseSystem().
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    if (rc != 0)
        raiseSystem(QStringLiteral("Cannot flush"), path);
}

// Renames without ever replacing `to`; false with errno EEXIST when it exists.
bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The flag makes the existence test and the rename one atomic step; a separate check would
    // leave a gap in which another process could take the name.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors mean that the call or its flag is not supported here. Others, EEXIST
    // included, go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails as well when the name is taken.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

} // namespace

QString DatabaseBackup::folderFor(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("backups"));
}

QString DatabaseBackup::fileName(Kind kind, const QDateTime &takenAt, int schemaVersion)
{
    return fileName(Name {kind, takenAt, schemaVersion, 1});
}

// Counter 2 with Kind::BeforeMigration and schema version 7 puts "-2-avant-migration-v7.db" after
// the stamp; a counter of 1 is left out. parseFileName() reads this form back, so the two must
// change together.
QString DatabaseBackup::fileName(const Name &copy)
{
    QString name = kPrefix + copy.takenAt.toString(kStampFormat);
    if (copy.counter > 1)
        name += u'-' + QString::number(copy.counter);
    switch (copy.kind) {
    case Kind::Daily:
        break;
    case Kind::BeforeMigration:
        name += QStringLiteral("-avant-migration-v%1").arg(copy.schemaVersion);
        break;
    case Kind::BeforeRestore:
        name += QStringLiteral("-avant-restauration");
        break;
    }
    return name + QStringLiteral(".db");
}

std::optional<DatabaseBackup::Name> DatabaseBackup::parseFileName(const QString &fileName)
{
    // Group 1 is the stamp to the minute, 2 the seconds, 3 the counter (2 to 9999, no leading
    // zero), 4 the schema version and 5 the restore mark. A counter of 1 does not match, as
    // fileName() does not write it.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^servora-(\d{8}-\d{4})(\d{2})?(?:-([2-9]|[1-9]\d{1,3}))?(?:-avant-migration-v(\d{1,4})|(-avant-restauration))?\.db$)"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const bool withSeconds = match.hasCaptured(2);
    // Names to the minute were never numbered.
    if (!withSeconds && match.hasCaptured(3))
        return std::nullopt;
    Name name;
    name.takenAt = withSeconds ? QDateTime::fromString(match.captured(1) + match.captured(2), kStampFormat)
                               : QDateTime::fromString(match.captured(1), kMinuteStampFormat);
    // The pattern accepts any eight digits as a date, so a month 13 is refused only here.
    if (!name.takenAt.isValid())
        return std::nullopt;
    if (match.hasCaptured(3))
        name.counter = match.captured(3).toInt();
    if (match.hasCaptured(4)) {
        name.kind = Kind::BeforeMigration;
        name.schemaVersion = match.captured(4).toInt();
    } else if (match.hasCaptured(5)) {
        name.kind = Kind::BeforeRestore;
    }
    return name;
}

QString DatabaseBackup::newCopyPath(const QString &folder, Kind kind, const QDateTime &takenAt, int schemaVersion)
{
    const QDir dir(folder);
    Name name {kind, takenAt, schemaVersion, 1};
    // The temporary name is tested too, because open() deletes whatever stands under it and could
    // remove a copy still being written. The path is free only at this moment; rename() deals with
    // a name taken later.
    for (;; ++name.counter) {
        const QString path = dir.filePath(fileName(name));
        if (!QFileInfo::exists(path) && !QFileInfo::exists(temporaryPathFor(path)))
            return path;
    }
}

QString DatabaseBackup::temporaryPathFor(const QString &target)
{
    // Kept in the target's own folder, because a rename cannot cross file systems: "x.db" becomes
    // ".x.db.partial".
    const QFileInfo info(target);
    return info.absoluteDir().filePath(u'.' + info.fileName() + QStringLiteral(".partial"));
}

bool DatabaseBackup::isTemporaryFileName(const QString &fileName)
{
    if (!fileName.startsWith(u'.' + kPrefix))
        return false;
    for (const QString &suffix : kPartialSuffixes) {
        if (fileName.endsWith(suffix))
            return true;
    }
    return false;
}

QStringList DatabaseBackup::companionPathsOf(const QString &databasePath)
{
    return {databasePath + QStringLiteral("-journal"), databasePath + QStringLiteral("-wal"),
        databasePath + QStringLiteral("-shm")};
}

DatabaseBackup::DatabaseBackup(SqliteConnection &source, QString target, OnExisting onExisting)
    : m_target(std::move(target))
    , m_temporaryPath(temporaryPathFor(m_target))
    , m_onExisting(onExisting)
{
    open(source.handle());
}

DatabaseBackup::DatabaseBackup(ReadOnlyDatabase &source, QString target, OnExisting onExisting)
    : m_target(std::move(target))
    , m_temporaryPath(temporaryPathFor(m_target))
    , m_onExisting(onExisting)
{
    open(source.handle());
}

void DatabaseBackup::open(sqlite3 *source)
{
    const QString folder = QFileInfo(m_target).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseError(SQLITE_CANTOPEN, QStringLiteral("Cannot create the folder %1").arg(folder));
    // Applied to a folder that existed before as well, so an earlier, wider mode is narrowed to
    // the owner.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A partial file left by an interrupted copy is worthless, and so is whatever SQLite left beside it.
    QFile::remove(m_temporaryPath);
    for (const QString &companion : companionPathsOf(m_temporaryPath))
        QFile::remove(companion);
    // O_EXCL makes this fail if the file has reappeared since its removal. The descriptor stays
    // open beside SQLite's own connection; the header change, the write-back and the final flush
    // go through it.
    m_file = ::open(QFile::encodeName(m_temporaryPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_file < 0)
        raiseSystem(QStringLiteral("Cannot create"), m_temporaryPath);

    int rc = sqlite3_open_v2(
        QFile::encodeName(m_temporaryPath).constData(), &m_destination, SQLITE_OPEN_READWRITE, nullptr);
    // No journal and no syncs while copying: the file is flushed once whole, before it gets its name.
    // A small page cache hands the pages over to the file as the copy goes, rather than all at its end.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(m_destination,
            "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        // When this returns null, the error is recorded in the destination connection, not in the
        // source.
        m_backup = sqlite3_backup_init(m_destination, "main", source, "main");
        if (!m_backup)
            rc = sqlite3_errcode(m_destination);
    }
    // The destructor does not run when a constructor throws, so everything opened so far is undone
    // here. The message is read first, since closing frees the connection that holds it.
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(m_destination ? sqlite3_errmsg(m_destination) : sqlite3_errstr(rc));
        closeDestination();
        ::close(m_file);
        m_file = -1;
        QFile::remove(m_temporaryPath);
        throw DatabaseError(rc, QStringLiteral("Cannot start the copy %1: %2").arg(m_target, message));
    }
}

DatabaseBackup::~DatabaseBackup()
{
    closeDestination();
    if (m_file >= 0)
        ::close(m_file);
    // Once renamed, the copy no longer owns the temporary name, and another copy may be using it.
    if (!m_committed)
        QFile::remove(m_temporaryPath);
}

// The backup must be finished before its destination is closed. Null pointers make a second call
// do nothing, which the destructor relies on after a failed step().
void DatabaseBackup::closeDestination()
{
    if (m_backup) {
        sqlite3_backup_finish(m_backup);
        m_backup = nullptr;
    }
    if (m_destination) {
        sqlite3_close_v2(m_destination);
        m_destination = nullptr;
    }
}

// Copies up to `pages` pages, or all that remain when negative, and returns true once the copy is
// complete. False means call again, either because pages are left or because a lock was met; how
// long to go on trying is the caller's choice.
bool DatabaseBackup::step(int pages)
{
    if (m_complete)
        return true;
    if (!m_backup)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("The copy %1 has failed already").arg(m_target));
    const int rc = sqlite3_backup_step(m_backup, pages);
    m_pageCount = sqlite3_backup_pagecount(m_backup);
    m_pagesLeft = sqlite3_backup_remaining(m_backup);
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return false;
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errstr(rc));
        // This leaves m_backup null, so a later step() ends in the SQLITE_MISUSE above instead of
        // going on with a broken copy.
        closeDestination();
        throw DatabaseError(rc, QStringLiteral("Copy %1 failed: %2").arg(m_target, message));
    }
    // SQLite has to write its last pages and let go of the file before markSelfContained() changes
    // the header through m_file. Plain sqlite3_close() is used for its result: unlike the _v2
    // form, it reports a connection that still has something open.
    const int finished = sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    const int closed = sqlite3_close(m_destination);
    m_destination = nullptr;
    if (finished != SQLITE_OK || closed != SQLITE_OK)
        throw DatabaseError(finished != SQLITE_OK ? finished : closed,
            QStringLiteral("Copy %1 failed: %2")
                .arg(m_target, QString::fromUtf8(sqlite3_errstr(finished != SQLITE_OK ? finished : closed))));
    markSelfContained();
    m_complete = true;
    return true;
}

void DatabaseBackup::markSelfContained()
{
    // The copy of a WAL-mode database carries that mode in its header (the file format versions at
    // offsets 18 and 19 are 2), so whoever opened it would create a log and its index beside it, even
    // to read it. Every page is in the file itself: it is marked as a rollback-journal database (1),
    // which is what "PRAGMA journal_mode = DELETE" writes, without creating a log first.
    unsigned char versions[2] = {0, 0};
    if (::pread(m_file, versions, sizeof versions, kFormatVersionsOffset) != ssize_t(sizeof versions))
        raiseSystem(QStringLiteral("Cannot read the header of"), m_temporaryPath);
    // One byte at 2 is enough for both to be rewritten as 1; a header without a 2 is left
    // untouched.
    if (versions[0] != 2 && versions[1] != 2)
        return;
    const unsigned char rollback[2] = {1, 1};
    if (::pwrite(m_file, rollback, sizeof rollback, kFormatVersionsOffset) != ssize_t(sizeof rollback))
        raiseSystem(QStringLiteral("Cannot write the header of"), m_temporaryPath);
}

// Called between steps, it leaves less for flushToDisk() to write at the end. It does not replace
// that flush: nothing is guaranteed to be on the disk after it.
void DatabaseBackup::startWriteBack()
{
    // Only starts the writing: the disk's queue is not waited for here.
    if (m_file >= 0)
        ::sync_file_range(m_file, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void DatabaseBackup::flushToDisk()
{
    if (!m_complete)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("The copy %1 is not complete").arg(m_target));
    if (::fdatasync(m_file) != 0)
        raiseSystem(QStringLiteral("Cannot flush"), m_temporaryPath);
    m_flushed = true;
}

void DatabaseBackup::rename()
{
    // Were the rename to reach the disk before the data, a power cut could leave the final name on
    // an incomplete file.
    if (!m_flushed)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("The copy %1 is not on the disk yet").arg(m_target));
    if (m_onExisting == OnExisting::Replace) {
        if (std::rename(QFile::encodeName(m_temporaryPath).constData(), QFile::encodeName(m_target).constData()) != 0)
            raiseSystem(QStringLiteral("Cannot rename the copy to"), m_target);
    } else {
        // Another copy may have taken the name while this one was written: the next counter then.
        std::optional<Name> name = parseFileName(QFileInfo(m_target).fileName());
        // If the name without a counter is taken, counter 1 becomes 2 and the "-2" name is tried,
        // then "-3". A target that parseFileName() does not recognise cannot be numbered, so a
        // taken name is an error for it.
        while (!renameWithoutReplacing(m_temporaryPath, m_target)) {
            if (errno != EEXIST || !name)
                raiseSystem(QStringLiteral("Cannot rename the copy to"), m_target);
            ++name->counter;
            m_target = QFileInfo(m_target).absoluteDir().filePath(fileName(*name));
        }
    }
    m_committed = true;
    ::close(m_file);
    m_file = -1;
}

void DatabaseBackup::syncFolder()
{
    syncFolderToDisk(QFileInfo(m_target).absolutePath());
}

// The folder sync comes last because it makes the rename itself durable. If it fails, this raises
// although the file already has its final name and stays there.
void DatabaseBackup::commit()
{
    flushToDisk();
    rename();
    syncFolder();
}

void DatabaseBackup::stepToEnd()
{
    // Another process may hold a lock for a moment; give it a few seconds.
    QElapsedTimer waited;
    waited.start();
    // With -1 all remaining pages are asked for, so false means a lock here, not pages left. At 50
    // ms a turn, the limit of 5000 ms allows about a hundred tries.
    while (!step(-1)) {
        if (waited.elapsed() > 5000)
            throw DatabaseError(SQLITE_BUSY, QStringLiteral("Copy %1 failed: the database stays locked").arg(m_target));
        QThread::msleep(50);
    }
}

QString DatabaseBackup::copyNow(SqliteConnection &source, const QString &target)
{
    DatabaseBackup copy(source, target);
    copy.stepToEnd();
    // Checked while the file still has its temporary name: a failure destroys `copy`, which
    // removes the file before it can pass for a backup.
    const QString check = integrityCheckOfFile(copy.temporaryPath());
    if (check != QLatin1String("ok"))
        throw DatabaseError(
            SQLITE_CORRUPT, QStringLiteral("Copy %1 failed its integrity check: %2").arg(target, check));
    copy.commit();
    // The copy's own target is returned, since rename() may have moved on to another counter than
    // the path passed in.
    return copy.target();
}

ReadOnlyDatabase::ReadOnlyDatabase(const QString &path)
    : m_path(path)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    // A failed open can still leave a handle, which holds the message and has to be closed here,
    // as the destructor will not run.
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(rc, QStringLiteral("Cannot open %1: %2").arg(path, message));
    }
}

ReadOnlyDatabase::~ReadOnlyDatabase()
{
    sqlite3_close_v2(m_db);
}

// Gives the first column of each row as text, a NULL becoming an empty string. Raises
// DatabaseError when the statement cannot be prepared or does not run to its end.
QStringList ReadOnlyDatabase::column(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
    QStringList values;
    // A failed prepare skips the loop with its error in rc, and sqlite3_finalize() accepts the
    // null statement that it leaves.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw DatabaseError(sqlite3_extended_errcode(m_db),
            QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(m_db)), m_path));
    return values;
}

// Empty when there is no row and also when the first value is not a whole number, so callers
// cannot tell these apart; SQL errors still raise.
std::optional<qint64> ReadOnlyDatabase::firstInt(const char *sql)
{
    const QStringList values = column(sql);
    if (values.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = values.first().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Gives "ok" for a sound database, otherwise the problems found, one per line. A DatabaseError
// from opening or reading is returned as text too, so comparing with "ok" covers both cases.
QString integrityCheckOfFile(const QString &path)
{
    try {
        ReadOnlyDatabase database(path);
        return database.column("PRAGMA integrity_check").join(u'\n');
    } catch (const DatabaseError &error) {
        return QString::fromUtf8(error.what());
    }
}
