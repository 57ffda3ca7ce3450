// One process of the two-process races of tst_two_processes: opens the data file it is given (as the
// desktop window and `servora --serve` each open the same file) and takes one decision on each of a list
// of payment attempts, one round at a time, each round starting at a wall-clock instant shared with the
// other process so that both decide on the same attempt at the same moment.
//
// Usage: payment-decision-helper <file> <confirm|refuse|notify> <first id> <rounds> <start epoch ms> <period ms>
// Prints one line per round: attempt id, TAB, 1/0 (success) or -1 (raised), TAB, order id or 0, TAB, message.
#include "common/errors.h"
#include "database/database_helper.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/payment_service.h"
#include "services/service_dashboard_sync_service.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>
#include <QThread>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        QTextStream(stderr) << "usage: payment-decision-helper <file> <confirm|refuse|notify> <first id> <rounds> "
                               "<start epoch ms> <period ms>\n";
        return 2;
    }
    const QString mode = args.at(2);
    const qint64 firstId = args.at(3).toLongLong();
    const int rounds = args.at(4).toInt();
    const qint64 start = args.at(5).toLongLong();
    const qint64 period = args.at(6).toLongLong();

    DatabaseHelper database(args.at(1));
    database.database();
    CashierDashboardSyncService cashierSync;
    ServiceDashboardSyncService serviceSync;
    PaymentService payments(database, cashierSync, serviceSync);
    QTextStream out(stdout);
    for (int round = 0; round < rounds; ++round) {
        const qint64 attemptId = firstId + round;
        const qint64 due = start + round * period;
        while (QDateTime::currentMSecsSinceEpoch() < due)
            QThread::usleep(200);
        QString line;
        try {
            if (mode == QLatin1String("notify")) {
                // The step both "Vérifier maintenant" and the poller end in: the captured success handed to
                // the payment service.
                const PaymentAttemptDetails details = payments.paymentAttemptById(attemptId);
                nlohmann::ordered_json success = {{"paymentStatus", "SUCCESS"},
                    {"merchantPaymentReference", details.providerReference.value_or(QString()).toStdString()},
                    {"notificationToken", "tok-race"}, {"transactionId", "TX-race"}};
                TestAwait::done(payments.handlePapiNotification(success));
                const PaymentAttemptDetails after = payments.paymentAttemptById(attemptId);
                line = QStringLiteral("%1\t1\t%2\thandled").arg(attemptId).arg(after.confirmedOrderId.value_or(0));
            } else {
                const CheckoutResult result
                    = TestAwait::value(mode == QLatin1String("confirm") ? payments.cashierConfirmPayment(attemptId)
                                                                        : payments.cashierRefusePayment(attemptId));
                line = QStringLiteral("%1\t%2\t%3\t%4")
                           .arg(attemptId)
                           .arg(result.success ? 1 : 0)
                           .arg(result.orderId.value_or(0))
                           .arg(result.message);
            }
        } catch (const std::exception &error) {
            line = QStringLiteral("%1\t-1\t0\t%2").arg(attemptId).arg(describeError(error));
        }
        out << line << '\n';
    }
    out.flush();
    return 0;
}
