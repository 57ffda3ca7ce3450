/*
 * Runs the local web server and holds the helpers its request handlers share. The constructor
 * fills the route table without opening a socket; start() then binds a listener to that table,
 * reserves the database file through a lock file beside it and starts the payment polling, which
 * stop() and the destructor end again. The listener pointer doubles as the running flag, so it is
 * set only once both the port and the file are held. Form helpers turn posted fields into a basket
 * and a payment method, falling back to cash when mobile money is not usable.
 */
#include "services/local_http_server_service.h"

#include "services/cashier_dashboard_sync_service.h"
#include "services/http_listener.h"
#include "services/service_dashboard_sync_service.h"
#include "services/webhook_payment_sync_service.h"

#include <QHash>
#include <QHostAddress>
#include <QLockFile>

#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Reads several statements under one shared lock instead of taking and releasing it for each (each
// costs a few system calls). Only outside a transaction; never held across an await.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SqliteConnection &connection)
        : m_connection(connection)
        , m_open(!connection.inTransaction())
    {
        // SQLite refuses a BEGIN inside an open transaction, so m_open records whether this object
        // began one and therefore has to end it.
        if (m_open)
            m_connection.execute(QStringLiteral("BEGIN DEFERRED"));
    }
    ~ReadSnapshot()
    {
        if (m_open) {
            // A destructor may run while another exception unwinds the stack; letting a failed
            // COMMIT escape here would terminate the process.
            try {
                m_connection.execute(QStringLiteral("COMMIT"));
            } catch (...) {
            }
        }
    }
    // A copy would send a second COMMIT for the same transaction.
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    SqliteConnection &m_connection;
    bool m_open;
};

// Pages of a few megabytes are built and freed for every request: keep that memory in the heap
// instead of mapping and unmapping it each time.
void keepLargeBuffersInTheHeap()
{
#ifdef __GLIBC__
    // The static initialiser runs once per process, however often the server is started.
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // the largest value glibc accepts
        // Without a higher trim threshold, the freed top of the heap would go back to the system
        // after a large page and be requested again for the next.
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
        return true;
    }();
    Q_UNUSED(done);
#endif
}

// Every menu request reads the products with their images (tens of kilobytes each): with the default
// page cache of 2 MB a catalogue of a few megabytes would be read back from the file, page by page, for
// every request. A larger cache and a memory map keep it in memory.
void keepTheMenuInMemory(SqliteConnection &connection)
{
    // A negative size counts KiB rather than pages: 65536 KiB is 64 MB. Both settings belong to
    // this connection and are not stored in the file.
    connection.execute(QStringLiteral("PRAGMA cache_size = -65536"));
    connection.query(QStringLiteral("PRAGMA mmap_size = 268435456"));
}

// Marks the database file as served by this process for as long as the lock lives. Another process that
// serves it already is named in plain words.
std::unique_ptr<QLockFile> lockServedFile(const QString &databasePath)
{
    auto lock = std::make_unique<QLockFile>(databasePath + QStringLiteral(".server.lock"));
    lock->setStaleLockTime(0); // only a live process keeps it: a crashed one's lock is taken over
    // A zero timeout tries once, so a start against a served file fails at once instead of
    // blocking.
    if (lock->tryLock(0))
        return lock;
    qint64 pid = 0;
    QString hostName;
    QString application;
    if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &hostName, &application))
        throw std::runtime_error(QStringLiteral("Un autre Servora (processus %1) sert déjà ce fichier de données. "
                                                "Arrêtez son serveur avant d’en démarrer un ici.")
                                     .arg(pid)
                                     .toStdString());
    // Reached when the lock is held but its owner's details could not be read, so no process
    // number can be given.
    if (lock->error() == QLockFile::LockFailedError)
        throw std::runtime_error("Un autre Servora sert déjà ce fichier de données. Arrêtez son serveur avant d’en "
                                 "démarrer un ici.");
    // The remaining errors are not about another owner, for example a folder where the lock file
    // may not be created.
    throw std::runtime_error(QStringLiteral("Impossible de réserver le fichier de données %1 pour le serveur.")
                                 .arg(databasePath)
                                 .toStdString());
}

} // namespace

