/*
 * Moves order lines through their preparation states and lists them as tickets, one per order, for
 * a given station. Both kinds of move read the lines inside a transaction, let one shared function
 * pick an UPDATE or a refusal, run it against the state just read, and commit before the change
 * counter is bumped. A refusal is thrown ahead of the commit. prep_changed_at ties the steps
 * together: forward moves set it, while a recall needs it and clears it, so a line cannot be
 * recalled twice in a row.
 */
#include "services/preparation_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "database/transaction.h"
#include "services/service_dashboard_sync_service.h"

#include <QHash>

namespace {

// Both joins are inner, so the lines of an order whose table row is gone appear on no ticket. The
// columns are those readTickets() looks up by name.
const QString kTicketColumns = QStringLiteral(
    "SELECT o.id AS order_id, o.order_number, o.order_date, t.name AS table_name, oi.id AS line_id, oi.product_name, "
    "oi.quantity, oi.note, oi.prep_state, oi.prep_changed_at, oi.ready_at FROM order_items oi "
    "JOIN orders o ON o.id = oi.order_id JOIN tables t ON t.id = o.table_id ");
// Orders still to serve with a line of the station to prepare or in preparation.
const QString kOpenTicketsSql = kTicketColumns
    + QStringLiteral("WHERE oi.station_id = ?1 AND o.service_status = 'pending' AND o.id IN (SELECT order_id FROM "
                     "order_items WHERE station_id = ?1 AND prep_state IN ('queued', 'preparing')) "
                     "ORDER BY o.order_date, o.id, oi.id");
// Orders whose lines at the station are all ready (or served), the latest finished first.
const QString kFinishedTicketsSql = kTicketColumns
    + QStringLiteral("WHERE oi.station_id = ?1 AND o.id IN (SELECT order_id FROM order_items WHERE station_id = ?1 "
                     "GROUP BY order_id HAVING SUM(prep_state IN ('queued', 'preparing')) = 0 "
                     "AND MAX(ready_at) IS NOT NULL ORDER BY MAX(ready_at) DESC LIMIT ?2) "
                     "ORDER BY (SELECT MAX(ready_at) FROM order_items x WHERE x.order_id = o.id AND x.station_id = ?1) "
                     "DESC, o.id, oi.id");
const QString kLineSql
    = QStringLiteral("SELECT id, order_id, station_id, prep_state, prep_changed_at FROM order_items WHERE id = ?");
const QString kTicketLinesSql = QStringLiteral("SELECT id, order_id, station_id, prep_state, prep_changed_at FROM "
                                               "order_items WHERE order_id = ? AND station_id = ? "
                                               "ORDER BY id");
// Each move is written only over the state it was decided from.
const QString kStartSql = QStringLiteral("UPDATE order_items SET prep_state = 'preparing', started_at = ?1, "
                                         "prep_changed_at = ?1 WHERE id = ?2 AND prep_state = ?3");
// A line may go from queued straight to ready; COALESCE then gives it the ready time as its start
// time, and otherwise keeps the real start.
const QString kReadySql = QStringLiteral(
    "UPDATE order_items SET prep_state = 'ready', started_at = COALESCE(started_at, ?1), ready_at = ?1, "
    "prep_changed_at = ?1 WHERE id = ?2 AND prep_state = ?3");
// ?1 = ?1 changes nothing in the result; it lets the recall statements take the same three values
// (time, line, state read) as the forward ones, so callers bind them all alike.
const QString kBackToQueuedSql = QStringLiteral("UPDATE order_items SET prep_state = 'queued', started_at = NULL, "
                                                "prep_changed_at = NULL WHERE id = ?2 AND prep_state = ?3 AND ?1 = ?1");
// started_at is kept, since the line goes back to being in preparation. Clearing prep_changed_at
// makes a further recall find nothing to undo until the line moves forward again.
const QString kBackToPreparingSql
    = QStringLiteral("UPDATE order_items SET prep_state = 'preparing', ready_at = NULL, "
                     "prep_changed_at = NULL WHERE id = ?2 AND prep_state = ?3 AND ?1 = ?1");

const QString kLineGone = QStringLiteral("Cette ligne n’existe plus : rechargez l’écran.");
const QString kOtherStation = QStringLiteral("Cette ligne est préparée par un autre poste.");
const QString kAlreadyServed = QStringLiteral("Cette ligne est déjà servie.");
const QString kChangedElsewhere
    = QStringLiteral("Cette ligne vient d’être modifiée sur un autre écran : l’écran est mis à jour.");
const QString kNothingToRecall = QStringLiteral("Il n’y a rien à rappeler.");
const QString kRecallTooLate = QStringLiteral("Le rappel n’est possible que dans les 10 minutes qui suivent.");

// What a move decision needs from a line. `changedAt` is invalid when the line has no step that
// can be recalled.
struct LineState {
    qint64 id = 0;
    qint64 orderId = 0;
    qint64 stationId = 0;
    QString state;
    QDateTime changedAt;

