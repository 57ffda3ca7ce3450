#pragma once

#include "common/errors.h"
#include "database/database_helper.h"
#include "models/day_closing.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The day's figures changed between the moment they were shown and the save: nothing was saved; the
// figures as they now stand, to show before saving again.
class DayChangedError : public StateError {
public:
    explicit DayChangedError(DayClosingTotals current);
    const DayClosingTotals &current() const { return m_current; }

private:
    DayClosingTotals m_current;
};

// The closing of a day: the takings of its paid orders by way of payment, the cash the manager counted
// and the difference, saved once per day. A closing reads orders and payment attempts and writes only
// its own row: it never changes an order, an attempt or the stock.
class DayClosingService {
public:
    static constexpr int kNoteMaxLength = 1000;

    explicit DayClosingService(DatabaseHelper &database);

    // The takings of the day (its orders with an accepted payment) as they stand now.
    DayClosingTotals totalsForDay(const QDate &day);
    // The saved closing of the day, if there is one.
    std::optional<DayClosing> closingForDay(const QDate &day);
    // The saved closings of the days from `from` to `to` included, oldest first. Raises ArgumentError on
    // "to" when `from` is after `to`.
    QList<DayClosing> listClosings(const QDate &from, const QDate &to);
    // The most recent saved closings, the latest day first.
    QList<DayClosing> latestClosings(int count);

    // Closes the day with the totals as they stand now; with `shown` (the figures the manager saw), only
    // when they still stand, else raises DayChangedError and saves nothing. A day that already has a
    // closing is refused unless `replaceExisting`, which puts the new closing in its place. Refuses a day
    // after today; raises ArgumentError for a negative counted amount or a note longer than kNoteMaxLength.
    DayClosing closeDay(const QDate &day, double countedCash, const QString &note, bool replaceExisting,
        const std::optional<DayClosingTotals> &shown = std::nullopt);

    // Payments still waiting at the cashier (to confirm, or paid after a refusal): closing today while
    // there are some leaves their orders out of it.
    int paymentsWaitingAtCashier();
    // "3 paiements attendent la caisse", "1 paiement attend la caisse"
    static QString waitingAtCashierText(int count);

private:
    static DayClosingTotals totalsIn(SqlExecutor &db, const QDate &day);

    DatabaseHelper &m_database;
};