LocalHttpServerService::LocalHttpServerService(DatabaseHelper &database, std::optional<quint16> port, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_orders(database)
    , m_payments(database, CashierDashboardSyncService::instance())
    , m_frontOffice(database)
    , m_serviceTokens(database)
    , m_cashierTokens(database)
    , m_serviceSync(ServiceDashboardSyncService::instance())
    , m_cashierSync(CashierDashboardSyncService::instance())
    , m_papiSettings(database)
    , m_transactions(database)
    , m_port(port.value_or(configuredPort()))
{
    // Routes are registered once here, so a stop and a new start reuse the same table.
    buildRouter();
}

LocalHttpServerService::~LocalHttpServerService()
{
    if (m_paymentSync)
        m_paymentSync->stopPolling();
    // The listener was built from m_router and this object, so it is deleted at once, before the
    // members go, and not through the event loop as in stop().
    if (m_listener) {
        m_listener->closeAll();
        delete m_listener;
    }
}

LocalHttpServerService &LocalHttpServerService::shared()
{
    // Built on the first call and never deleted, so the destructor does not run at process exit;
    // an orderly shutdown has to go through stop().
    static auto *service = new LocalHttpServerService();
    return *service;
}

quint16 LocalHttpServerService::configuredPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("SERVORA_HTTP_PORT", &ok);
    // An unset, non-numeric or out-of-range value falls back to the default: "70000" gives 8080,
    // while "0" is kept and lets the system choose.
    return ok && port >= 0 && port <= 65535 ? quint16(port) : kDefaultPort;
}

bool LocalHttpServerService::isRunning() const
{
    return !m_listener.isNull();
}

quint16 LocalHttpServerService::port() const
{
    // With a configured port of 0 only the listener knows which port was really bound.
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
    keepTheMenuInMemory(m_database.database());
    // The polling service outlives stop(), so a later start() resumes with the same object.
    if (!m_paymentSync)
        m_paymentSync
            = std::make_unique<WebhookPaymentSyncService>(m_papiSettings, m_webhookSite, m_transactions, m_payments);
    // Kept in a local pointer until nothing can fail any more: if binding or locking throws, the
    // listener is deleted and isRunning() stays false.
    auto *listener = new HttpListener(m_router, this);
    std::unique_ptr<QLockFile> fileLock;
    try {
        listener->listenOn(QHostAddress(QHostAddress::AnyIPv4), m_port);
        fileLock = lockServedFile(m_database.path());
    } catch (...) {
        delete listener;
        throw;
    }
    // Set before the await below, so a second start() made during the first synchronisation
    // returns the address instead of binding the port twice.
    m_listener = listener;
    m_fileLock = std::move(fileLock);
    co_await m_paymentSync->startPolling();
    // Emitted after the first synchronisation, hence later than the moment isRunning() turns true.
    Q_EMIT runningChanged();
    co_return address();
}

QCoro::Task<> LocalHttpServerService::stop()
{
    if (m_paymentSync)
        m_paymentSync->stopPolling();
    if (m_listener) {
        HttpListener *listener = m_listener;
        // Cleared before the connections close, so code that runs during closeAll() already sees a
        // stopped server. deleteLater() keeps the listener alive until control is back in the
        // event loop, in case stop() was called from one of its own requests.
        m_listener = nullptr;
        listener->closeAll();
        listener->deleteLater();
        Q_EMIT runningChanged();
    }
    // Released after the sockets are closed, so another process cannot take over the file while
    // this one still answers requests.
    m_fileLock.reset();
    co_return;
}

PaymentCheckoutMode LocalHttpServerService::checkoutModeFromPaymentMethod(
    const QString &method, const PapiSettings &settings)
{
    // The comparison is exact and upper case; paymentMethodFromForm() normalises the posted text
    // before it asks.
    const bool papiMethod = method == QLatin1String("MVOLA") || method == QLatin1String("ORANGE_MONEY")
        || method == QLatin1String("AIRTEL_MONEY");
    return papiMethod && isPapiUsable(settings) ? PaymentCheckoutMode::papiSandbox : PaymentCheckoutMode::manual;
}

QString LocalHttpServerService::paymentMethodFromForm(const std::optional<QString> &value, const PapiSettings &settings)
{
    if (value) {
        // With usable settings " mvola " becomes "MVOLA" and is returned; an unknown method, a
        // missing field or disabled mobile money ends as "CASH".
        const QString method = value->trimmed().toUpper();
        if (checkoutModeFromPaymentMethod(method, settings) == PaymentCheckoutMode::papiSandbox)
            return method;
    }
    return QStringLiteral("CASH");
}

FrontOfficeTableContext LocalHttpServerService::tableContextFromAttempt(const PaymentAttemptDetails &details)
{
    return {details.tableId, details.tableName, details.tableReference, details.tableToken};
}

bool LocalHttpServerService::isPapiUsable(const PapiSettings &settings)
{
    return settings.mobileMoneyEnabled && settings.isConfigured();
}

