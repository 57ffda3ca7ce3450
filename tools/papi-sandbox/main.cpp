/*
 * Starts the sandbox from its command line, prints where it listens, then hands control to the Qt
 * event loop; bad options end the process with status 2 and a failed listen with status 1.
 */
#include "sandbox_options.h"
#include "sandbox_server.h"

#include <QCoreApplication>

#include <cstdio>
#include <stdexcept>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("papi-sandbox"));

    SandboxOptions options;
    try {
        options = SandboxOptions::parse(QCoreApplication::arguments());
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }

    SandboxServer server(options);
    quint16 port = 0;
    try {
        port = server.listen(options.port);
    } catch (const std::runtime_error &error) {
        std::fprintf(stderr, "papi-sandbox: %s\n", error.what());
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%u\n", unsigned(port));
    std::printf("payment links: %s/dashboard/api/payment-links, captures: http://127.0.0.1:%u/<token>\n",
        qPrintable(server.baseUrl()), unsigned(port));
    // Stdout is block-buffered when piped, so without this a launcher would wait for the port.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
