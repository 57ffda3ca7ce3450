// A write cut at any point must leave the database consistent. A child process (this executable,
// started again with SERVORA_POWER_CUT_DB set) runs a burst of cashier checkouts and confirmations on a
// file; the test kills it with SIGKILL in the middle, several times (at a random moment, or from inside
// at a random statement of an open transaction), then opens the file and checks its integrity and the
// invariants that tie payments, reservations, orders and stock together.
#include "database/database_helper.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/payment_service.h"
#include "services/service_dashboard_sync_service.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <QCoroTask>

#include <csignal>
#include <cstdio>

#include <sqlite3.h>
#include <unistd.h>

namespace {

const char *const kChildVariable = "SERVORA_POWER_CUT_DB";
// Set: the child kills itself at the first statement after this many that runs inside a transaction.
const char *const kStatementVariable = "SERVORA_POWER_CUT_AFTER";

qint64 g_statementsBeforeCut = -1;

int cutInsideATransaction(unsigned, void *context, void *, void *)
{
    auto *db = static_cast<sqlite3 *>(context);
    if (--g_statementsBeforeCut <= 0 && sqlite3_get_autocommit(db) == 0)
        ::kill(::getpid(), SIGKILL);
    return 0;
}
constexpr double kStartStock = 1'000'000;

// The child: checkouts at the cashier, each confirmed (one in five refused), without end.
QCoro::Task<> burst(PaymentService &payments)
{
    bool announced = false;
    for (qint64 n = 0;; ++n) {
        // No braced list inside the co_await: GCC 12 cannot place its array in the coroutine frame.
        PaymentService::Cart cart;
        cart.append({1, double(1 + n % 3)});
        cart.append({3, 2.0});
        const CheckoutResult checkout
            = co_await payments.checkout(PaymentCheckoutMode::manual, std::move(cart), 1 + n % 2);
        const std::optional<PaymentAttemptDetails> attempt
            = checkout.attemptToken ? payments.paymentAttemptByToken(*checkout.attemptToken) : std::nullopt;
        if (!attempt)
            continue;
        if (n % 5 == 4)
            co_await payments.cashierRefusePayment(attempt->id);
        else
            co_await payments.cashierConfirmPayment(attempt->id);
        if (!announced) {
            std::puts("ready");
            std::fflush(stdout);
            announced = true;
        }
    }
}

int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DatabaseHelper database(qEnvironmentVariable(kChildVariable));
    if (qEnvironmentVariableIsSet(kStatementVariable)) {
        g_statementsBeforeCut = qEnvironmentVariableIntValue(kStatementVariable);
        sqlite3 *handle = database.database().handle();
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, cutInsideATransaction, handle);
    }
    CashierDashboardSyncService cashierSync;
    ServiceDashboardSyncService serviceSync;
    PaymentService payments(database, cashierSync, serviceSync);
    QCoro::Task<> running = burst(payments);
    return app.exec();
}

qint64 number(SqliteConnection &connection, const char *sql)
{
    return firstIntValueFromQueryResult(connection.query(QString::fromLatin1(sql))).value_or(-1);
}

} // namespace

class TestPowerCut : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedInTheMiddleOfABurstLeavesAConsistentFile();
};

