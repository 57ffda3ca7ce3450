/*
 * Computes the takings of a day from its paid orders and saves them, with the counted cash, as
 * that day's single closing. The screen's figures come from totalsForDay, and closeDay computes
 * them again inside its transaction through the same totalsIn, so both follow one set of rules.
 * When the two differ, closeDay throws the fresh totals instead of saving. The reading methods
 * share one column list, so a closing has the same fields whichever query found it.
 */
#include "reports/day_closing_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/formats.h"
#include "common/timestamps.h"
#include "database/transaction.h"

#include <QSet>

#include <cmath>

namespace {

// Each paid order of the day with the attempt that became it, when one did (an order is made from at
// most one attempt; the join is read once per order all the same).
const QString kPaidOrdersSql = QStringLiteral(
    "SELECT o.id, o.total, pa.payment_provider, COALESCE(TRIM(pa.customer_payment_reference), '') AS "
    "customer_reference "
    "FROM orders o LEFT JOIN payment_attempts pa ON pa.confirmed_order_id = o.id "
    "WHERE o.payment_status = 'accepted' AND o.order_date >= ? AND o.order_date < ? ORDER BY o.id, pa.id");

// Each closing with the paid orders of its day it does not hold: those made after it (payments that still
// waited at the cashier). Orders are never deleted, so they are the day's paid orders beyond its count.
const QString kClosingColumns = QStringLiteral(
    "id, closing_day, paid_order_count, total_revenue, cash_total, declared_mobile_total, mvola_total, "
    "orange_money_total, airtel_money_total, other_total, refund_due_total, counted_cash, cash_difference, note, "
    "closed_at, MAX(0, (SELECT COUNT(*) FROM orders o WHERE o.payment_status = 'accepted' "
    "AND o.order_date >= day_closings.closing_day || 'T00:00:00.000' "
    "AND o.order_date < strftime('%Y-%m-%d', day_closings.closing_day, '+1 day') || 'T00:00:00.000') "
    "- paid_order_count) AS orders_after_closing");
// The money a day's cashier decided to give back.
const QString kRefundDueSql
    = QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM payment_attempts WHERE cashier_status = 'to_refund' "
                     "AND confirmed_order_id IS NULL AND cashier_action_at >= ? AND cashier_action_at < ?");
// Payments waiting for the cashier: declared ones to confirm, and successes after a refusal to decide.
const QString kWaitingAtCashierSql = QStringLiteral(
    "SELECT COUNT(*) FROM payment_attempts WHERE confirmed_order_id IS NULL AND ((status = 'accepted' "
    "AND COALESCE(NULLIF(cashier_status, ''), 'pending') = 'pending') OR cashier_status = 'paid_after_refusal')");
// The three reads below take the same column list, since DayClosing::fromRow builds a closing from
// the rows of each.
const QString kClosingForDaySql
    = QStringLiteral("SELECT %1 FROM day_closings WHERE closing_day = ? LIMIT 1").arg(kClosingColumns);
// Days are compared as text, which works because year, month and day have fixed widths and stand
// in that order. Both ends are included.
const QString kClosingsBetweenSql
    = QStringLiteral("SELECT %1 FROM day_closings WHERE closing_day >= ? AND closing_day <= ? ORDER BY closing_day ASC")
          .arg(kClosingColumns);
const QString kLatestClosingsSql
    = QStringLiteral("SELECT %1 FROM day_closings ORDER BY closing_day DESC LIMIT ?").arg(kClosingColumns);
const QString kExistingSql = QStringLiteral("SELECT id, created_at FROM day_closings WHERE closing_day = ? LIMIT 1");
// The sixteen values are the day, the thirteen of `figures` in closeDay, then the creation and
// update times. A column added here goes into `figures` and kReplaceSql at the same place.
const QString kInsertSql = QStringLiteral(
    "INSERT INTO day_closings (closing_day, paid_order_count, total_revenue, cash_total, declared_mobile_total, "
    "mvola_total, orange_money_total, airtel_money_total, other_total, refund_due_total, counted_cash, "
    "cash_difference, note, closed_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?)");
