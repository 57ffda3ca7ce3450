/*
 * Chooses between three ways to run from the command line: a backup command, the server without a
 * window, or the desktop window. The backup commands come first and return before the lock is
 * tried and before an ApplicationRoot is built, needing only a DatabaseHelper and a core
 * application. The other two share the lock and the database path, then differ in the kind of Qt
 * application. In both, the application object is declared before the root, so the root is
 * destroyed first, while Qt is still there.
 */
#include "app/application_root.h"
#include "app/backup_commands.h"
#include "app/headless_server.h"
#include "app/install_french_translations.h"
#include "app/servora_app.h"
#include "backups/database_restore_service.h"
#include "database/database_helper.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTextStream>

#include <cstring>

namespace {

bool hasOption(int argc, char **argv, const char *option)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}

// The argument after `option`, or nothing.
const char *optionValue(int argc, char **argv, const char *option)
{
    // Stops one short of the end, so an option given last has no value and argv is not read past
    // it; the next argument is taken as it is, even one that starts with dashes.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // Given before any path is asked for: Qt derives the per-application folders from these names.
    QCoreApplication::setApplicationName(QStringLiteral("servora"));
    QCoreApplication::setOrganizationName(QStringLiteral("servora"));

    if (hasOption(argc, argv, "--list-backups") || hasOption(argc, argv, "--restore")) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        DatabaseHelper database(DatabaseHelper::defaultDatabasePath());
        // Listing wins when both options are given.
        if (hasOption(argc, argv, "--list-backups"))
            return listBackupsCommand(database, out);
        const char *file = optionValue(argc, argv, "--restore");
        if (!file) {
            err << "Usage : servora --restore <fichier de sauvegarde>\n";
            return 2;
        }
        return restoreCommand(database, QString::fromLocal8Bit(file), out, err);
    }

    // Held while Servora runs, so that a restore does not replace the file under it.
    const QString database = DatabaseHelper::defaultDatabasePath();
    QDir().mkpath(QFileInfo(database).absolutePath());
    QLockFile running(DatabaseRestoreService::lockFilePathFor(database));
    running.tryLock(0);

    if (hasOption(argc, argv, "--serve")) {
        // Without a window there is nothing to share GLib's loop with: Qt's own event dispatcher spends
        // fewer system calls on every socket event the server handles.
        if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
            qputenv("QT_NO_GLIB", "1");
        QCoreApplication app(argc, argv);
        ApplicationRoot root(database);
        return runHeadlessServer(app, root);
    }

    QApplication app(argc, argv);
    if (!installFrenchTranslations(app))
        QTextStream(stderr) << "Traductions françaises de Qt introuvables (paquet qt6-translations-l10n) : "
                               "les boîtes de dialogue de Qt resteront en anglais.\n";
    applyTheme(app);
    ApplicationRoot root(database);
    root.openWindow().show();
    return app.exec();
}