    static LineState fromRow(const Row &row)
    {
        const QVariant changed = row.value("prep_changed_at");
        return {row.value("id").toLongLong(), row.value("order_id").toLongLong(), row.value("station_id").toLongLong(),
            row.value("prep_state").toString(), changed.isNull() ? QDateTime() : parseTimestamp(changed.toString())};
    }
};

// The statement moving a line in `state` by `action`, or why it may not move; nothing when the line has
// nothing to do (a ticket's other lines).
const QString *stepOf(const LineState &line, PreparationService::Action action, const QDateTime &now, QString *refusal)
{
    using Action = PreparationService::Action;
    // Tested before the action, so a served line gets this refusal whichever button was pressed.
    if (line.state == QLatin1String("served")) {
        *refusal = kAlreadyServed;
        return nullptr;
    }
    switch (action) {
    case Action::start:
        if (line.state == QLatin1String("queued"))
            return &kStartSql;
        *refusal = line.state == QLatin1String("ready") ? QStringLiteral("Cette ligne est déjà prête.")
                                                        : QStringLiteral("Cette ligne est déjà en préparation.");
        return nullptr;
    case Action::ready:
        if (line.state == QLatin1String("queued") || line.state == QLatin1String("preparing"))
            return &kReadySql;
        *refusal = QStringLiteral("Cette ligne est déjà prête.");
        return nullptr;
    case Action::recall:
        // A queued line has no earlier state, and an invalid time means that the last step was
        // already recalled or never recorded.
        if (line.state == QLatin1String("queued") || !line.changedAt.isValid()) {
            *refusal = kNothingToRecall;
            return nullptr;
        }
        // A step exactly kRecallSeconds old can still be recalled; one second more and it is
        // refused.
        if (line.changedAt.secsTo(now) > PreparationService::kRecallSeconds) {
            *refusal = kRecallTooLate;
            return nullptr;
        }
        // The target depends on the present state alone: a line that went from queued straight to
        // ready comes back as preparing, not queued.
        return line.state == QLatin1String("ready") ? &kBackToPreparingSql : &kBackToQueuedSql;
    }
    return nullptr;
}

} // namespace

PreparationService::PreparationService(DatabaseHelper &database, ServiceDashboardSyncService &changes)
    : m_database(database)
    , m_changes(changes)
{
}

// The subquery picks the orders and the outer query returns all their lines at the station, so a
// ticket with one line queued and one ready shows both.
QList<PreparationTicket> PreparationService::openTickets(qint64 stationId)
{
    return readTickets(kOpenTicketsSql, {stationId});
}

// The limit sits in the subquery grouped by order, so it counts tickets, not lines, and cuts no
// ticket short. Unlike the open list, this one does not test the order's service status, so an
// order stays here once served.
QList<PreparationTicket> PreparationService::finishedTickets(qint64 stationId, int limit)
{
    return readTickets(kFinishedTicketsSql, {stationId, limit});
}

// Folds one row per line into one ticket per order, keeping the order in which the query first
// meets each ticket.
QList<PreparationTicket> PreparationService::readTickets(const QString &sql, const Params &params)
{
    QList<PreparationTicket> tickets;
    // Holds positions rather than pointers, because appending to `tickets` may move its elements.
    QHash<qint64, qsizetype> indexById;
    for (const Row &row : m_database.database().query(sql, params)) {
        const qint64 orderId = row.value("order_id").toLongLong();
        auto found = indexById.constFind(orderId);
        if (found == indexById.cend()) {
            PreparationTicket ticket;
            ticket.orderId = orderId;
            ticket.orderNumber = row.value("order_number").toString();
            ticket.tableName = row.value("table_name").toString();
            ticket.orderDate = parseTimestamp(row.value("order_date").toString());
            found = indexById.insert(orderId, tickets.size());
            tickets.append(std::move(ticket));
        }
        PreparationTicket &ticket = tickets[*found];
        PreparationLine line;
        line.id = row.value("line_id").toLongLong();
        line.productName = row.value("product_name").toString();
        line.quantity = row.value("quantity").toDouble();
        line.note = row.value("note").toString();
        line.state = row.value("prep_state").toString();
        const QVariant changed = row.value("prep_changed_at");
        if (!changed.isNull())
            line.changedAt = parseTimestamp(changed.toString());
        const QVariant ready = row.value("ready_at");
        if (!ready.isNull()) {
            const QDateTime readyAt = parseTimestamp(ready.toString());
            // Keeps the latest ready time among the lines: with lines ready at 12:03 and 12:01,
            // the ticket finishes at 12:03. A ticket still open also gets a time here as soon as
            // one line has one.
            if (!ticket.finishedAt.isValid() || readyAt > ticket.finishedAt)
                ticket.finishedAt = readyAt;
        }
        ticket.lines.append(std::move(line));
    }
    return tickets;
}

