/*
 * Holds the state a screen shows about the local server: its address, the configuration, the
 * chosen host, a busy flag and the last error. Commands raise the busy flag, do their work, keep a
 * failure as text instead of throwing it, then lower the flag and emit changed. The link builders
 * combine that state: the host comes from linkHost, the port from the running server if there is
 * one, and the staff tokens from the loaded configuration.
 */
#include "server/local_server_runtime_service.h"

#include "common/errors.h"
#include "server/local_http_server_service.h"

LocalServerRuntimeService::LocalServerRuntimeService(
    LocalHttpServerService &server, DatabaseHelper &database, LocalServerConfigService configService, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_configService(std::move(configService))
    , m_serviceTokens(database)
    , m_cashierTokens(database)
{
    // A server started by an earlier screen (or by the headless mode) is running already.
    if (m_server.isRunning())
        m_serverUri = QUrl(QStringLiteral("http://0.0.0.0:%1").arg(m_server.port()));
    // Started or stopped by someone else (the start with the application): show it. This runtime's own
    // commands notify when they end.
    connect(&m_server, &LocalHttpServerService::runningChanged, this, [this] {
        // While a command runs, its own code sets the address and emits changed at the end, so
        // reacting here too would show a half-finished state.
        if (m_isBusy)
            return;
        if (m_server.isRunning())
            m_serverUri = QUrl(QStringLiteral("http://0.0.0.0:%1").arg(m_server.port()));
        else
            m_serverUri.reset();
        Q_EMIT changed();
    });
}

void LocalServerRuntimeService::fail(const std::exception &error)
{
    m_errorMessage = describeError(error);
}

// Loads the configuration once. A failed load leaves it empty, so the next call tries again.
void LocalServerRuntimeService::initialize()
{
    if (!m_config)
        refreshConfig();
}

void LocalServerRuntimeService::refreshConfig()
{
    m_isBusy = true;
    try {
        // The assignment happens only if load succeeds, so after a failure the previous
        // configuration stays in use beside the error.
        m_config = m_configService.load();
        // Only the first load picks a host; later ones leave the user's choice alone.
        if (!m_selectedHost)
            m_selectedHost = m_config->host;
        m_errorMessage.reset();
    } catch (const std::exception &error) {
        fail(error);
    }
    m_isBusy = false;
    Q_EMIT changed();
}

QCoro::Task<> LocalServerRuntimeService::startServer()
{
    // Must come before the flag is raised: refreshConfig lowers it when it ends, and the start
    // would then run without being marked busy.
    initialize();
    m_isBusy = true;
    try {
        const QString address = co_await m_server.start();
        m_serverUri = QUrl(address);
        m_errorMessage.reset();
    } catch (const std::exception &error) {
        // A failed start leaves the previous address as it was; only the error text changes.
        fail(error);
    }
    m_isBusy = false;
    Q_EMIT changed();
}

QCoro::Task<> LocalServerRuntimeService::stopServer()
{
    m_isBusy = true;
    try {
        co_await m_server.stop();
        // Reached only when the stop went through; if it throws, the address stays beside the
        // error.
        m_serverUri.reset();
        m_errorMessage.reset();
    } catch (const std::exception &error) {
        fail(error);
    }
    m_isBusy = false;
    Q_EMIT changed();
}

// Replaces one staff token and reloads the configuration, so that links built afterwards carry the
// new one. Returns nothing when the replacement fails; the configuration is then not reloaded and
// the error is kept.
std::optional<QString> LocalServerRuntimeService::regenerate(AccessTokenService &tokens)
{
    initialize();
    m_isBusy = true;
    std::optional<QString> token;
    try {
        token = tokens.regenerateToken();
    } catch (const std::exception &error) {
        fail(error);
        m_isBusy = false;
        Q_EMIT changed();
        return std::nullopt;
    }
    refreshConfig(); // notifies once the configuration carries the new token
    m_errorMessage.reset();
    m_isBusy = false;
    Q_EMIT changed();
    return token;
}

std::optional<QString> LocalServerRuntimeService::regenerateServiceToken()
{
    return regenerate(m_serviceTokens);
}

std::optional<QString> LocalServerRuntimeService::regenerateCashierToken()
{
    return regenerate(m_cashierTokens);
}

void LocalServerRuntimeService::selectHost(const QString &host)
{
    // An empty selection equals no host, so a first choice always goes through; picking the same
    // host again emits nothing.
    if (m_selectedHost == host)
        return;
    m_selectedHost = host;
    Q_EMIT changed();
}

bool LocalServerRuntimeService::isRunning() const
{
    return m_server.isRunning();
}

// The running server's own port comes first because the configured one may be 0: if the system
// then picks 51234, links must say 51234. QUrl gives -1 for an address without a port, hence the
// test for a positive value.
int LocalServerRuntimeService::port() const
{
    if (m_server.isRunning() && m_serverUri && m_serverUri->port() > 0)
        return m_serverUri->port();
    return m_config ? m_config->port : LocalServerConfigService::configuredPort();
}

// Empty until a host has been chosen or a configuration loaded; the link builders then return no
// link.
std::optional<QString> LocalServerRuntimeService::linkHost() const
{
    if (m_selectedHost)
        return m_selectedHost;
    if (m_config)
        return m_config->host;
    return std::nullopt;
}

std::optional<QUrl> LocalServerRuntimeService::buildClientUri(const QString &tableToken) const
{
    const std::optional<QString> host = linkHost();
    if (!host)
        return std::nullopt;
    // Encoding the table token keeps it in one query value: "A&1" becomes "A%261", where a bare
    // "&" would start another parameter.
    const QString text = QStringLiteral("http://") + QrCodeService::hostForLink(*host) + u':' + QString::number(port())
        + QStringLiteral("/order?table=") + QString::fromLatin1(QUrl::toPercentEncoding(tableToken));
    // Strict parsing does not repair a malformed text: it yields an invalid QUrl, still wrapped in
    // a filled optional.
    return QUrl(text, QUrl::StrictMode);
}

std::optional<QUrl> LocalServerRuntimeService::buildServiceUri() const
{
    const std::optional<QString> host = linkHost();
    if (!host)
        return std::nullopt;
    // A host picked before any configuration has loaded still gives a link, with a placeholder
    // where the token belongs.
    return m_qrCodes.buildServiceUri(
        *host, port(), m_config ? m_config->serviceAccessToken : QString::fromLatin1(kServiceTokenPlaceholder));
}

std::optional<QUrl> LocalServerRuntimeService::buildStationUri(const QString &token) const
{
    const std::optional<QString> host = linkHost();
    if (!host)
        return std::nullopt;
    return m_qrCodes.buildStationUri(*host, port(), token);
}

std::optional<QUrl> LocalServerRuntimeService::buildCashierUri() const
{
    const std::optional<QString> host = linkHost();
    if (!host)
        return std::nullopt;
    // This builder takes the token first, unlike the service and station ones; host and token are
    // both strings, so a swap would compile.
    return m_qrCodes.buildCashierUri(
        m_config ? m_config->cashierAccessToken : QString::fromLatin1(kCashierTokenPlaceholder), *host, port());
}