FrontOfficeService::Quantities LocalHttpServerService::parseBasket(const HttpFields &form)
{
    FrontOfficeService::Quantities basket;
    // Maps a product id to its place in the basket, so a repeated field replaces the quantity and
    // keeps the first position: "qty_12=2" then "qty_12=3" gives one entry, 12 with 3.
    QHash<qint64, qsizetype> positions;
    for (const auto &[name, value] : form.entries()) {
        if (!name.startsWith(QLatin1String("qty_")))
            continue;
        bool idOk = false;
        const qint64 productId = QStringView(name).sliced(4).toLongLong(&idOk);
        bool quantityOk = false;
        const double quantity = value.trimmed().toDouble(&quantityOk);
        if (!idOk || !quantityOk || !std::isfinite(quantity) || quantity <= 0)
            continue;
        const auto existing = positions.constFind(productId);
        if (existing != positions.constEnd()) {
            basket[*existing].second = quantity;
        } else {
            positions.insert(productId, basket.size());
            basket.append({productId, quantity});
        }
    }
    return basket;
}

std::pair<FrontOfficeMenu, PapiSettings> LocalHttpServerService::loadMenuAndSettings(const QString &tableToken)
{
    // Lives until the returned pair is built, so the menu and the settings are read from the same
    // state of the database.
    ReadSnapshot snapshot(m_database.database());
    FrontOfficeMenu menu = m_frontOffice.loadMenuForTableToken(tableToken);
    return {std::move(menu), m_papiSettings.load()};
}

FrontOfficeService::Quantities LocalHttpServerService::readBasket(const HttpRequest &request, HttpFields &form)
{
    // The fields are handed back through `form`, so the caller can read its other inputs without
    // parsing the body again.
    form = request.formFields();
    return m_frontOffice.sanitizeQuantities(parseBasket(form));
}

template <typename Member>
void LocalHttpServerService::route(
    HttpRequest::Method method, const QString &pattern, Member member, HttpRouter::Effect effect)
{
    // The lambda only passes on the task the handler returns. It captures this object, which must
    // outlive the router's use of it, and the handler takes the request by reference, so the
    // request must stay alive until the task has finished.
    m_router.add(
        method, pattern, [this, member](const HttpRequest &request) { return (this->*member)(request); }, effect);
}

void LocalHttpServerService::buildRouter()
{
    using M = HttpRequest::Method;
    using S = LocalHttpServerService;
    // Passed for the three GET routes that alter data: the two payment return pages and the GET
    // form of the serve action.
    constexpr HttpRouter::Effect changesState = HttpRouter::Effect::changesState;
    m_router.clear();
    route(M::Get, QStringLiteral("/health"), &S::health);
    route(M::Get, QStringLiteral("/order"), &S::order);
    route(M::Post, QStringLiteral("/order/checkout"), &S::checkout);
    route(M::Post, QStringLiteral("/order/manual-confirm"), &S::manualConfirm);
    route(M::Get, QStringLiteral("/order/payment/success"), &S::paymentSuccess, changesState);
    route(M::Get, QStringLiteral("/order/payment/failure"), &S::paymentFailure, changesState);
    route(M::Post, QStringLiteral("/order/payment/reference"), &S::paymentReference);
    route(M::Get, QStringLiteral("/order/payment/status"), &S::paymentStatus);
    route(M::Post, QStringLiteral("/order/payment/papi/notify"), &S::papiNotify);
    route(M::Get, QStringLiteral("/cashier"), &S::cashierPage);
    // The pattern admits digits only, so a path with any other id does not match; it does not
    // limit how many digits there are.
    route(M::Post, QStringLiteral("/cashier/attempts/<attemptId|[0-9]+>/confirm"), &S::cashierConfirm);
    route(M::Post, QStringLiteral("/cashier/attempts/<attemptId|[0-9]+>/refuse"), &S::cashierRefuse);
    route(M::Get, QStringLiteral("/cashier/refresh"), &S::cashierRefresh);
    route(M::Get, QStringLiteral("/cashier/updates"), &S::cashierUpdates);
    route(M::Get, QStringLiteral("/service"), &S::servicePage);
    route(M::Post, QStringLiteral("/service/orders/<orderId|[0-9]+>/serve"), &S::serviceServe);
    route(M::Get, QStringLiteral("/service/orders/<orderId|[0-9]+>/serve"), &S::serviceServe, changesState);
    route(M::Get, QStringLiteral("/service/refresh"), &S::serviceRefresh);
    route(M::Get, QStringLiteral("/service/updates"), &S::serviceUpdates);
}
