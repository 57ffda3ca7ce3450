/*
 * Starts the sandbox from the command line, reports where it listens and then runs the event loop.
 * Bad arguments end the program with code 2, a failure to start with code 1.
 */
#include "printer_sandbox.h"
#include "printer_sandbox_options.h"

#include <QGuiApplication>

#include <cstdio>
#include <stdexcept>

int main(int argc, char *argv[])
{
    // The tickets are drawn off screen: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is built, so the variable must be set before;
    // the options need it too, as arguments() reads from the application.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("printer-sandbox"));

    PrinterSandboxOptions options;
    try {
        options = PrinterSandboxOptions::parse(QCoreApplication::arguments());
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }

    quint16 port = 0;
    quint16 controlPort = 0;
    try {
        PrinterSandbox *sandbox = new PrinterSandbox(options, &app);
        port = sandbox->listen(options.port);
        controlPort = sandbox->listenControl(options.controlPort);
        // Nothing is announced until both ports are open, and the numbers shown are those the
        // listen calls returned.
        std::printf("listening on tcp://127.0.0.1:%u\n", unsigned(port));
        std::printf("control on http://127.0.0.1:%u/__control\n", unsigned(controlPort));
        std::printf("jobs in %s (%d mm, %d columns), mode %s\n", qPrintable(sandbox->jobs().directory()),
            sandbox->jobs().paperMillimetres(), sandbox->jobs().columns(),
            qPrintable(printerModeName(sandbox->mode())));
    } catch (const std::runtime_error &error) {
        std::fprintf(stderr, "printer-sandbox: %s\n", error.what());
        return 1;
    }
    // Output to a pipe is held in a buffer, and exec() does not return while the sandbox runs;
    // without the flush, a program waiting for the port lines might not see them.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
