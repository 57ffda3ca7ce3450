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

const QString kClosingColumns = QStringLiteral(
    "id, closing_day, paid_order_count, total_revenue, cash_total, declared_mobile_total, mvola_total, "
    "orange_money_total, airtel_money_total, other_total, counted_cash, cash_difference, note, closed_at");
const QString kClosingForDaySql
    = QStringLiteral("SELECT %1 FROM day_closings WHERE closing_day = ? LIMIT 1").arg(kClosingColumns);
const QString kClosingsBetweenSql
    = QStringLiteral("SELECT %1 FROM day_closings WHERE closing_day >= ? AND closing_day <= ? ORDER BY closing_day ASC")
          .arg(kClosingColumns);
const QString kLatestClosingsSql
    = QStringLiteral("SELECT %1 FROM day_closings ORDER BY closing_day DESC LIMIT ?").arg(kClosingColumns);
const QString kExistingSql = QStringLiteral("SELECT id, created_at FROM day_closings WHERE closing_day = ? LIMIT 1");
const QString kInsertSql = QStringLiteral(
    "INSERT INTO day_closings (closing_day, paid_order_count, total_revenue, cash_total, declared_mobile_total, "
    "mvola_total, orange_money_total, airtel_money_total, other_total, counted_cash, cash_difference, note, "
    "closed_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kReplaceSql = QStringLiteral(
    "UPDATE day_closings SET paid_order_count = ?, total_revenue = ?, cash_total = ?, declared_mobile_total = ?, "
    "mvola_total = ?, orange_money_total = ?, airtel_money_total = ?, other_total = ?, counted_cash = ?, "
    "cash_difference = ?, note = ?, closed_at = ?, updated_at = ? WHERE id = ?");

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

DayClosingService::DayClosingService(DatabaseHelper &database)
    : m_database(database)
{
}

DayClosingTotals DayClosingService::totalsForDay(const QDate &day)
{
    return totalsIn(m_database.database(), day);
}

DayClosingTotals DayClosingService::totalsIn(SqlExecutor &db, const QDate &day)
{
    const DayWindow window = dayWindow(day);
    DayClosingTotals totals;
    totals.day = day;
    QSet<qint64> counted;
    for (const Row &row : db.query(kPaidOrdersSql, {window.startText(), window.endText()})) {
        const qint64 orderId = row.value("id").toLongLong();
        if (counted.contains(orderId))
            continue;
        counted.insert(orderId);
        const double total = row.value("total").toDouble();
        ++totals.paidOrderCount;
        totals.totalRevenue += total;

        const QVariant provider = row.value("payment_provider");
        const QString way = provider.toString();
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

DayClosing DayClosingService::closeDay(const QDate &day, double countedCash, const QString &note, bool replaceExisting)
{
    if (!std::isfinite(countedCash) || countedCash < 0)
        throw ArgumentError(QStringLiteral("countedCash"),
            QStringLiteral("Le montant compté doit être positif ou nul."), QString::number(countedCash));
    const QString trimmedNote = note.trimmed();
    if (trimmedNote.size() > kNoteMaxLength)
        throw ArgumentError(
            QStringLiteral("note"), QStringLiteral("La note ne peut pas dépasser %1 caractères.").arg(kNoteMaxLength));
    const QDateTime now = Clock::now();
    if (!day.isValid() || day > now.date())
        throw StateError(QStringLiteral("Un jour à venir ne peut pas être clôturé."));

    // The totals are read and the closing written under one write lock: an order confirmed meanwhile is
    // either in both or in neither.
    Transaction transaction(m_database.database());
    const Rows existing = transaction.query(kExistingSql, {dayKey(day)});
    if (!existing.empty() && !replaceExisting)
        throw StateError(QStringLiteral("Le %1 est déjà clôturé.").arg(formatDay(day)));

    DayClosing closing;
    closing.totals = totalsIn(transaction, day);
    closing.countedCash = countedCash;
    closing.cashDifference = countedCash - closing.totals.cashTotal;
    closing.note = trimmedNote;
    closing.closedAt = now;
    const DayClosingTotals &t = closing.totals;
    const QString stamp = timestampText(now);
    const Params figures
        = {t.paidOrderCount, t.totalRevenue, t.cashTotal, t.declaredMobileTotal, t.mvolaTotal, t.orangeMoneyTotal,
            t.airtelMoneyTotal, t.otherTotal, closing.countedCash, closing.cashDifference, closing.note, stamp};
    if (existing.empty()) {
        closing.id = transaction.insert(kInsertSql, Params {dayKey(day)} + figures + Params {stamp, stamp});
    } else {
        closing.id = existing.front().value("id").toLongLong();
        transaction.execute(kReplaceSql, figures + Params {stamp, closing.id});
    }
    transaction.commit();
    return closing;
}