// The checks run from the broadest to the narrowest: the line exists, belongs to the station, is
// still as the screen showed it, and may take this step. The first that fails sets the message.
void PreparationService::moveLine(qint64 stationId, qint64 lineId, Action action, const QString &seenState)
{
    {
        Transaction transaction(m_database.database());
        const Rows rows = transaction.query(kLineSql, {lineId});
        if (rows.empty())
            throw StateError(kLineGone);
        const LineState line = LineState::fromRow(rows.front());
        if (line.stationId != stationId)
            throw StateError(kOtherStation);
        // A served line is let through so that stepOf() can give the more precise "already served"
        // refusal.
        if (!seenState.isEmpty() && seenState != line.state && line.state != QLatin1String("served"))
            throw StateError(kChangedElsewhere);
        const QDateTime now = Clock::now();
        QString refusal;
        const QString *step = stepOf(line, action, now, &refusal);
        if (!step)
            throw StateError(refusal);
        // The state read above is part of the WHERE clause, so a count other than 1 means the line
        // no longer has that state, and nothing is committed.
        if (transaction.execute(*step, {timestampText(now), line.id, line.state}) != 1)
            throw StateError(kChangedElsewhere);
        transaction.commit();
    }
    // Comes after the transaction's scope, so a screen that polls the counter and reloads finds
    // the committed state. A refused move throws before this point and bumps nothing.
    m_changes.markOrdersChanged();
}

// Unlike moveLine(), this accepts a partial result: lines that cannot take the step are skipped,
// and the call is refused only when none moved. Starting a ticket with one queued and one ready
// line moves just the queued one.
void PreparationService::moveTicket(qint64 stationId, qint64 orderId, Action action)
{
    {
        Transaction transaction(m_database.database());
        QList<LineState> lines;
        for (const Row &row : transaction.query(kTicketLinesSql, {orderId, stationId}))
            lines.append(LineState::fromRow(row));
        if (lines.isEmpty())
            throw StateError(QStringLiteral("Ce ticket n’existe plus : rechargez l’écran."));
        const QDateTime now = Clock::now();
        // "Rappeler" undoes the last step taken on the ticket: the lines it moved, at its time.
        QDateTime lastStep;
        // Served lines are left out, as their time would otherwise hide the last step that can
        // still be undone.
        for (const LineState &line : lines)
            if (line.state != QLatin1String("served") && line.changedAt.isValid()
                && (!lastStep.isValid() || line.changedAt > lastStep))
                lastStep = line.changedAt;
        int moved = 0;
        QString refusal;
        for (const LineState &line : lines) {
            // If A became ready at 12:00 and B at 12:05, a recall moves B alone. B's time is then
            // cleared, so a second recall reaches A, provided 12:00 is still within the limit.
            // Lines moved by one ticket action share one `now` and come back together.
            if (action == Action::recall && line.changedAt != lastStep)
                continue;
            QString lineRefusal;
            const QString *step = stepOf(line, action, now, &lineRefusal);
            if (!step) {
                // The first refusal is kept, except that "too late" replaces any other, being the
                // one that tells the user why the recall failed.
                if (refusal.isEmpty() || lineRefusal == kRecallTooLate)
                    refusal = lineRefusal;
                continue;
            }
            moved += transaction.execute(*step, {timestampText(now), line.id, line.state});
        }
        if (moved == 0) {
            if (action == Action::start)
                throw StateError(QStringLiteral("Ce ticket est déjà commencé."));
            if (action == Action::ready)
                throw StateError(QStringLiteral("Ce ticket est déjà prêt."));
            // `refusal` is empty when the loop skipped every line, for instance when no line has a
            // time to go back to.
            throw StateError(refusal.isEmpty() ? kNothingToRecall : refusal);
        }
        transaction.commit();
    }
    m_changes.markOrdersChanged();
}
