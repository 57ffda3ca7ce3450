#pragma once

#include "database/database_backup.h"
#include "database/database_helper.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

// One copy found in the backups folder.
struct BackupEntry {
    QString path;
    DatabaseBackup::Name name;
    qint64 size = 0;
};

// The dated copies of the database in the "backups" folder beside it. A daily copy is taken in small
// steps on the event loop, so the window and the server never wait more than a few milliseconds at a
// time; it is checked by "PRAGMA integrity_check" in another process (the sqlite3 program, or here when
// that cannot be started), then named; the newest 14 daily copies are kept, and every copy taken before
// a migration or a restore.
class DatabaseBackupService : public QObject {
    Q_OBJECT
public:
    static constexpr int kDailyCopiesKept = 14;

    // What the last copy cost the event loop.
    struct Figures {
        qint64 totalMs = 0;
        qint64 longestPauseUs = 0; // the longest stretch of work between two turns of the event loop
        // The longest of each kind of work, in microseconds.
        qint64 longestStepUs = 0; // one step of the copy
        qint64 longestWriteBackUs = 0; // starting to write a step's pages to the disk
        qint64 flushUs = 0; // waiting until the copy is on the disk
        qint64 renameUs = 0;
        qint64 folderSyncUs = 0;
        qint64 pruneUs = 0;
        int steps = 0;
        int pages = 0;
        bool checkedInAnotherProcess = false;
    };

    explicit DatabaseBackupService(DatabaseHelper &database, QObject *parent = nullptr);

    QString folder() const;
    // Every copy in the folder, oldest first; partial files are not copies.
    QList<BackupEntry> listBackups() const;
    std::optional<BackupEntry> newestDailyCopy() const;
    // What "PRAGMA integrity_check" says of a copy ("ok" or what is wrong), checked out of this process
    // like a new copy.
    QCoro::Task<QString> integrityCheck(const QString &path) const;
    // The newest copy, of any kind, whose integrity check passes; nothing when none does.
    QCoro::Task<std::optional<BackupEntry>> newestGoodCopy() const;
    // The number of orders a copy holds; nothing when it cannot be read.
    static std::optional<qint64> orderCount(const QString &path);

    // Takes a daily copy (named after the clock's time) and prunes the older daily copies; answers the
    // copy's path. Raises, leaving every earlier copy as it was, when the copy or its check fails, or
    // while another copy is being taken.
    QCoro::Task<QString> backUp();
    bool isRunning() const { return m_running; }
    // Deletes all but the newest kDailyCopiesKept daily copies, and partial files left by an interrupted
    // copy; answers what it deleted.
    QStringList prune();

    // The program that checks a copy out of this process ("sqlite3").
    void setCheckProgram(const QString &program) { m_checkProgram = program; }
    const Figures &lastFigures() const { return m_figures; }

private:
    // Notes a piece of work done between two turns of the event loop, and what it took.
    void notePause(qint64 nanoseconds, qint64 *longestOfItsKind = nullptr);
    QStringList removePartialFiles();

    DatabaseHelper &m_database;
    QString m_checkProgram = QStringLiteral("sqlite3");
    bool m_running = false;
    Figures m_figures;
};
