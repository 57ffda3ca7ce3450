// The cashier's evening: 1 000 checkouts paid at the cashier, then the cashier confirms each one, all
// through PaymentService (serial queue, reservations, order creation) on one database file. Run it once
// with the file on disk and once on tmpfs to tell the disk's share from the rest.
#include "common/clock.h"
#include "database/database_helper.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/payment_service.h"
#include "services/service_dashboard_sync_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <QCoroTask>

namespace {

constexpr int kAttempts = 1000;
constexpr int kProducts = 30;
constexpr int kTables = 12;

void seed(DatabaseHelper &helper)
{
    SqliteConnection &db = helper.database();
    Transaction transaction(db);
    const qint64 category = transaction.insert(QStringLiteral("INSERT INTO categories (name) VALUES ('Carte')"));
    for (int i = 1; i <= kTables; ++i)
        transaction.insert(QStringLiteral("INSERT INTO tables (name, reference, qr_token) VALUES (?, ?, ?)"),
            {QStringLiteral("Table %1").arg(i), QStringLiteral("T%1").arg(i), QStringLiteral("qr-%1").arg(i)});
    for (int i = 1; i <= kProducts; ++i)
        transaction.insert(QStringLiteral("INSERT INTO products (category_id, name, reference, unit_price, "
                                          "stock_quantity) VALUES (?, ?, ?, ?, 100000)"),
            {category, QStringLiteral("Produit %1").arg(i), QStringLiteral("P%1").arg(i), 1500.0 + 500 * i});
    transaction.commit();
}

// Three lines per cart, spread over the catalogue and the tables.
PaymentService::Cart cartFor(int n)
{
    return {{1 + n % kProducts, 1}, {1 + (n * 7 + 3) % kProducts, 2}, {1 + (n * 13 + 5) % kProducts, 0.5}};
}

QCoro::Task<QList<qint64>> runCheckouts(PaymentService &service)
{
    QList<qint64> ids;
    for (int n = 0; n < kAttempts; ++n) {
        // Four checkouts a second: every reservation is still held when the cashier confirms.
        Clock::advance(250);
        const CheckoutResult result
            = co_await service.checkout(PaymentCheckoutMode::manual, cartFor(n), 1 + n % kTables);
        if (!result.success)
            throw std::runtime_error(result.message.toStdString());
        ids.append(service.paymentAttemptByToken(*result.attemptToken)->id);
    }
    co_return ids;
}

QCoro::Task<int> runConfirmations(PaymentService &service, QList<qint64> ids)
{
    int orders = 0;
    for (qint64 id : ids) {
        // One a second: order numbers carry the second and four random digits.
        Clock::advance(1000);
        const CheckoutResult result = co_await service.cashierConfirmPayment(id);
        if (!result.orderId)
            throw std::runtime_error(result.message.toStdString());
        ++orders;
    }
    co_return orders;
}

template <typename T> T wait(QCoro::Task<T> task, std::exception_ptr &error)
{
    T value {};
    QCoro::waitFor([](QCoro::Task<T> inner, T &out, std::exception_ptr &failure) -> QCoro::Task<void> {
        try {
            out = co_await inner;
        } catch (...) {
            failure = std::current_exception();
        }
    }(std::move(task), value, error));
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Arguments: [folder] [--rollback-journal]. The application runs the file with a write-ahead log and
    // synchronous=FULL; --rollback-journal switches it back to SQLite's default journal, to show what the
    // journal mode is worth.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool rollbackJournal = arguments.removeAll(QStringLiteral("--rollback-journal")) > 0;
    const QString base = arguments.isEmpty() ? QDir::tempPath() : arguments.first();
    QTemporaryDir dir(QDir(base).filePath(QStringLiteral("bench-payments-XXXXXX")));
    if (!dir.isValid()) {
        out << "cannot create a folder in " << base << "\n";
        return 1;
    }
    DatabaseHelper helper(dir.filePath(QStringLiteral("servora.db")));
    if (rollbackJournal)
        helper.database().executeScript(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"));
    const QString journal = helper.database().query(QStringLiteral("PRAGMA journal_mode")).front().value(0).toString();
    const QString synchronous
        = helper.database().query(QStringLiteral("PRAGMA synchronous")).front().value(0).toString();
    seed(helper);
    ScopedFixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::LocalTime));
    CashierDashboardSyncService cashierSync;
    ServiceDashboardSyncService serviceSync;
    PaymentService service(helper, cashierSync, serviceSync);

    std::exception_ptr error;
    QElapsedTimer timer;
    timer.start();
    const QList<qint64> ids = wait(runCheckouts(service), error);
    const double checkoutSeconds = timer.nsecsElapsed() / 1e9;
    if (error)
        std::rethrow_exception(error);
    timer.restart();
    const int orders = wait(runConfirmations(service, ids), error);
    const double confirmSeconds = timer.nsecsElapsed() / 1e9;
    if (error)
        std::rethrow_exception(error);

    out << "database: " << helper.path() << " (journal_mode=" << journal << ", synchronous=" << synchronous << ")\n";
    out << QStringLiteral("%1 manual checkouts: %2 s, %3 checkouts/s\n")
               .arg(kAttempts)
               .arg(checkoutSeconds, 0, 'f', 2)
               .arg(kAttempts / checkoutSeconds, 0, 'f', 0);
    out << QStringLiteral("%1 cashier confirmations: %2 s, %3 confirmations/s\n")
               .arg(orders)
               .arg(confirmSeconds, 0, 'f', 2)
               .arg(orders / confirmSeconds, 0, 'f', 0);
    return 0;
}
