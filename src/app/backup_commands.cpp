/*
 * Carries out the two backup commands of the command line and writes their French reports to the
 * streams it is given. Listing takes the entries from DatabaseBackupService, then reads every copy
 * twice, once to count its orders and once to check its integrity, so its time grows with the
 * number and size of the copies. Restoring leaves the file work to DatabaseRestoreService and
 * turns its outcome, or the exception it throws, into text and an exit status.
 */
#include "app/backup_commands.h"

#include "backups/database_backup_service.h"
#include "backups/database_restore_service.h"
#include "common/errors.h"
#include "common/formats.h"
#include "database/database_backup.h"

#include <QDir>
#include <QLocale>
#include <QTextStream>

namespace {

QString sizeText(qint64 bytes)
{
    const QLocale french(QLocale::French, QLocale::France);
    // Below 1024 x 1024 bytes the size is rounded to whole Ko, from there on to one decimal of Mo:
    // 1536 bytes give "2 Ko", 5242880 bytes give "5,0 Mo".
    if (bytes < 1024 * 1024)
        return french.toString(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" Ko");
    return french.toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" Mo");
}

QString ordersText(qint64 count)
{
    // French keeps the singular for zero as for one: 0 gives "0 commande", 2 gives "2 commandes".
    return QLocale(QLocale::French, QLocale::France).toString(count)
        + (count > 1 ? QStringLiteral(" commandes") : QStringLiteral(" commande"));
}

QString kindText(const DatabaseBackup::Name &name)
{
    switch (name.kind) {
    case DatabaseBackup::Kind::Daily:
        return QStringLiteral("quotidienne");
    case DatabaseBackup::Kind::BeforeMigration:
        return QStringLiteral("avant mise à jour (schéma %1)").arg(name.schemaVersion);
    case DatabaseBackup::Kind::BeforeRestore:
        return QStringLiteral("avant restauration");
    }
    return {};
}

} // namespace

int listBackupsCommand(DatabaseHelper &database, QTextStream &out)
{
    const DatabaseBackupService backups(database);
    const QString folder = QDir::toNativeSeparators(backups.folder());
    const QList<BackupEntry> entries = backups.listBackups();
    if (entries.isEmpty()) {
        out << "Aucune sauvegarde dans " << folder << ".\n";
        return 0;
    }
    out << "Sauvegardes dans " << folder << " (de la plus ancienne à la plus récente) :\n";
    bool anyDamaged = false;
    for (const BackupEntry &entry : entries) {
        // Empty when the file cannot be queried; the integrity check below runs all the same.
        const std::optional<qint64> orders = DatabaseBackupService::orderCount(entry.path);
        // Every copy is checked as the restore would check it: a damaged one is no copy to count on.
        const bool intact = integrityCheckOfFile(entry.path) == QLatin1String("ok");
        anyDamaged = anyDamaged || !intact;
        // The widths are minimums, so a longer text shifts its line instead of being cut; "avant
        // mise à jour (schéma 12)" takes 29 of its 30.
        out << formatDayTime(entry.name.takenAt) << "  " << sizeText(entry.size).rightJustified(9) << "  "
            << (orders ? ordersText(*orders) : QStringLiteral("illisible")).leftJustified(16) << "  "
            << (intact ? QStringLiteral("intacte") : QStringLiteral("endommagée")).leftJustified(10) << "  "
            << kindText(entry.name).leftJustified(30) << "  " << QDir::toNativeSeparators(entry.path) << '\n';
    }
    if (anyDamaged)
        out << "Une sauvegarde endommagée ne peut pas être restaurée.\n";
    out << "Pour en restaurer une, Servora fermé : servora --restore <fichier>\n";
    return 0;
}

int restoreCommand(DatabaseHelper &database, const QString &file, QTextStream &out, QTextStream &err)
{
    DatabaseRestoreService restorer(database);
    DatabaseRestoreService::Outcome outcome;
    // Nothing is written to out before the restore has returned, so a failure leaves only the line
    // on err.
    try {
        outcome = restorer.restore(file);
    } catch (const StateError &error) {
        err << "Restauration refusée : " << error.message() << '\n';
        return 1;
    } catch (const std::exception &error) {
        err << "Restauration impossible : " << describeError(error) << '\n';
        return 1;
    }
    out << "Sauvegarde vérifiée : " << QDir::toNativeSeparators(outcome.restoredFrom) << " (schéma "
        << outcome.schemaVersion << ", " << ordersText(outcome.orderCount) << ", intégrité correcte).\n";
    if (outcome.setAside)
        out << "Base actuelle mise de côté : " << QDir::toNativeSeparators(*outcome.setAside) << '\n';
    out << "Base restaurée : " << QDir::toNativeSeparators(database.path()) << '\n';
    // Only an older schema is announced: a copy at 7 under a program at 8 prints 8, and one
    // already at 8 prints nothing more.
    if (outcome.schemaVersion < DatabaseHelper::kSchemaVersion)
        out << "Elle sera mise à jour (schéma " << DatabaseHelper::kSchemaVersion
            << ") au prochain démarrage de Servora.\n";
    return 0;
}
