#pragma once

#include "database/database_helper.h"
#include "http/http_router.h"
#include "models/front_office_menu.h"
#include "models/papi_settings.h"
#include "models/payment_attempt_details.h"
#include "models/payment_checkout_mode.h"
#include "papi/webhook_site_service.h"
#include "payments/payment_service.h"
#include "payments/payment_transaction_service.h"
#include "payments/silent_payment_service.h"
#include "services/front_office_service.h"
#include "services/order_service.h"
#include "services/papi_settings_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CashierDashboardSyncService;
class HttpListener;
class ServiceDashboardSyncService;
class QLockFile;
class LocalHttpCustomerRoutes;
class LocalHttpStaffRoutes;
class LocalHttpStationRoutes;
class StationPresence;
class WebhookPaymentSyncService;

// The local web server: the customer routes under "/order", the staff routes under "/cashier",
// "/service" and "/station", and "/health". One instance serves the whole process (the application's root owns it), so
// that a settings screen opened later finds the server an earlier one started. The routes only read requests, call the
// services and map their outcome to answers; the rules live in the services.
class LocalHttpServerService : public QObject {
    Q_OBJECT
public:
    // Serves with the process's payment engine and change counters, which outlive it. `port`: the port to
    // bind (0 picks a free one).
    LocalHttpServerService(DatabaseHelper &database, PaymentService &payments, SilentPaymentService &silentPayments,
        CashierDashboardSyncService &cashierSync, ServiceDashboardSyncService &serviceSync,
        StationPresence &stationPresence, quint16 port, QObject *parent = nullptr);
    ~LocalHttpServerService() override;

    // Binds 0.0.0.0 and starts the notification polling (the first synchronisation has finished when it
    // returns); answers "http://0.0.0.0:<port>". A started server answers its address without binding
    // again. A failure to bind raises, and so does a database file that another Servora process already
    // serves (two servers on one file would settle the same payments side by side).
    QCoro::Task<QString> start();
    // Stops the polling, closes the listening socket and every open connection.
    QCoro::Task<> stop();

    bool isRunning() const;
    // The bound port while running, else the configured one.
    quint16 port() const;

    const HttpRouter &router() const { return m_router; }

Q_SIGNALS:
    // The server has started (its first synchronisation done) or stopped, whoever asked.
    void runningChanged();

private:
    QString address() const;

    DatabaseHelper &m_database;
    OrderService m_orders;
    PaymentService &m_payments;
    FrontOfficeService m_frontOffice;
    PapiSettingsService m_papiSettings;
    PaymentTransactionService m_transactions;
    WebhookSiteService m_webhookSite;
    std::unique_ptr<WebhookPaymentSyncService> m_paymentSync;
    std::unique_ptr<LocalHttpCustomerRoutes> m_customerRoutes;
    std::unique_ptr<LocalHttpStaffRoutes> m_staffRoutes;
    std::unique_ptr<LocalHttpStationRoutes> m_stationRoutes;
    HttpRouter m_router;
    quint16 m_port;
    QPointer<HttpListener> m_listener;
    std::unique_ptr<QLockFile> m_fileLock; // held beside the database file while serving it
};
