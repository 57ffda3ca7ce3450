#pragma once

#include "payments/cashier_dashboard_sync_service.h"
#include "payments/payment_service.h"
#include "payments/silent_payment_service.h"
#include "server/local_http_server_service.h"
#include "services/service_dashboard_sync_service.h"
#include "services/station_presence.h"

#include <chrono>

// The payment engine and the web server around a test's database, built as the application's root builds
// them (the server is not started).
struct ServerStack {
    explicit ServerStack(
        DatabaseHelper &database, quint16 port = 0, std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout)
        : payments(database, cashierSync, serviceSync, transferTimeout)
        , silentPayments(payments, database)
        , server(database, payments, silentPayments, cashierSync, serviceSync, stationPresence, port)
    {
    }

    CashierDashboardSyncService cashierSync;
    ServiceDashboardSyncService serviceSync;
    StationPresence stationPresence;
    PaymentService payments;
    SilentPaymentService silentPayments;
    LocalHttpServerService server;
};
