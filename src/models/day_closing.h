#pragma once

#include "database/sqlite_connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// One way of paying and what the day's paid orders brought in through it.
struct PaymentWayTotal {
    QString label;
    double total = 0;
};

// The takings of one day (its orders with an accepted payment) by way of payment. Cash is what the
// cashier took without a mobile-money reference; a payment declared at the cashier with the customer's
// reference is mobile money outside Papi; each Papi provider has its own total; orders that no payment
// attempt records are counted apart.
struct DayClosingTotals {
    QDate day;
    qint64 paidOrderCount = 0;
    double totalRevenue = 0;
    double cashTotal = 0;
    double declaredMobileTotal = 0;
    double mvolaTotal = 0;
    double orangeMoneyTotal = 0;
    double airtelMoneyTotal = 0;
    double otherTotal = 0;
    // Mobile-money payments that came after the cashier's refusal and are to be given back (decided that
    // day); not part of the takings.
    double refundDueTotal = 0;

    // The same figures (the day aside), to the hundredth of an ariary.
    bool sameFiguresAs(const DayClosingTotals &other) const;

    // Every way in a fixed order, cash first, with its French label.
    QList<PaymentWayTotal> ways() const;
};

// A saved closing (`day_closings` row): the totals as they stood when the day was closed, the cash
// the manager counted, the difference with the cash expected, and a free note.
struct DayClosing {
    qint64 id = 0;
    DayClosingTotals totals;
    double countedCash = 0;
    // Counted minus expected cash: positive when the drawer holds more than the orders account for.
    double cashDifference = 0;
    QString note;
    QDateTime closedAt;
    // Paid orders of the day made after it was closed (payments that still waited at the cashier): the
    // closing no longer tells the whole day. Read with the closing, never stored.
    qint64 ordersAfterClosing = 0;

    // "2 commandes après la clôture", "1 commande après la clôture"
    static QString ordersAfterClosingText(qint64 count);

    // Raises when a date or a timestamp cannot be parsed.
    static DayClosing fromRow(const Row &row);
};

// "+1 500 MGA", "-200,50 MGA", "0 MGA": a difference with its sign, to the hundredth like the cash
// counted it comes from.
QString formatCashDifference(double difference);
