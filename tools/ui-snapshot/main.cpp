// Renders the administration shell at a given window size and saves it as a PNG, to look at the
// interface without a desktop session (works offscreen and under Xvfb).
//
//   ui-snapshot <output.png> [width] [height] [section index] [--drawer]
//
// The shell reads the database of $SERVORA_DATA_DIR (or the user's data folder) like the application.

#include "database/database_helper.h"
#include "screens/admin_shell.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

namespace {

void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    applyTheme(application);
    QStringList args = application.arguments().mid(1);
    const bool drawer = args.removeAll(QStringLiteral("--drawer")) > 0;
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: ui-snapshot <output.png> [width] [height] [section] [--drawer]\n";
        return 2;
    }
    const QString output = args.value(0);
    const int width = args.value(1, QStringLiteral("1280")).toInt();
    const int height = args.value(2, QStringLiteral("800")).toInt();
    const int section = args.value(3, QStringLiteral("0")).toInt();

    DatabaseHelper::instance().database();
    AdminShell shell;
    shell.setWindowTitle(QStringLiteral("servora"));
    shell.resize(width, height);
    shell.show();
    settle(100);
    shell.selectSection(section);
    if (drawer)
        shell.openDrawer();
    settle(600);

    if (!shell.grab().save(output)) {
        QTextStream(stderr) << "cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
