#include "backups/database_restore_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "database/database_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <sqlite3.h>

namespace {

// The tables every Servora file has had since its first schema version.
const char *const kServoraTables[] = {"categories", "tables", "products", "stock_reservations", "orders", "order_items",
    "payment_attempts", "payment_attempt_items"};

// How long a restore waits for a write of another process to end before calling the file in use.
constexpr int kInUseWaitMs = 1000;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

DatabaseRestoreService::DatabaseRestoreService(DatabaseHelper &database)
    : m_database(database)
{
}

QString DatabaseRestoreService::lockFilePathFor(const QString &databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

DatabaseRestoreService::Candidate DatabaseRestoreService::inspect(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        throw StateError(QStringLiteral("Le fichier %1 n'existe pas.").arg(shown(file)));
    Candidate candidate;
    try {
        ReadOnlyDatabase database(file);
        const QStringList tables = database.column("SELECT name FROM sqlite_master WHERE type = 'table'");
        for (const char *table : kServoraTables) {
            if (!tables.contains(QLatin1String(table)))
                throw StateError(QStringLiteral("%1 n'est pas une base de données Servora (table %2 absente).")
                                     .arg(shown(file), QLatin1String(table)));
        }
        candidate.schemaVersion = int(database.firstInt("PRAGMA user_version").value_or(0));
        if (candidate.schemaVersion < 1)
            throw StateError(QStringLiteral("%1 n'est pas une base de données Servora (pas de version de schéma).")
                                 .arg(shown(file)));
        if (candidate.schemaVersion > DatabaseHelper::kSchemaVersion)
            throw StateError(QStringLiteral("%1 vient d'une version plus récente de Servora (schéma %2, ce programme "
                                            "connaît le schéma %3) : mettez Servora à jour avant de la restaurer.")
                                 .arg(shown(file))
                                 .arg(candidate.schemaVersion)
                                 .arg(DatabaseHelper::kSchemaVersion));
        const QString check = database.column("PRAGMA integrity_check").join(u'\n');
        if (check != QLatin1String("ok"))
            throw StateError(
                QStringLiteral("%1 est endommagé (contrôle d'intégrité : %2).").arg(shown(file), check.left(300)));
        candidate.orderCount = database.firstInt("SELECT COUNT(*) FROM orders").value_or(0);
    } catch (const DatabaseError &error) {
        throw StateError(QStringLiteral("%1 n'est pas une base de données lisible (%2).")
                             .arg(shown(file), QString::fromUtf8(error.what())));
    }
    return candidate;
}

QString DatabaseRestoreService::setCurrentAside()
{
    const QString current = m_database.path();
    QString aside = DatabaseBackup::newCopyPath(
        DatabaseBackup::folderFor(current), DatabaseBackup::Kind::BeforeRestore, Clock::now());
    try {
        SqliteConnection connection(current);
        sqlite3_busy_timeout(connection.handle(), kInUseWaitMs);
        // In exclusive locking mode this connection takes the file for itself alone. Every other
        // connection to a WAL-mode file holds a lock on it for as long as it is open, and a writer holds
        // one in rollback-journal mode: either way, Servora is running after all.
        try {
            connection.executeScript(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;"));
        } catch (const DatabaseError &error) {
            if ((error.code() & 0xff) == SQLITE_BUSY)
                throw StateError(QStringLiteral("La base %1 est en cours d'utilisation : fermez Servora avant de "
                                                "restaurer une sauvegarde.")
                                     .arg(shown(current)));
            throw;
        }
        // The copy holds what the log still holds; closing the last connection then writes the log
        // back into the file and deletes it.
        DatabaseBackup copy(connection, aside);
        copy.stepToEnd();
        copy.commit();
        aside = copy.target();
    } catch (const DatabaseError &) {
        // A file too damaged to be read by SQLite is moved aside as it is (nothing has it open), with
        // its journal or log: without them it may be less than what was last written.
        QDir().mkpath(QFileInfo(aside).absolutePath());
        if (!QFile::rename(current, aside))
            throw StateError(QStringLiteral("Impossible de mettre de côté la base actuelle %1.").arg(shown(current)));
        for (const char *suffix : {"-journal", "-wal"})
            QFile::rename(current + QLatin1String(suffix), aside + QLatin1String(suffix));
        QFile::remove(current + QStringLiteral("-shm"));
    }
    return aside;
}

DatabaseRestoreService::Outcome DatabaseRestoreService::restore(const QString &file)
{
    const QString current = m_database.path();
    const Candidate candidate = inspect(file);
    if (QFileInfo(file).canonicalFilePath() == QFileInfo(current).canonicalFilePath())
        throw StateError(QStringLiteral("%1 est déjà la base en service.").arg(shown(file)));

    QLockFile lock(lockFilePathFor(current));
    if (!lock.tryLock(0))
        throw StateError(QStringLiteral("Servora est en cours d'exécution sur %1 : fermez-le avant de restaurer une "
                                        "sauvegarde.")
                             .arg(shown(current)));
    m_database.close();

    Outcome outcome;
    outcome.restoredFrom = QFileInfo(file).absoluteFilePath();
    outcome.schemaVersion = candidate.schemaVersion;
    outcome.orderCount = candidate.orderCount;
    if (QFileInfo::exists(current))
        outcome.setAside = setCurrentAside();

    // The copy is read through SQLite as well (the chosen file itself is left as it is), and only takes
    // its place once whole.
    try {
        ReadOnlyDatabase source(file);
        DatabaseBackup copy(source, current, DatabaseBackup::OnExisting::Replace);
        copy.stepToEnd();
        // Whatever journal or log the old file left behind would be played back on the restored one.
        for (const QString &companion : DatabaseBackup::companionPathsOf(current)) {
            if (QFileInfo::exists(companion) && !QFile::remove(companion))
                throw StateError(
                    QStringLiteral("Restauration impossible : %1 ne peut pas être supprimé.").arg(shown(companion)));
        }
        copy.commit();
    } catch (const DatabaseError &error) {
        throw StateError(QStringLiteral("Restauration impossible : %1").arg(QString::fromUtf8(error.what())));
    }
    return outcome;
}
