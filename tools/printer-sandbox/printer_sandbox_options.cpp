/*
 * Turns the command line into a PrinterSandboxOptions, starting from the defaults and overwriting
 * one field per option. Whatever cannot be used, and a request for help as well, leaves through
 * refuseOption() as an exception whose text is meant to be printed. When an option is repeated,
 * the last value wins.
 */
#include "printer_sandbox_options.h"

#include <stdexcept>

namespace {

// Because this does not return, callers can use the checked value straight after the test, as
// parse() does with the looked-up mode.
[[noreturn]] void refuseOption(const QString &text)
{
    throw std::invalid_argument(text.toStdString());
}

quint16 portValue(const QString &value)
{
    bool ok = false;
    const uint port = value.toUInt(&ok);
    // The range is checked before the cast, which would otherwise wrap: 70000 would become port
    // 4464.
    if (!ok || port > 65535)
        refuseOption(QStringLiteral("invalid port: %1").arg(value));
    return static_cast<quint16>(port);
}

} // namespace

QString PrinterSandboxOptions::usage()
{
    return QStringLiteral(
        "usage: printer-sandbox [--port N] [--control-port N] [--out DIR] [--width 58|80] [--mode MODE]\n"
        "  --port N          the printer's port on 127.0.0.1 (default 9100, 0 = any free port)\n"
        "  --control-port N  HTTP control port on 127.0.0.1 (default 0 = any free port)\n"
        "  --out DIR         folder of the received jobs (default ./printer-jobs)\n"
        "  --width 58|80     paper width in millimetres (default 80)\n"
        "  --mode MODE       behaviour at start: %1\n")
        .arg(printerModeNames().join(QStringLiteral(", ")));
}

PrinterSandboxOptions PrinterSandboxOptions::parse(const QStringList &arguments)
{
    PrinterSandboxOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool hasInlineValue = false;
        // Splits at the first equals sign: "--mode=paper-out" gives "--mode" and "paper-out", and
        // "--out=a=b" keeps "a=b" as the folder.
        if (const qsizetype equals = name.indexOf(u'='); name.startsWith(QLatin1String("--")) && equals > 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasInlineValue = true;
        }
        // Tested before a value is looked for, since help takes none.
        if (name == QLatin1String("--help") || name == QLatin1String("-h"))
            refuseOption(usage());
        if (!hasInlineValue) {
            if (i + 1 >= arguments.size())
                refuseOption(QStringLiteral("missing value after %1\n").arg(name) + usage());
            // Moves the loop index past the value too, so it is not read as the next option.
            value = arguments.at(++i);
        }
        if (name == QLatin1String("--port")) {
            options.port = portValue(value);
        } else if (name == QLatin1String("--control-port")) {
            options.controlPort = portValue(value);
        } else if (name == QLatin1String("--out")) {
            if (value.trimmed().isEmpty())
                refuseOption(QStringLiteral("empty output folder\n") + usage());
            options.outDirectory = value;
        } else if (name == QLatin1String("--width")) {
            // Compared as text, so "058" is refused and toInt() below can only give 58 or 80.
            if (value != QLatin1String("58") && value != QLatin1String("80"))
                refuseOption(QStringLiteral("invalid paper width: %1 (58 or 80)").arg(value));
            options.paperMillimetres = value.toInt();
        } else if (name == QLatin1String("--mode")) {
            const std::optional<PrinterMode> mode = printerModeNamed(value.trimmed());
            if (!mode)
                refuseOption(QStringLiteral("unknown mode: %1\n").arg(value) + usage());
            options.mode = *mode;
        } else {
            refuseOption(QStringLiteral("unknown option: %1\n").arg(name) + usage());
        }
    }
    return options;
}