// Takes the same thirteen figures in the same order, then the update time and the row id.
// created_at is not set, so a replaced closing keeps the time it was first made.
const QString kReplaceSql = QStringLiteral(
    "UPDATE day_closings SET paid_order_count = ?, total_revenue = ?, cash_total = ?, declared_mobile_total = ?, "
    "mvola_total = ?, orange_money_total = ?, airtel_money_total = ?, other_total = ?, refund_due_total = ?, "
    "counted_cash = ?, "
    "cash_difference = ?, note = ?, closed_at = ?, updated_at = ? WHERE id = ?");

// The text form under which closing_day is stored and searched; the SQL above also appends the
// midnight time to it to compare with order dates.
QString dayKey(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

QList<DayClosing> closingsOf(const Rows &rows)
{
    QList<DayClosing> closings;
    closings.reserve(qsizetype(rows.size()));
    for (const Row &row : rows)
        closings.append(DayClosing::fromRow(row));
    return closings;
}

} // namespace

// Carries the fresh totals, so that the caller can show them and pass them back as `shown` on the
// next try.
DayChangedError::DayChangedError(DayClosingTotals current)
    : StateError(QStringLiteral("Les chiffres du jour ont changé depuis l’ouverture de la clôture : vérifiez les "
                                "nouveaux montants avant d’enregistrer."))
    , m_current(std::move(current))
{
}

DayClosingService::DayClosingService(DatabaseHelper &database)
    : m_database(database)
{
}

DayClosingTotals DayClosingService::totalsForDay(const QDate &day)
{
    return totalsIn(m_database.database(), day);
}

// Static and given its executor, so that closeDay can read through its own transaction and
// totalsForDay through the plain connection.
DayClosingTotals DayClosingService::totalsIn(SqlExecutor &db, const QDate &day)
{
    const DayWindow window = dayWindow(day);
    DayClosingTotals totals;
    totals.day = day;
    // An order joined to several attempts comes back on several rows. The rows are sorted by
    // order, then attempt id, so the attempt with the lowest id decides the way of payment and the
    // total is added once.
    QSet<qint64> counted;
    for (const Row &row : db.query(kPaidOrdersSql, {window.startText(), window.endText()})) {
        const qint64 orderId = row.value("id").toLongLong();
        if (counted.contains(orderId))
            continue;
        counted.insert(orderId);
        const double total = row.value("total").toDouble();
        ++totals.paidOrderCount;
        totals.totalRevenue += total;

        // Each order goes into exactly one of the six ways of payment, so together they make up
        // totalRevenue: 10000 in cash and 5000 by papi_mvola give cashTotal 10000, mvolaTotal 5000
        // and totalRevenue 15000.
        const QVariant provider = row.value("payment_provider");
        const QString way = provider.toString();
        // Null is tested first because it reads as an empty text, which would otherwise run down
        // to the last branch and count as cash. The exact papi_ names must likewise come before
        // the general prefix test.
        if (provider.isNull())
            totals.otherTotal += total; // no attempt became this order
        else if (way == QLatin1String("papi_mvola"))
            totals.mvolaTotal += total;
        else if (way == QLatin1String("papi_orange_money"))
            totals.orangeMoneyTotal += total;
        else if (way == QLatin1String("papi_airtel_money"))
            totals.airtelMoneyTotal += total;
        else if (way.startsWith(QLatin1String("papi_")))
            totals.otherTotal += total;
        else if (!row.value("customer_reference").toString().isEmpty())
            totals.declaredMobileTotal += total; // paid at the cashier with a mobile-money reference
        else
            totals.cashTotal += total;
    }
    // Refunds belong to the day the cashier decided them, whatever the day of the attempt, and are
    // kept apart: they are not taken off totalRevenue.
    const Rows refund = db.query(kRefundDueSql, {window.startText(), window.endText()});
    totals.refundDueTotal = refund.empty() ? 0.0 : refund.front().value(0).toDouble();
    return totals;
}

std::optional<DayClosing> DayClosingService::closingForDay(const QDate &day)
{
    const Rows rows = m_database.database().query(kClosingForDaySql, {dayKey(day)});
    if (rows.empty())
        return std::nullopt;
    return DayClosing::fromRow(rows.front());
}

QList<DayClosing> DayClosingService::listClosings(const QDate &from, const QDate &to)
{
    // Equal dates pass and give that single day.
    if (from > to)
        throw ArgumentError(QStringLiteral("to"),
            QStringLiteral("La date de fin doit etre posterieure ou egale a la date de debut."),
            to.toString(Qt::ISODate));
    return closingsOf(m_database.database().query(kClosingsBetweenSql, {dayKey(from), dayKey(to)}));
}

