/*
 * Runs the server without a window: start-up steps, signal handling, backups, server, printed
 * links, then the event loop until a signal asks for the end. A signal handler may do almost
 * nothing, so it writes a byte to a pipe; a socket notifier on the other end wakes the event loop,
 * where stopAndQuit stops the server before leaving the loop. A failure before the server runs
 * ends with status 1 and a line on stderr, while a failure in listing the tables or stations is
 * reported and serving goes on.
 */
#include "app/headless_server.h"

#include "app/application_root.h"
#include "app/bootstrap.h"
#include "common/errors.h"
#include "database/database_helper.h"
#include "server/local_server_runtime_service.h"
#include "services/station_service.h"
#include "services/table_admin_service.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <QCoroTask>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Read end first, write end second; global because a signal handler receives no context of its
// own.
int signalPipe[2] = {-1, -1};

// Only writes one byte: the event loop does the rest.
void onTerminationSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool installSignalPipe()
{
    // Non-blocking on both ends: the handler does not stall on a full pipe, and the loop that
    // empties it ends when nothing is left to read.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

QCoro::Task<> stopAndQuit(LocalServerRuntimeService &runtime, QCoreApplication &app)
{
    // The quit comes only after the stop has ended: leaving the loop earlier would cut the stop
    // short.
    co_await runtime.stopServer();
    app.quit();
}

} // namespace

int runHeadlessServer(QCoreApplication &app, ApplicationRoot &root)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        runStartupSequence(root.database());
    } catch (const std::exception &error) {
        err << "servora: " << describeError(error) << '\n';
        return 1;
    }
    if (!installSignalPipe()) {
        err << "servora: cannot watch for SIGINT and SIGTERM\n";
        return 1;
    }

    root.startBackups();
    const std::unique_ptr<LocalServerRuntimeService> owned = root.newServerRuntime();
    LocalServerRuntimeService &runtime = *owned;
    QCoro::waitFor(runtime.startServer()); // never throws: a failure lands in errorMessage()
    if (!runtime.isRunning()) {
        err << "servora: " << runtime.errorMessage().value_or(QStringLiteral("the server did not start")) << '\n';
        return 1;
    }

    out << "Servora serveur local: " << runtime.serverUri()->toString() << '\n';
    try {
        for (const AppTable &table : TableAdminService(root.database()).listTables()) {
            if (!table.isActive)
                continue;
            if (const std::optional<QUrl> link = runtime.buildClientUri(table.qrToken))
                out << "Menu " << table.name << ": " << link->toString(QUrl::FullyEncoded) << '\n';
        }
    } catch (const std::exception &error) {
        err << "servora: " << describeError(error) << '\n';
    }
    if (const std::optional<QUrl> link = runtime.buildServiceUri())
        out << "Service: " << link->toString(QUrl::FullyEncoded) << '\n';
    // Each preparation station's screen, for its tablet.
    try {
        for (const Station &station : StationService(root.database()).listStations()) {
            if (const std::optional<QUrl> link = runtime.buildStationUri(station.accessToken))
                out << "Poste " << station.name << ": " << link->toString(QUrl::FullyEncoded) << '\n';
        }
    } catch (const std::exception &error) {
        err << "servora: " << describeError(error) << '\n';
    }
    if (const std::optional<QUrl> link = runtime.buildCashierUri())
        out << "Caisse: " << link->toString(QUrl::FullyEncoded) << '\n';
    // The stream is buffered: without this the links could stay unseen for as long as the server
    // runs.
    out.flush();

    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) > 0) { }
        // Later signals still write to the pipe but cannot start a second stop.
        notifier.setEnabled(false);
        stopAndQuit(runtime, app);
    });
    const int status = app.exec();
    out << "Servora serveur local arrêté.\n";
    return status;
}
