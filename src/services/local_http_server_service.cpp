#include "services/local_http_server_service.h"

#include "services/cashier_dashboard_sync_service.h"
#include "services/http_listener.h"
#include "services/service_dashboard_sync_service.h"

#include <QHostAddress>

LocalHttpServerService::LocalHttpServerService(DatabaseHelper &database, std::optional<quint16> port, QObject *parent)
    : QObject(parent)
    , m_database(database)

    , m_serviceTokens(database)
    , m_cashierTokens(database)
    , m_frontOffice(database)
    , m_serviceSync(ServiceDashboardSyncService::instance())
    , m_cashierSync(CashierDashboardSyncService::instance())
    , m_port(port.value_or(configuredPort()))
{
    buildRouter();
}

LocalHttpServerService::~LocalHttpServerService()
{
    if (m_listener) {
        m_listener->closeAll();
        delete m_listener;
    }
}

LocalHttpServerService &LocalHttpServerService::shared()
{
    static auto *service = new LocalHttpServerService();
    return *service;
}

quint16 LocalHttpServerService::configuredPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("SERVORA_HTTP_PORT", &ok);
    return ok && port >= 0 && port <= 65535 ? quint16(port) : kDefaultPort;
}

bool LocalHttpServerService::isRunning() const
{
    return !m_listener.isNull();
}

quint16 LocalHttpServerService::port() const
{
    return m_listener ? m_listener->port() : m_port;
}

QString LocalHttpServerService::address() const
{
    return QStringLiteral("http://0.0.0.0:") + QString::number(port());
}

QCoro::Task<QString> LocalHttpServerService::start()
{
    if (m_listener)
        co_return address();
    auto *listener = new HttpListener(m_router, this);
    try {
        listener->listenOn(QHostAddress(QHostAddress::AnyIPv4), m_port);
    } catch (...) {
        delete listener;
        throw;
    }
    m_listener = listener;
    co_return address();
}

QCoro::Task<> LocalHttpServerService::stop()
{
    if (m_listener) {
        HttpListener *listener = m_listener;
        m_listener = nullptr;
        listener->closeAll();
        listener->deleteLater();
    }
    co_return;
}

template <typename Member>
void LocalHttpServerService::route(HttpRequest::Method method, const QString &pattern, Member member)
{
    m_router.add(method, pattern, [this, member](const HttpRequest &request) { return (this->*member)(request); });
}

void LocalHttpServerService::buildRouter()
{
    using M = HttpRequest::Method;
    m_router.clear();
    route(M::Get, QStringLiteral("/health"), &LocalHttpServerService::health);
    route(M::Get, QStringLiteral("/cashier/refresh"), &LocalHttpServerService::cashierRefresh);
    route(M::Get, QStringLiteral("/cashier/updates"), &LocalHttpServerService::cashierUpdates);
    route(M::Get, QStringLiteral("/service/refresh"), &LocalHttpServerService::serviceRefresh);
    route(M::Get, QStringLiteral("/service/updates"), &LocalHttpServerService::serviceUpdates);
}
