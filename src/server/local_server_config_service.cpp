/*
 * Gathers what is needed to build links to the local server: a main host, the other hosts to
 * choose from, the port and the two staff tokens. load calls the three loaders and hands their
 * results to configFrom, which puts the hosts in order without touching the system or the
 * database. The loaders are plain functions, so other sources can be plugged in through the second
 * constructor.
 */
#include "server/local_server_config_service.h"

#include "server/cashier_access_token_service.h"
#include "server/service_access_token_service.h"

#include <QNetworkInterface>
#include <QSet>

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

bool isLinkLocal(const QString &address)
{
    return address.startsWith(QLatin1String("169.254."));
}

} // namespace

// The token lambdas hold the database by reference and run at each load, so the database must
// outlive this service and whatever it is moved into.
LocalServerConfigService::LocalServerConfigService(DatabaseHelper &database)
    : LocalServerConfigService(
        &LocalServerConfigService::defaultHostLoader,
        [&database] { return ServiceAccessTokenService(database).getOrCreateToken(); },
        [&database] { return CashierAccessTokenService(database).getOrCreateToken(); })
{
}

LocalServerConfigService::LocalServerConfigService(
    HostLoader hostLoader, TokenLoader serviceTokenLoader, TokenLoader cashierTokenLoader, quint16 port)
    : m_hostLoader(std::move(hostLoader))
    , m_serviceTokenLoader(std::move(serviceTokenLoader))
    , m_cashierTokenLoader(std::move(cashierTokenLoader))
    , m_port(port)
{
}

// Unset or non-numeric text leaves ok false, and a number outside 0 to 65535, such as 70000, is
// rejected before the cast to quint16 could wrap it to 4464.
quint16 LocalServerConfigService::configuredPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("SERVORA_HTTP_PORT", &ok);
    return ok && port >= 0 && port <= 65535 ? quint16(port) : kDefaultPort;
}

// The loaders run one after the other, so an exception from one skips those after it and no
// partial configuration is returned.
LocalServerConfig LocalServerConfigService::load()
{
    const QStringList hosts = m_hostLoader();
    QString serviceToken = m_serviceTokenLoader();
    QString cashierToken = m_cashierTokenLoader();
    return configFrom(hosts, std::move(serviceToken), std::move(cashierToken), m_port);
}

LocalServerConfig LocalServerConfigService::configFrom(
    const QStringList &hosts, QString serviceToken, QString cashierToken, quint16 port)
{
    QStringList unique;
    // The set only answers whether a host was met before; the list keeps the order, which matters
    // because its first entry becomes the host.
    QSet<QString> seen;
    for (const QString &host : hosts) {
        const QString trimmed = host.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        unique.append(trimmed);
    }

    LocalServerConfig config;
    config.host = unique.isEmpty() ? kLoopback : unique.first();
    config.availableHosts.append(config.host);
    if (config.host != kLoopback)
        config.availableHosts.append(kLoopback);
    for (const QString &host : std::as_const(unique)) {
        // Skips the host and a loopback address found in the input, both of which are in the list
        // by now.
        if (host != config.host && !config.availableHosts.contains(host))
            config.availableHosts.append(host);
    }
    config.port = port;
    config.serviceAccessToken = std::move(serviceToken);
    config.cashierAccessToken = std::move(cashierToken);
    return config;
}

QStringList LocalServerConfigService::defaultHostLoader()
{
    QStringList hosts;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        for (const QNetworkAddressEntry &entry : networkInterface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.isLoopback() || address.isLinkLocal())
                continue;
            // Scope ids belong to link-local IPv6 addresses, which are left out above.
            const QString text = address.toString().trimmed();
            // Tests the written form as well, after the check on the address object above.
            if (text.isEmpty() || isLinkLocal(text))
                continue;
            hosts.append(text);
        }
    }
    return hosts;
}
