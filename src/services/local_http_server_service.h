#pragma once

#include "database/database_helper.h"
#include "models/front_office_menu.h"
#include "services/cashier_access_token_service.h"
#include "services/front_office_service.h"

#include "services/http_router.h"
#include "services/service_access_token_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class HttpListener;
class CashierDashboardSyncService;
class ServiceDashboardSyncService;

// The local web server: the customer routes under "/order", the staff routes under "/cashier" and
// "/service", and "/health". One instance serves the whole process (shared()), so that a settings screen
// opened later finds the server an earlier one started.
class LocalHttpServerService : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 8080;

    // `port`: the port to bind; by default $SERVORA_HTTP_PORT when set, else 8080 (0 picks a free port).
    explicit LocalHttpServerService(DatabaseHelper &database = DatabaseHelper::instance(),
        std::optional<quint16> port = std::nullopt, QObject *parent = nullptr);
    ~LocalHttpServerService() override;

    static LocalHttpServerService &shared();

    // Binds 0.0.0.0 and starts the notification polling (the first synchronisation has finished when it
    // returns); answers "http://0.0.0.0:<port>". A started server answers its address without binding
    // again. A failure to bind raises.
    QCoro::Task<QString> start();
    // Stops the polling, closes the listening socket and every open connection.
    QCoro::Task<> stop();

    bool isRunning() const;
    // The bound port while running, else the configured one.
    quint16 port() const;

    const HttpRouter &router() const { return m_router; }

private:
    void buildRouter();
    template <typename Member> void route(HttpRequest::Method method, const QString &pattern, Member member);

    static quint16 configuredPort();
    QString address() const;

    QCoro::Task<HttpResponse> health(const HttpRequest &request);
    QCoro::Task<HttpResponse> cashierUpdates(const HttpRequest &request);
    QCoro::Task<HttpResponse> serviceUpdates(const HttpRequest &request);
    QCoro::Task<HttpResponse> cashierRefresh(const HttpRequest &request);
    QCoro::Task<HttpResponse> serviceRefresh(const HttpRequest &request);

    DatabaseHelper &m_database;

    ServiceAccessTokenService m_serviceTokens;
    CashierAccessTokenService m_cashierTokens;
    FrontOfficeService m_frontOffice;
    ServiceDashboardSyncService &m_serviceSync;
    CashierDashboardSyncService &m_cashierSync;
    HttpRouter m_router;
    quint16 m_port;
    QPointer<HttpListener> m_listener;
};
