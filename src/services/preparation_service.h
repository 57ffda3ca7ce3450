#pragma once

#include "database/database_helper.h"
#include "models/preparation_ticket.h"

#include <QList>
#include <QString>

class ServiceDashboardSyncService;

// The preparation of the order lines at their station: "à préparer" (queued) → "en préparation"
// (preparing) → "prête" (ready) → "servie" (served, when the waiter serves the order). A station moves its
// own lines forward, or one step back within ten minutes of the last step ("Rappeler"); served lines and
// the lines of another station never move. Each decision reads the line under the write lock and changes
// it only from the state it read: of two screens acting on one line at once, one wins and the other is
// refused with a French message. Every change bumps the waiters' change counter, which the stations'
// screens poll as well.
class PreparationService {
public:
    enum class Action { start, ready, recall };

    static constexpr qint64 kRecallSeconds = PreparationLine::kRecallSeconds;
    static constexpr int kFinishedTickets = 20;

    PreparationService(DatabaseHelper &database, ServiceDashboardSyncService &changes);

    // The tickets still to finish at this station (a line to prepare or in preparation), oldest first.
    QList<PreparationTicket> openTickets(qint64 stationId);
    // The last finished tickets of this station, newest first.
    QList<PreparationTicket> finishedTickets(qint64 stationId, int limit = kFinishedTickets);

    // One line. `seenState` is the state the screen showed ("" when unknown): when the line has moved
    // since, the action is refused rather than applied to a state nobody saw.
    void moveLine(qint64 stationId, qint64 lineId, Action action, const QString &seenState = {});
    // Every line of this station in the order that the action applies to ("Rappeler": the lines of the
    // last step taken on the ticket).
    void moveTicket(qint64 stationId, qint64 orderId, Action action);

private:
    QList<PreparationTicket> readTickets(const QString &sql, const Params &params);

    DatabaseHelper &m_database;
    ServiceDashboardSyncService &m_changes;
};
