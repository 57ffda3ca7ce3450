/*
 * Finds mobile payments that have stayed in processing longer than a configurable delay, and
 * checks a single one on demand. The list and the count share one SQL condition and one cut-off
 * computed from the stored delay. The check reads the attempt, lets the sync service fetch and
 * handle its notification, then reads the attempt again. Its answer rests mainly on that second
 * reading, because handling a notification reports only failures.
 */
#include "payments/silent_payment_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "database/app_settings.h"

namespace {

// Attempts of a table that still exists, as the cashier's list reads them.
const QString kSilentCondition = QStringLiteral(
    "FROM payment_attempts pa INNER JOIN tables t ON t.id = pa.table_id "
    "WHERE pa.payment_provider LIKE 'papi\\_%' ESCAPE '\\' AND pa.status = 'processing' "
    "AND pa.confirmed_order_id IS NULL AND COALESCE(pa.cashier_status, 'pending') = 'pending' AND pa.created_at <= ?");
// Newest first, like the cashier's list.
const QString kSilentIdsSql = QStringLiteral("SELECT pa.id AS id ") + kSilentCondition
    + QStringLiteral(" ORDER BY pa.created_at DESC, pa.id DESC");
// Built from the same condition as the list, so a change to the rule reaches both. These constants
// are initialised in the order they are written, so kSilentCondition has to stay above them.
const QString kSilentCountSql = QStringLiteral("SELECT COUNT(*) ") + kSilentCondition;

QString cutOffFor(int minutes)
{
    // With a delay of 5 at 12:00 the cut-off is 11:55, and an attempt created exactly then already
    // counts as silent. The widening to qint64 comes before the multiplication.
    return timestampText(Clock::now().addSecs(-60 * qint64(minutes)));
}

} // namespace

// m_sync keeps references to the settings, capture and transaction members, so they must stay
// declared before it: they are then built first and destroyed last.
SilentPaymentService::SilentPaymentService(PaymentService &payments, DatabaseHelper &database)
    : m_database(database)
    , m_payments(payments)
    , m_settings(database)
    , m_transactions(database)
    , m_sync(m_settings, m_webhookSite, m_transactions, payments)
{
}

int SilentPaymentService::alertMinutes(DatabaseHelper &database)
{
    const std::optional<QString> stored
        = AppSettings::read(database.database(), QLatin1String(AppSettings::kSilentPaymentAlertMinutes));
    bool ok = false;
    const int minutes = stored ? stored->trimmed().toInt(&ok) : 0;
    // A missing or non-numeric value leaves ok false. So " 30 " gives 30, while "abc", "0" and
    // "241" all give the default of 5.
    return ok && minutes >= 1 && minutes <= kMaxAlertMinutes ? minutes : kDefaultAlertMinutes;
}

void SilentPaymentService::saveAlertMinutes(DatabaseHelper &database, int minutes)
{
    if (minutes < 1 || minutes > kMaxAlertMinutes)
        throw ArgumentError(QStringLiteral("minutes"),
            QStringLiteral("Le délai doit être compris entre 1 et %1 minutes.").arg(kMaxAlertMinutes),
            QString::number(minutes));
    AppSettings::write(
        database.database(), QLatin1String(AppSettings::kSilentPaymentAlertMinutes), QString::number(minutes));
}

QList<SilentPayment> SilentPaymentService::silentPayments()
{
    // Read once, so all the ages in the list are measured from the same instant.
    const QDateTime now = Clock::now();
    QList<SilentPayment> payments;
    for (const Row &row : m_database.database().query(kSilentIdsSql, {cutOffFor(alertMinutes())})) {
        SilentPayment payment;
        try {
            payment.attempt = m_payments.paymentAttemptById(row.value("id").toLongLong());
        } catch (const StateError &) {
            continue; // its table is gone: the cashier's list leaves it out too
        }
        // Integer division drops the unfinished minute: 359 seconds show as 5 minutes.
        payment.silentMinutes = int(payment.attempt.createdAt.secsTo(now) / 60);
        payments.append(std::move(payment));
    }
    return payments;
}

int SilentPaymentService::silentPaymentCount(DatabaseHelper &database)
{
    return int(
        firstIntValueFromQueryResult(database.database().query(kSilentCountSql, {cutOffFor(alertMinutes(database))}))
            .value_or(0));
}

QCoro::Task<SilentPaymentCheck> SilentPaymentService::checkNow(qint64 attemptId)
{
    const PaymentAttemptDetails before = m_payments.paymentAttemptById(attemptId);
    if (!before.isPapiPayment())
        throw StateError(QStringLiteral("Ce paiement n’est pas un paiement mobile Papi."));
    const QString reference = before.providerReference.value_or(QString()).trimmed();

    SilentPaymentCheck check;
    std::optional<QString> failure;
    // A settled attempt, or one without a reference to search by, skips the capture service and is
    // answered from its stored state alone.
    if (!before.confirmedOrderId && before.status == QLatin1String("processing") && !reference.isEmpty()) {
        try {
            // A returned text means a notification was found but its handling failed. Nullopt
            // means that it was handled, that none was found, or that it was no longer pending.
            failure = co_await m_sync.syncPayment(reference);
        } catch (const std::exception &) {
            // Slow, down or refusing: what matters at the desk is that nothing was learnt.
            check.outcome = SilentPaymentCheck::Outcome::Failed;
            check.message = QStringLiteral("Vérification impossible : le service des notifications Papi (Captahook) "
                                           "n’a pas répondu. Le paiement reste signalé ; réessayez dans un moment.");
            co_return check;
        }
    }

    // Read again because the attempt may have changed during the await, through this sync or
    // through another task.
    const PaymentAttemptDetails after = m_payments.paymentAttemptById(attemptId);
    // The order of the tests sets the precedence: a confirmed order wins over a refusal, and a
    // refusal wins over a handling failure. If handling failed but the attempt now reads refused,
    // the answer is Refused.
    if (after.confirmedOrderId) {
        check.outcome = SilentPaymentCheck::Outcome::Confirmed;
        check.message = QStringLiteral("Paiement confirmé via Papi. La commande est transmise au service.");
    } else if (after.status == QLatin1String("refused") || after.cashierStatus == QLatin1String("refused")) {
        check.outcome = SilentPaymentCheck::Outcome::Refused;
        check.message = QStringLiteral("Paiement refusé : ")
            + after.errorMessage.value_or(QStringLiteral("Le paiement a été refusé par Papi."));
    } else if (failure) {
        check.outcome = SilentPaymentCheck::Outcome::Failed;
        check.message = QStringLiteral("Vérification impossible : ") + *failure;
    } else {
        check.outcome = SilentPaymentCheck::Outcome::StillWaiting;
        check.message = QStringLiteral("Toujours aucune réponse de Papi pour ce paiement.");
    }
    co_return check;
}