void TestPowerCut::killedInTheMiddleOfABurstLeavesAConsistentFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    {
        DatabaseHelper helper(path);
        helper.seedDemoData();
        helper.database().execute(QStringLiteral("UPDATE products SET stock_quantity = ?"), {kStartStock});
    }

    qint64 attemptsBefore = 0;
    for (int round = 1; round <= 8; ++round) {
        // Odd rounds: a kill from outside at a random moment. Even rounds: the child kills itself at a
        // random statement inside a transaction, between two writes of one step.
        const bool fromInside = round % 2 == 0;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), path);
        if (fromInside)
            environment.insert(QString::fromLatin1(kStatementVariable),
                QString::number(60 + QRandomGenerator::global()->bounded(400)));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        if (!fromInside) {
            QVERIFY2(child.waitForReadyRead(20000), "the child wrote nothing");
            // Somewhere in the middle of the burst.
            QTest::qSleep(20 + int(QRandomGenerator::global()->bounded(200)));
            child.kill(); // SIGKILL
        }
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Opening the file recovers from the interrupted transaction, as the next start would.
        SqliteConnection connection(path);
        QCOMPARE(connection.query(QStringLiteral("PRAGMA integrity_check")).front().value(0).toString(),
            QStringLiteral("ok"));
        const qint64 attempts = number(connection, "SELECT COUNT(*) FROM payment_attempts");
        QVERIFY2(
            attempts > attemptsBefore, qPrintable(QStringLiteral("round %1: %2 attempts").arg(round).arg(attempts)));
        attemptsBefore = attempts;

        // A checkout is whole or absent: every attempt is accepted, has its lines and holds its stock, and
        // every reservation belongs to an attempt.
        QCOMPARE(number(connection,
                     "SELECT COUNT(*) FROM payment_attempts a WHERE a.status != 'accepted' "
                     "OR a.reservation_group_token IS NULL "
                     "OR NOT EXISTS (SELECT 1 FROM payment_attempt_items p WHERE p.payment_attempt_id = a.id) "
                     "OR NOT EXISTS (SELECT 1 FROM stock_reservations r "
                     "WHERE r.reservation_token LIKE a.reservation_group_token || ':%')"),
            0);
        QCOMPARE(number(connection,
                     "SELECT COUNT(*) FROM stock_reservations r WHERE NOT EXISTS (SELECT 1 FROM payment_attempts a "
                     "WHERE r.reservation_token LIKE a.reservation_group_token || ':%')"),
            0);
        // A decision is whole or absent: consumed exactly with an order, released exactly when refused.
        QCOMPARE(number(connection,
                     "SELECT COUNT(*) FROM payment_attempts a JOIN stock_reservations r "
                     "ON r.reservation_token LIKE a.reservation_group_token || ':%' "
                     "WHERE (r.status = 'consumed') != (a.confirmed_order_id IS NOT NULL) "
                     "OR (r.status = 'released') != (a.cashier_status = 'refused')"),
            0);

        // Every order belongs to exactly one confirmed attempt and matches its payment lines.
        QCOMPARE(number(connection,
                     "SELECT COUNT(*) FROM orders o WHERE (SELECT COUNT(*) FROM payment_attempts a "
                     "WHERE a.confirmed_order_id = o.id) != 1"),
            0);
        QCOMPARE(number(connection,
                     "SELECT COUNT(*) FROM payment_attempts a JOIN orders o ON o.id = a.confirmed_order_id "
                     "WHERE o.total != a.amount "
                     "OR (SELECT COUNT(*) FROM order_items i WHERE i.order_id = o.id) "
                     "!= (SELECT COUNT(*) FROM payment_attempt_items p WHERE p.payment_attempt_id = a.id) "
                     "OR (SELECT SUM(i.total) FROM order_items i WHERE i.order_id = o.id) "
                     "!= (SELECT SUM(p.total) FROM payment_attempt_items p WHERE p.payment_attempt_id = a.id)"),
            0);
        // No accepted and confirmed payment without its order.
        QCOMPARE(number(connection,
                     "SELECT COUNT(*) FROM payment_attempts a WHERE a.status = 'accepted' "
                     "AND a.cashier_status = 'confirmed' AND NOT EXISTS "
                     "(SELECT 1 FROM orders o WHERE o.id = a.confirmed_order_id)"),
            0);
        // Stock is its start plus every movement of the history, and the history's own chain holds.
        const Rows stock = connection.query(
            QStringLiteral("SELECT p.id, p.stock_quantity, (SELECT COALESCE(SUM(h.adjustment), 0) FROM "
                           "inventory_history h WHERE h.product_id = p.id) FROM products p"));
        for (const Row &row : stock)
            QCOMPARE(row.value(1).toDouble(), kStartStock + row.value(2).toDouble());
        QCOMPARE(number(connection,
                     "SELECT COUNT(*) FROM inventory_history WHERE new_quantity != previous_quantity + adjustment"),
            0);
        // Sold quantities and stock movements agree.
        QCOMPARE(number(connection,
                     "SELECT COUNT(*) FROM products p WHERE (SELECT COALESCE(SUM(i.quantity), 0) FROM order_items i "
                     "WHERE i.product_id = p.id) != -(SELECT COALESCE(SUM(h.adjustment), 0) FROM inventory_history h "
                     "WHERE h.product_id = p.id)"),
            0);
    }
    SqliteConnection connection(path);
    QVERIFY(number(connection, "SELECT COUNT(*) FROM orders") > 0);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestPowerCut test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_power_cut.moc"
