/*
 * Runs the local web server: builds the customer, staff and station routes over one set of
 * services, puts them on one router and hands that router to a listener while the server runs.
 * Starting binds the port, locks the database file, then begins the payment polling; stopping
 * undoes this with the polling first and the file lock last. The listener pointer is the running
 * state that the port and the address are read from.
 */
#include "server/local_http_server_service.h"

#include "http/http_listener.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/webhook_payment_sync_service.h"
#include "server/local_http_customer_routes.h"
#include "server/local_http_staff_routes.h"
#include "server/local_http_station_routes.h"
#include "server/local_server_config_service.h"
#include "services/service_dashboard_sync_service.h"
#include "web/front_office/front_office_error_html.h"

#include <QHash>
#include <QHostAddress>
#include <QLockFile>

#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QString kCustomerOtherSite = QStringLiteral(
    "Cette demande ne vient pas de la page du menu : elle a été refusée. Scannez à nouveau le QR code de la table.");

// Pages of a few megabytes are built and freed for every request: keep that memory in the heap
// instead of mapping and unmapping it each time.
void keepLargeBuffersInTheHeap()
{
#ifdef __GLIBC__
    // A static local is initialised once per process, so a server stopped and started again does
    // not repeat the calls.
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // the largest value glibc accepts
        // Free memory at the top of the heap goes back to the system once it exceeds this
        // threshold.
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        return true;
    }();
    Q_UNUSED(done);
#endif
}

// Marks the database file as served by this process for as long as the lock lives. Another process that
// serves it already is named in plain words.
std::unique_ptr<QLockFile> lockServedFile(const QString &databasePath)
{
    // For "/data/shop.db" the lock file is "/data/shop.db.server.lock".
    auto lock = std::make_unique<QLockFile>(databasePath + QStringLiteral(".server.lock"));
    // With a positive stale time, a lock held longer than that could be taken as abandoned while
    // its server still runs.
    lock->setStaleLockTime(0); // only a live process keeps it: a crashed one's lock is taken over
    if (lock->tryLock(0))
        return lock;
    qint64 pid = 0;
    QString hostName;
    QString application;
    // Reading the holder's details can fail, for instance when it releases the lock in between;
    // the message without a process number below covers that case.
    if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &hostName, &application))
        throw std::runtime_error(QStringLiteral("Un autre Servora (processus %1) sert déjà ce fichier de données. "
                                                "Arrêtez son serveur avant d’en démarrer un ici.")
                                     .arg(pid)
                                     .toStdString());
    if (lock->error() == QLockFile::LockFailedError)
        throw std::runtime_error("Un autre Servora sert déjà ce fichier de données. Arrêtez son serveur avant d’en "
                                 "démarrer un ici.");
    // Reached when the lock file itself could not be created, for example in a folder without
    // write permission.
    throw std::runtime_error(QStringLiteral("Impossible de réserver le fichier de données %1 pour le serveur.")
                                 .arg(databasePath)
                                 .toStdString());
}

} // namespace

LocalHttpServerService::LocalHttpServerService(DatabaseHelper &database, PaymentService &payments,
    SilentPaymentService &silentPayments, CashierDashboardSyncService &cashierSync,
    ServiceDashboardSyncService &serviceSync, StationPresence &stationPresence, quint16 port, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_orders(database)
    , m_payments(payments)
    , m_frontOffice(database)
    , m_papiSettings(database)
    , m_transactions(database)
    , m_customerRoutes(std::make_unique<LocalHttpCustomerRoutes>(
          database, m_payments, m_orders, m_frontOffice, m_papiSettings, m_transactions))
    , m_staffRoutes(std::make_unique<LocalHttpStaffRoutes>(
          database, m_payments, silentPayments, m_orders, cashierSync, serviceSync))
    , m_stationRoutes(std::make_unique<LocalHttpStationRoutes>(database, serviceSync, stationPresence))
    , m_port(port)
{
    // The staff routes are asked first; a request they have no refusal for gets the customer's 403
    // page.
    m_router.setOtherSiteRefusal([](const HttpRequest &request) {
        if (std::optional<HttpResponse> staff = LocalHttpStaffRoutes::otherSiteRefusal(request))
            return std::move(*staff);
        return HttpResponse::html(403, frontOfficeErrorHtml(kCustomerOtherSite, QStringLiteral("Demande refusée")));
    });
    m_customerRoutes->registerOn(m_router);
    m_staffRoutes->registerOn(m_router);
    m_stationRoutes->registerOn(m_router);
    m_customerRoutes->registerFollowUpOn(m_router);
}

LocalHttpServerService::~LocalHttpServerService()
{
    // Deletes the listener here because it works on m_router: left as a child of this object, it
    // would be destroyed after the members, router included.
    if (m_paymentSync)
        m_paymentSync->stopPolling();
    if (m_listener) {
        m_listener->closeAll();
        delete m_listener;
    }
}

bool LocalHttpServerService::isRunning() const
{
    return !m_listener.isNull();
}

quint16 LocalHttpServerService::port() const
{
    // With a configured port of 0, the port the system picked is known from the listener alone.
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
    keepLargeBuffersInTheHeap();
    m_database.database(); // a file that cannot be opened fails the start, not the first request
    // Kept across a stop, so a later start resumes polling with the same object.
    if (!m_paymentSync)
        m_paymentSync
            = std::make_unique<WebhookPaymentSyncService>(m_papiSettings, m_webhookSite, m_transactions, m_payments);
    // Held in a local pointer until both the bind and the lock succeed. If either throws, the
    // listener is deleted and m_listener stays null, so isRunning() remains false and start() can
    // be tried again.
    auto *listener = new HttpListener(m_router, this);
    std::unique_ptr<QLockFile> fileLock;
    try {
        listener->listenOn(QHostAddress(QHostAddress::AnyIPv4), m_port);
        fileLock = lockServedFile(m_database.path());
    } catch (...) {
        delete listener;
        throw;
    }
    m_listener = listener;
    m_fileLock = std::move(fileLock);
    co_await m_paymentSync->startPolling();
    Q_EMIT runningChanged();
    co_return address();
}

QCoro::Task<> LocalHttpServerService::stop()
{
    if (m_paymentSync)
        m_paymentSync->stopPolling();
    if (m_listener) {
        HttpListener *listener = m_listener;
        // Cleared before the connections close, so whatever runs from here on, slots of
        // runningChanged included, sees a stopped server. A second stop() finds it null and emits
        // nothing.
        m_listener = nullptr;
        listener->closeAll();
        // Deletion waits for the event loop, so listener code still on the call stack can finish.
        listener->deleteLater();
        Q_EMIT runningChanged();
    }
    // Released after the connections are closed, so another process can take the file only once
    // this one has stopped answering on it.
    m_fileLock.reset();
    co_return;
}
