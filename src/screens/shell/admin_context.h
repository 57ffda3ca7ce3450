#pragma once

class CashierDashboardSyncService;
class DatabaseHelper;
class ImageLoader;
class LocalHttpServerService;
class PaymentService;
class ServiceDashboardSyncService;
class SilentPaymentService;
class StationPresence;

// The long-lived objects the administration is built from. The application's root owns them and outlives
// the shell; the shell hands them on to the screens of its sections.
struct AdminContext {
    DatabaseHelper &database;
    PaymentService &payments;
    SilentPaymentService &silentPayments;
    CashierDashboardSyncService &cashierSync;
    ServiceDashboardSyncService &serviceSync; // the orders' counter, which the stations' screens poll too
    StationPresence &stationPresence; // when each station's screen last polled
    LocalHttpServerService &server;
    ImageLoader &images; // the products' pictures
};
