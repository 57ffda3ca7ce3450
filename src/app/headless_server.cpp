#include "app/headless_server.h"

#include <QCoreApplication>
#include <QTextStream>

int runHeadlessServer(QCoreApplication &)
{
    QTextStream(stderr) << "The local web server is not available in this build yet.\n";
    return 1;
}
