#include "app/headless_server.h"
#include "app/servora_app.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstring>

namespace {

bool wantsHeadlessServer(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--serve") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("servora"));
    QCoreApplication::setOrganizationName(QStringLiteral("servora"));

    if (wantsHeadlessServer(argc, argv)) {
        QCoreApplication app(argc, argv);
        return runHeadlessServer(app);
    }

    QApplication app(argc, argv);
    applyTheme(app);
    ServoraApp window;
    window.show();
    return app.exec();
}
