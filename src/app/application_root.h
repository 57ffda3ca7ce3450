#pragma once

#include "database/database_helper.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/payment_service.h"
#include "payments/silent_payment_service.h"
#include "screens/shell/admin_context.h"
#include "server/local_http_server_service.h"
#include "services/service_dashboard_sync_service.h"
#include "services/station_presence.h"
#include "widgets/image_loader.h"

#include <QString>

#include <memory>

class DatabaseBackupService;
class LocalServerRuntimeService;
class ServoraApp;

// Builds, once, everything that lives as long as the process, for the desktop and for `servora --serve`
// alike, and hands references down (window → shell → sections → screens; server → routes). Nothing else
// builds a long-lived object. It is taken down in the reverse order, in its destructor and nowhere else.
class ApplicationRoot {
public:
    // Opens nothing yet: the start-up sequence opens the file.
    explicit ApplicationRoot(const QString &databasePath);
    ~ApplicationRoot();
    ApplicationRoot(const ApplicationRoot &) = delete;
    ApplicationRoot &operator=(const ApplicationRoot &) = delete;

    DatabaseHelper &database() { return m_database; }
    PaymentService &payments() { return m_payments; }
    LocalHttpServerService &server() { return m_server; }
    ImageLoader &images() { return m_images; }
    AdminContext adminContext();
    // A runtime of the one server, with the machine's addresses and the stored tokens.
    std::unique_ptr<LocalServerRuntimeService> newServerRuntime();

    // The desktop window: the start-up sequence, then the shell; once start-up has succeeded, the daily
    // copies and the start of the server with the application when the manager asked for it.
    ServoraApp &openWindow();
    // The daily copies of the file, from now on (once the start-up sequence has succeeded).
    void startBackups();

private:
    DatabaseHelper m_database;
    CashierDashboardSyncService m_cashierSync;
    ServiceDashboardSyncService m_serviceSync;
    StationPresence m_stationPresence;
    PaymentService m_payments;
    SilentPaymentService m_silentPayments;
    LocalHttpServerService m_server;
    ImageLoader m_images; // the products' pictures, for the window
    std::unique_ptr<DatabaseBackupService> m_backups; // and its scheduler
    std::unique_ptr<ServoraApp> m_window;
};
