#include "app/backup_commands.h"
#include "app/headless_server.h"
#include "app/install_french_translations.h"
#include "app/servora_app.h"
#include "backups/database_restore_service.h"
#include "database/database_helper.h"
#include "database/database_readers.h"
#include "widgets/product_image_tile.h"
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
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("servora"));
    QCoreApplication::setOrganizationName(QStringLiteral("servora"));

    if (hasOption(argc, argv, "--list-backups") || hasOption(argc, argv, "--restore")) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (hasOption(argc, argv, "--list-backups"))
            return listBackupsCommand(DatabaseHelper::instance(), out);
        const char *file = optionValue(argc, argv, "--restore");
        if (!file) {
            err << "Usage : servora --restore <fichier de sauvegarde>\n";
            return 2;
        }
        return restoreCommand(DatabaseHelper::instance(), QString::fromLocal8Bit(file), out, err);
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
        return runHeadlessServer(app);
    }

    QApplication app(argc, argv);
    if (!installFrenchTranslations(app))
        QTextStream(stderr) << "Traductions françaises de Qt introuvables (paquet qt6-translations-l10n) : "
                               "les boîtes de dialogue de Qt resteront en anglais.\n";
    applyTheme(app);
    // Pictures are decoded on the database's workers, off the window's event loop.
    ProductImageTile::setDecodeWorkers(&DatabaseHelper::instance().readers().workers());
    ServoraApp window;
    window.show();
    const int status = app.exec();
    // No worker is left running, nor answer left to deliver, once the window starts going away.
    ProductImageTile::setDecodeWorkers(nullptr);
    DatabaseHelper::instance().stopReaders();
    return status;
}
