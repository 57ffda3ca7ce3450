#pragma once

#include "database/database_helper.h"
#include "models/local_server_config.h"

#include <QStringList>

#include <functional>

// Finds where the local server can be reached and loads the two staff tokens.
class LocalServerConfigService {
public:
    static constexpr quint16 kDefaultPort = 8080;

    using HostLoader = std::function<QStringList()>;
    using TokenLoader = std::function<QString()>;

    // Default loaders: the machine's addresses, and the two token services on the given database; the
    // port is configuredPort().
    explicit LocalServerConfigService(DatabaseHelper &database);
    LocalServerConfigService(HostLoader hostLoader, TokenLoader serviceTokenLoader, TokenLoader cashierTokenLoader,
        quint16 port = configuredPort());

    // The port the server listens on, and so the one every link carries: $SERVORA_HTTP_PORT when it holds
    // a port number (0 lets the system pick a free one), else 8080.
    static quint16 configuredPort();

    // Fails with the error of a loader; nothing is cached.
    LocalServerConfig load();

    // The numeric text of every address of every interface, loopback, link-local and blank ones left out,
    // in the order the system lists them (repeats kept).
    static QStringList defaultHostLoader();
    // host first, then "127.0.0.1" (unless it is the host), then the other addresses in order.
    static LocalServerConfig configFrom(
        const QStringList &hosts, QString serviceToken, QString cashierToken, quint16 port = kDefaultPort);

private:
    HostLoader m_hostLoader;
    TokenLoader m_serviceTokenLoader;
    TokenLoader m_cashierTokenLoader;
    quint16 m_port;
};
