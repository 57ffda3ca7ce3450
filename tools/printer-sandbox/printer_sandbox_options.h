#pragma once

#include "printer_mode.h"

#include <QString>
#include <QStringList>

// How the printer stand-in is started, from its command line.
struct PrinterSandboxOptions {
    // The printer's port on 127.0.0.1 (0: any free port).
    quint16 port = 9100;
    // The HTTP control port on 127.0.0.1 (0: any free port).
    quint16 controlPort = 0;
    QString outDirectory = QStringLiteral("printer-jobs");
    // 58 or 80.
    int paperMillimetres = 80;
    PrinterMode mode = PrinterMode::normal;

    // Parses the arguments (argv[0] included). Throws std::invalid_argument with a text for people.
    static PrinterSandboxOptions parse(const QStringList &arguments);
    static QString usage();
};
