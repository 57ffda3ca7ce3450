/*
 * Reads saved day closings back from the database and prepares their figures for comparison and
 * display. A row fills both the closing and the totals nested in it, and an unreadable day stops
 * the reading with an exception. Amounts are doubles, so comparing and signing them both work to
 * the hundredth.
 */
#include "models/day_closing.h"

#include "common/formats.h"
#include "common/timestamps.h"

#include <QtMath>

#include <cmath>

#include <stdexcept>

QList<PaymentWayTotal> DayClosingTotals::ways() const
{
    return {
        {QStringLiteral("Espèces à la caisse"), cashTotal},
        {QStringLiteral("Mobile money déclaré à la caisse"), declaredMobileTotal},
        {QStringLiteral("MVola (Papi)"), mvolaTotal},
        {QStringLiteral("Orange Money (Papi)"), orangeMoneyTotal},
        {QStringLiteral("Airtel Money (Papi)"), airtelMoneyTotal},
        {QStringLiteral("Autres paiements"), otherTotal},
    };
}

bool DayClosingTotals::sameFiguresAs(const DayClosingTotals &other) const
{
    // Sums of doubles may differ in their last bits, so amounts match when less than half a
    // hundredth apart: 1500.004 equals 1500, 1500.01 does not.
    const auto same = [](double a, double b) {
        return std::abs(a - b) < 0.005;
    };
    return paidOrderCount == other.paidOrderCount && same(totalRevenue, other.totalRevenue)
        && same(cashTotal, other.cashTotal) && same(declaredMobileTotal, other.declaredMobileTotal)
        && same(mvolaTotal, other.mvolaTotal) && same(orangeMoneyTotal, other.orangeMoneyTotal)
        && same(airtelMoneyTotal, other.airtelMoneyTotal) && same(otherTotal, other.otherTotal)
        && same(refundDueTotal, other.refundDueTotal);
}

QString DayClosing::ordersAfterClosingText(qint64 count)
{
    // French keeps the singular for 0 as well as 1, hence the threshold at 2.
    return count >= 2 ? QStringLiteral("%1 commandes après la clôture").arg(count)
                      : QStringLiteral("%1 commande après la clôture").arg(count);
}

DayClosing DayClosing::fromRow(const Row &row)
{
    DayClosing closing;
    closing.id = row.value("id").toLongLong();
    DayClosingTotals &totals = closing.totals;
    totals.day = QDate::fromString(row.value("closing_day").toString(), Qt::ISODate);
    // QDate::fromString reports bad text by returning an invalid date, not by throwing, so it has
    // to be checked here.
    if (!totals.day.isValid())
        throw std::runtime_error("Invalid closing day: " + row.value("closing_day").toString().toStdString());
    totals.paidOrderCount = row.value("paid_order_count").toLongLong();
    totals.totalRevenue = row.value("total_revenue").toDouble();
    totals.cashTotal = row.value("cash_total").toDouble();
    totals.declaredMobileTotal = row.value("declared_mobile_total").toDouble();
    totals.mvolaTotal = row.value("mvola_total").toDouble();
    totals.orangeMoneyTotal = row.value("orange_money_total").toDouble();
    totals.airtelMoneyTotal = row.value("airtel_money_total").toDouble();
    totals.otherTotal = row.value("other_total").toDouble();
    totals.refundDueTotal = row.value("refund_due_total").toDouble();
    closing.countedCash = row.value("counted_cash").toDouble();
    closing.cashDifference = row.value("cash_difference").toDouble();
    closing.note = row.value("note").toString();
    closing.closedAt = parseTimestamp(row.value("closed_at").toString());
    // Not a stored column: the query must supply the count under this name.
    closing.ordersAfterClosing = row.value("orders_after_closing").toLongLong();
    return closing;
}

QString formatCashDifference(double difference)
{
    // To the hundredth, as the counted cash is shown; the sign follows the amount as it is shown: a
    // difference that rounds to 0 has none.
    const double shown = std::round(difference * 100) / 100;
    // A difference of -0.004 rounds to negative zero, which is neither above nor below 0, so it
    // reaches the last return and shows no sign.
    if (shown > 0)
        return u'+' + formatMoneyExact(shown);
    // The amount is negated before formatting so that the minus appears once: -200.5 gives "-"
    // followed by the text for 200.5.
    if (shown < 0)
        return u'-' + formatMoneyExact(-shown);
    return formatMoneyExact(0);
}
