// The desktop window and `servora --serve` may run on one data file, each with its own payment queue.
// Two real processes (payment-decision-helper) decide on the same attempts at the same instants, round
// after round; whatever the interleaving, an attempt yields at most one order, the stock moves once,
// and each process's answer tells what really happened.
#include "payments/payment_service.h"
#include "support/await_task.h"
#include "support/payment_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

// Both the number of attempts made and the number of ids each process is told to decide on; with
// the period below, 300 rounds span 1.8 seconds.
constexpr int kRounds = 300;
constexpr int kPeriodMs = 6;
// Far above the 300 sodas that can be sold, so that no checkout fails for lack of stock.
constexpr double kInitialStock = 100000;

// These must match the service's wording to the letter: the tests tell the winner of a round from
// the loser by the message alone.
const QString kConfirmed = QStringLiteral("Paiement confirmé. La commande est transmise au service.");
const QString kAlreadyConfirmed = QStringLiteral("La commande a déjà été confirmée.");
const QString kRefused = QStringLiteral("Paiement refusé. La réservation de stock a été libérée.");
const QString kAlreadyRefused = QStringLiteral("Cette tentative a déjà été refusée par la caisse.");
const QString kCannotRefuse = QStringLiteral("La commande est déjà confirmée et ne peut plus être refusée.");

// The defaults matter: they are what a lookup gives for an attempt the process never answered, and
// the empty message or zero success then fails the test.
struct Answer {
    int success = 0; // 1, 0, or -1 when the decision raised
    qint64 orderId = 0;
    QString message;
};

// The answers of one process, by attempt id.
QHash<qint64, Answer> answersOf(const QByteArray &output)
{
    QHash<qint64, Answer> answers;
    for (const QString &line : QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts)) {
        // Empty fields are kept, so a line with an empty message still has its four parts: attempt
        // id, success, order id and message.
        const QStringList fields = line.split(u'\t');
        // Shorter lines are skipped. The message is whatever follows the third tab, joined again
        // in case it holds tabs itself.
        if (fields.size() >= 4)
            answers.insert(fields.at(0).toLongLong(),
                {fields.at(1).toInt(), fields.at(2).toLongLong(), fields.mid(3).join(u'\t')});
    }
    return answers;
}

struct Race {
    PaymentFixture fixture;
    // Built from the fixture's members, so it must stay declared after the fixture: members are
    // constructed in order of declaration and destroyed in reverse.
    PaymentService service {fixture.helper(), fixture.cashierSync, fixture.serviceSync};
    // The attempts are addressed as the range from firstId to firstId + kRounds - 1, which needs
    // the checkouts to receive consecutive ids.
    qint64 firstId = 0;

    // kRounds cash payments of one soda each, waiting at the cashier; `papi`: mobile-money ones still
    // waiting for their answer instead.
    explicit Race(bool papi)
    {
        fixture.connection().execute(
            QStringLiteral("UPDATE products SET stock_quantity = ? WHERE id = ?"), {kInitialStock, fixture.soda});
        for (int i = 0; i < kRounds; ++i) {
            const CheckoutResult result
                = TestAwait::value(service.checkout(PaymentCheckoutMode::manual, {{fixture.soda, 1}}, fixture.tableId));
            // Checkout returns a token, not an id, so the id is read back through the attempt.
            const qint64 id = service.paymentAttemptByToken(*result.attemptToken)->id;
            if (i == 0)
                firstId = id;
        }
        // There is no WHERE clause: every attempt in the table is switched, which is why this
        // comes after the loop.
        if (papi)
            fixture.connection().execute(
                QStringLiteral("UPDATE payment_attempts SET payment_provider = 'papi_mvola', status = 'processing', "
                               "notification_token = 'tok-race'"));
    }

    // Both processes at once; their answers.
    std::pair<QHash<qint64, Answer>, QHash<qint64, Answer>> run(const QString &modeA, const QString &modeB)
    {
        const QString helper
            = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("payment-decision-helper"));
        // The common start lies 1.5 seconds ahead, leaving both processes time to launch before
        // the first round is due.
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
        QProcess a;
        QProcess b;
        // Both are started before either is waited for; waiting inside this loop would run them
        // one after the other and there would be no race.
        for (auto [process, mode] : {std::pair {&a, modeA}, std::pair {&b, modeB}}) {
            // Errors of the helper go to the test's own error output and stay out of the answers
            // parsed from standard output.
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(helper,
                {fixture.db().filePath(), mode, QString::number(firstId), QString::number(kRounds),
                    QString::number(start), QString::number(kPeriodMs)});
        }
        for (QProcess *process : {&a, &b}) {
            // An exception, because QVERIFY returns without a value and cannot be used in a
            // function that returns one.
            if (!process->waitForFinished(120000) || process->exitCode() != 0)
                throw std::runtime_error("the helper process failed: " + process->errorString().toStdString());
        }
        return {answersOf(a.readAllStandardOutput()), answersOf(b.readAllStandardOutput())};
    }

    // Counts the whole table, so the comparisons with kRounds need a fixture that starts without
    // orders; the same goes for the history below.
    int orders() { return fixture.count(QStringLiteral("orders")); }
    int stockMovements() { return fixture.count(QStringLiteral("inventory_history")); }

    // At most one order per attempt, each order made from one attempt, the stock moved once per order.
    void checkOrdersAndStock(const char *race)
    {
        // A failing QCOMPARE here marks the test as failed but returns only from this function, so
        // the caller goes on. That is why the tests call it after their own checks.
        SqliteConnection &db = fixture.connection();
        QCOMPARE(db.query(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_attempt_id IS NULL"))
                     .front()
                     .value(0)
                     .toInt(),
            0);
        // The link must hold in both directions. An attempt can name only one order, so if one
        // attempt had produced two, 301 orders would give 300 joined rows.
        QCOMPARE(db.query(QStringLiteral("SELECT COUNT(*) FROM orders o JOIN payment_attempts a "
                                         "ON a.confirmed_order_id = o.id AND o.payment_attempt_id = a.id"))
                     .front()
                     .value(0)
                     .toInt(),
            orders());
        // Each order is for one soda, hence one movement and one unit less: 300 orders must leave
        // 99700.
        QCOMPARE(stockMovements(), orders());
        QCOMPARE(fixture.stock(fixture.soda), kInitialStock - orders());
        qInfo("%s: %d rounds, %d orders, %d stock movements, soda stock %g -> %g", race, kRounds, orders(),
            stockMovements(), kInitialStock, fixture.stock(fixture.soda));
    }
};

} // namespace

class TestTwoProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void confirmAgainstConfirm()
    {
        Race race(false);
        const auto [desk, phone] = race.run(QStringLiteral("confirm"), QStringLiteral("confirm"));
        // Each process has to answer for every attempt, including those it lost.
        QCOMPARE(desk.size(), kRounds);
        QCOMPARE(phone.size(), kRounds);
        int deskFirst = 0;
        for (qint64 id = race.firstId; id < race.firstId + kRounds; ++id) {
            const QVariantMap attempt = race.fixture.attempt(id);
            const qint64 orderId = attempt.value(QStringLiteral("confirmed_order_id")).toLongLong();
            QVERIFY(orderId > 0);
            // On a const QHash, operator[] inserts nothing and returns a default Answer for a
            // missing id; the reference keeps that temporary alive.
            const Answer &a = desk[id];
            const Answer &b = phone[id];
            // One made the order, the other says it was already made: both name that order.
            QVERIFY2((a.message == kConfirmed && b.message == kAlreadyConfirmed)
                    || (a.message == kAlreadyConfirmed && b.message == kConfirmed),
                qPrintable(a.message + QStringLiteral(" / ") + b.message));
            // Losing the race is no failure here: the order exists, so both answers report
            // success.
            QCOMPARE(a.success, 1);
            QCOMPARE(b.success, 1);
            QCOMPARE(a.orderId, orderId);
            QCOMPARE(b.orderId, orderId);
            deskFirst += a.message == kConfirmed ? 1 : 0;
        }
        QCOMPARE(race.orders(), kRounds);
        race.checkOrdersAndStock("confirm/confirm");
        // How the wins are split depends on timing, so it is only printed, not checked.
        qInfo("confirm/confirm: the desk's process made %d orders, the phone's %d", deskFirst, kRounds - deskFirst);
    }

    void confirmAgainstRefuse()
    {
        Race race(false);
        const auto [desk, phone] = race.run(QStringLiteral("confirm"), QStringLiteral("refuse"));
        int confirmed = 0;
        for (qint64 id = race.firstId; id < race.firstId + kRounds; ++id) {
            const QVariantMap attempt = race.fixture.attempt(id);
            const Answer &confirm = desk[id];
            const Answer &refuse = phone[id];
            const QString cashierStatus = attempt.value(QStringLiteral("cashier_status")).toString();
            // Either side may win a round, so the stored order decides which outcome is expected,
            // and the status, both answers and the reservation must all agree with it.
            if (!attempt.value(QStringLiteral("confirmed_order_id")).isNull()) {
                ++confirmed;
                QCOMPARE(cashierStatus, QStringLiteral("confirmed"));
                // The refusal that came too late must leave no trace on the confirmed attempt.
                QVERIFY(attempt.value(QStringLiteral("error_message")).isNull());
                QCOMPARE(confirm.message, kConfirmed);
                QCOMPARE(refuse.message, kCannotRefuse);
                QCOMPARE(refuse.success, 0);
                QCOMPARE(race.fixture.reservationStatuses(id), QStringList {QStringLiteral("consumed")});
            } else {
                QCOMPARE(cashierStatus, QStringLiteral("refused"));
                QCOMPARE(refuse.message, kRefused);
                QCOMPARE(refuse.success, 1);
                QCOMPARE(confirm.message, kAlreadyRefused);
                QCOMPARE(confirm.success, 0);
                QCOMPARE(race.fixture.reservationStatuses(id), QStringList {QStringLiteral("released")});
            }
        }
        // Only confirmed attempts make orders: if 180 were confirmed first, there would be 180
        // orders, 120 refusals and a stock of 99820.
        QCOMPARE(race.orders(), confirmed);
        race.checkOrdersAndStock("confirm/refuse");
        qInfo("confirm/refuse: %d confirmed first, %d refused first", confirmed, kRounds - confirmed);
    }

    void checkAgainstPoller()
    {
        Race race(true);
        // Both processes run the same mode on attempts still waiting for their mobile-money
        // answer. Messages are not compared; what counts is that both succeed and name the one
        // order.
        const auto [check, poller] = race.run(QStringLiteral("notify"), QStringLiteral("notify"));
        for (qint64 id = race.firstId; id < race.firstId + kRounds; ++id) {
            const qint64 orderId = race.fixture.attempt(id).value(QStringLiteral("confirmed_order_id")).toLongLong();
            QVERIFY(orderId > 0);
            QCOMPARE(check[id].success, 1);
            QCOMPARE(poller[id].success, 1);
            QCOMPARE(check[id].orderId, orderId);
            QCOMPARE(poller[id].orderId, orderId);
        }
        QCOMPARE(race.orders(), kRounds);
        race.checkOrdersAndStock("check/poller");
    }
};

QTEST_GUILESS_MAIN(TestTwoProcesses)
#include "tst_two_processes.moc"