QList<DayClosing> DayClosingService::latestClosings(int count)
{
    return closingsOf(m_database.database().query(kLatestClosingsSql, {count}));
}

// Counts over all days, as the query has no date limit.
int DayClosingService::paymentsWaitingAtCashier()
{
    return int(firstIntValueFromQueryResult(m_database.database().query(kWaitingAtCashierSql)).value_or(0));
}

// French keeps the singular for 0 as well as 1: "0 paiement attend la caisse".
QString DayClosingService::waitingAtCashierText(int count)
{
    return count >= 2 ? QStringLiteral("%1 paiements attendent la caisse").arg(count)
                      : QStringLiteral("%1 paiement attend la caisse").arg(count);
}

// Checks the arguments first, then does the rest in one transaction: look for an existing closing,
// compute the totals, compare them with `shown`, write, commit.
DayClosing DayClosingService::closeDay(const QDate &day, double countedCash, const QString &note, bool replaceExisting,
    const std::optional<DayClosingTotals> &shown)
{
    // isfinite is needed beside the sign test: NaN < 0 is false, so NaN would pass the second test
    // alone.
    if (!std::isfinite(countedCash) || countedCash < 0)
        throw ArgumentError(QStringLiteral("countedCash"),
            QStringLiteral("Le montant compté doit être positif ou nul."), QString::number(countedCash));
    // Trimmed before it is measured, so spaces around a note of exactly 1000 characters do not get
    // it refused.
    const QString trimmedNote = note.trimmed();
    if (trimmedNote.size() > kNoteMaxLength)
        throw ArgumentError(
            QStringLiteral("note"), QStringLiteral("La note ne peut pas dépasser %1 caractères.").arg(kNoteMaxLength));
    if (!day.isValid() || day > Clock::now().date())
        throw StateError(QStringLiteral("Un jour à venir ne peut pas être clôturé."));

    // The totals are read and the closing written under one write lock: an order confirmed meanwhile is
    // either in both or in neither; the closing time is taken under it too, so an order made after the
    // closing is dated after it.
    Transaction transaction(m_database.database());
    const QDateTime now = Clock::now();
    // Looked up under the write lock, so two closings of the same day cannot both find none and
    // both insert.
    const Rows existing = transaction.query(kExistingSql, {dayKey(day)});
    if (!existing.empty() && !replaceExisting)
        throw StateError(QStringLiteral("Le %1 est déjà clôturé.").arg(formatDay(day)));

    DayClosing closing;
    closing.totals = totalsIn(transaction, day);
    // What is saved is what the manager saw: a day that changed since is shown again first.
    if (shown && !shown->sameFiguresAs(closing.totals))
        throw DayChangedError(closing.totals);
    closing.countedCash = countedCash;
    // Counted minus expected: 9500 counted for 10000 in cash orders gives -500, a shortage; a
    // surplus is positive. Mobile money has no part in it.
    closing.cashDifference = countedCash - closing.totals.cashTotal;
    closing.note = trimmedNote;
    closing.closedAt = now;
    const DayClosingTotals &t = closing.totals;
    // One text serves for closing, creation and update, so a first closing has three equal times.
    const QString stamp = timestampText(now);
    // The order must match the placeholders of both statements, which are bound by position.
    const Params figures = {t.paidOrderCount, t.totalRevenue, t.cashTotal, t.declaredMobileTotal, t.mvolaTotal,
        t.orangeMoneyTotal, t.airtelMoneyTotal, t.otherTotal, t.refundDueTotal, closing.countedCash,
        closing.cashDifference, closing.note, stamp};
    if (existing.empty()) {
        closing.id = transaction.insert(kInsertSql, Params {dayKey(day)} + figures + Params {stamp, stamp});
    } else {
        // The row is updated in place, so the closing keeps its id.
        closing.id = existing.front().value("id").toLongLong();
        transaction.execute(kReplaceSql, figures + Params {stamp, closing.id});
    }
    // Every refusal above throws before this point, so it leaves the earlier closing as it was.
    transaction.commit();
    return closing;
}
