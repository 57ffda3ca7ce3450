#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct sqlite3;
struct sqlite3_backup;
class SqliteConnection;
class ReadOnlyDatabase;

// One copy of the database into the "backups" folder beside it, taken with SQLite's online backup API
// (never a file copy of a live database; what a WAL-mode database still holds in its log is copied too).
// The copy is written under a hidden temporary name, checked, and only then renamed: a failed or partial
// copy never takes the place of a good one. A copy is one self-contained file in rollback-journal mode,
// never with a log beside it, readable by its owner only, like the database.
//
// SQLite does not sync the copy while it writes it: the written pages are sent to the disk as the copy
// goes (startWriteBack() after each step), so that flushing the finished copy waits for almost nothing.
class DatabaseBackup {
public:
    // Daily copies are pruned; the copies taken before a migration or a restore are all kept.
    enum class Kind { Daily, BeforeMigration, BeforeRestore };

    // What happens when the name a copy is given is taken when it is complete.
    enum class OnExisting {
        NextFreeName, // a copy never replaces another: it takes the next counter of its name
        Replace, // the restore, putting a copy in place of the database file
    };

    // What a copy's file name says: "servora-20261215-030000.db", "servora-20261215-030000-avant-migration-v5.db",
    // "servora-20261215-030000-avant-restauration.db"; a second copy of the same kind within the same second
    // is "servora-20261215-030000-2.db", and so on. Copies named by earlier releases, to the minute
    // ("servora-20261215-0300.db"), are read as taken at that minute.
    struct Name {
        Kind kind = Kind::Daily;
        QDateTime takenAt;
        int schemaVersion = 0; // the version the copy holds (copies taken before a migration)
        int counter = 1; // 2 and more for the later copies of the same second
    };

    static QString folderFor(const QString &databasePath);
    static QString fileName(const Name &name);
    static QString fileName(Kind kind, const QDateTime &takenAt, int schemaVersion = 0);
    static std::optional<Name> parseFileName(const QString &fileName);
    // Where a new copy goes in `folder`: its name with the first counter that no copy, finished or under
    // way, holds yet.
    static QString newCopyPath(const QString &folder, Kind kind, const QDateTime &takenAt, int schemaVersion = 0);
    // The hidden name a copy is written under until it is checked.
    static QString temporaryPathFor(const QString &target);
    // The temporary file, or the journal or log SQLite may have left beside one.
    static bool isTemporaryFileName(const QString &fileName);
    // The files SQLite may keep beside a database file: its rollback journal, its log and the log's index.
    static QStringList companionPathsOf(const QString &databasePath);

    // Opens the copy of `source`'s main database; nothing is copied yet. Creates the folder if needed.
    DatabaseBackup(SqliteConnection &source, QString target, OnExisting onExisting = OnExisting::NextFreeName);
    DatabaseBackup(ReadOnlyDatabase &source, QString target, OnExisting onExisting = OnExisting::NextFreeName);
    // A copy that was not committed is deleted.
    ~DatabaseBackup();
    DatabaseBackup(const DatabaseBackup &) = delete;
    DatabaseBackup &operator=(const DatabaseBackup &) = delete;

    // Copies at most `pages` pages (every page left when negative); true once the copy is complete. A
    // source locked by another process copies nothing this time. Raises on any other failure.
    bool step(int pages);
    // Copies everything left at once, waiting a few seconds at most for another process's lock.
    void stepToEnd();
    int pageCount() const { return m_pageCount; }
    int pagesLeft() const { return m_pagesLeft; }
    // Where the copy goes; once renamed, the name it was given.
    const QString &target() const { return m_target; }
    // The complete copy, closed, under its temporary name (after step() returned true).
    const QString &temporaryPath() const { return m_temporaryPath; }

    // Starts sending what the copy has written so far to the disk, without waiting for it.
    void startWriteBack();
    // Waits until the complete copy is on the disk (after step() returned true).
    void flushToDisk();
    // Gives the flushed copy its final name: the next free one when another copy took it meanwhile (never
    // replacing a file, unless OnExisting::Replace says so). The rename itself reaches the disk with
    // syncFolder().
    void rename();
    void syncFolder();
    // The last three at once.
    void commit();

    // The whole copy at once, checked in this process, then committed; answers its path. Raises when
    // anything fails.
    static QString copyNow(SqliteConnection &source, const QString &target);

private:
    void open(sqlite3 *source);
    void closeDestination();
    void markSelfContained();

    QString m_target;
    QString m_temporaryPath;
    OnExisting m_onExisting = OnExisting::NextFreeName;
    int m_file = -1; // the temporary file, for syncing it
    sqlite3 *m_destination = nullptr;
    sqlite3_backup *m_backup = nullptr;
    int m_pageCount = 0;
    int m_pagesLeft = 0;
    bool m_complete = false;
    bool m_flushed = false;
    bool m_committed = false;
};

// A database file opened read-only and never created: checking a copy, listing copies, restoring one.
class ReadOnlyDatabase {
public:
    // Raises DatabaseError when the file is missing or cannot be opened.
    explicit ReadOnlyDatabase(const QString &path);
    ~ReadOnlyDatabase();
    ReadOnlyDatabase(const ReadOnlyDatabase &) = delete;
    ReadOnlyDatabase &operator=(const ReadOnlyDatabase &) = delete;

    // The first column of every row of a statement without parameters, as text; raises on failure
    // (among others "file is not a database").
    QStringList column(const char *sql);
    // The first column of the first row as a whole number; nothing when there is no row.
    std::optional<qint64> firstInt(const char *sql);
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
};

// What "PRAGMA integrity_check" says of a database file: "ok", the problems it lists, or why the file
// could not be read.
QString integrityCheckOfFile(const QString &path);
