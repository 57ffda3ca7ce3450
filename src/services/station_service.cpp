/*
 * Maintains the preparation stations and decides which one an order line goes to. An edit of an
 * existing station opens a transaction, confirms that the station is still in use, writes and
 * commits last, so a refusal comes before the first write. Lookups by list, identifier or token
 * skip removed stations. Routing is static and runs on the caller's executor, so it sees the same
 * data as the order being written.
 */
#include "services/station_service.h"

#include "common/errors.h"
#include "common/timestamps.h"
#include "database/transaction.h"

namespace {

// Shared by the queries whose rows go to Station::fromRow. The trailing space matters, since each
// query appends its WHERE directly.
const QString kStationColumns
    = QStringLiteral("SELECT id, name, position, is_fallback, amber_minutes, red_minutes, access_token FROM stations ");
const QString kListStationsSql = kStationColumns + QStringLiteral("WHERE removed_at IS NULL ORDER BY position, id");
const QString kStationByIdSql = kStationColumns + QStringLiteral("WHERE id = ? AND removed_at IS NULL");
const QString kStationByTokenSql
    = kStationColumns + QStringLiteral("WHERE access_token = ? AND removed_at IS NULL LIMIT 1");
// A new station goes last: with positions 1, 2 and 3 in use it gets 4, and with none in use
// COALESCE makes it 1. Removed stations do not count.
const QString kInsertStationSql = QStringLiteral(
    "INSERT INTO stations (name, position, is_fallback, access_token, created_at, updated_at) "
    "VALUES (?, (SELECT COALESCE(MAX(position), 0) + 1 FROM stations WHERE removed_at IS NULL), 0, ?, ?, ?)");
const QString kRenameStationSql = QStringLiteral("UPDATE stations SET name = ? WHERE id = ?");
const QString kSetPositionSql = QStringLiteral("UPDATE stations SET position = ? WHERE id = ?");
const QString kRemoveStationSql = QStringLiteral("UPDATE stations SET removed_at = ? WHERE id = ?");
const QString kForgetRemovedStationSql = QStringLiteral("UPDATE categories SET station_id = NULL WHERE station_id = ?");
// Counts lines whatever the state of their order, whereas kWaitingStationsSql looks only at
// pending orders.
const QString kUnfinishedLinesSql
    = QStringLiteral("SELECT COUNT(*) FROM order_items WHERE station_id = ? AND prep_state IN ('queued', 'preparing')");
const QString kClearFallbackSql = QStringLiteral("UPDATE stations SET is_fallback = 0 WHERE is_fallback = 1");
const QString kSetFallbackSql = QStringLiteral("UPDATE stations SET is_fallback = 1 WHERE id = ?");
const QString kSetAlertsSql = QStringLiteral("UPDATE stations SET amber_minutes = ?, red_minutes = ? WHERE id = ?");
const QString kSetTokenSql = QStringLiteral("UPDATE stations SET access_token = ? WHERE id = ?");
// The first select gives NULL when the product is NULL or unknown, when its category names no
// station, or when that station is removed; COALESCE then takes the fallback. Without a fallback
// the result is still one row, holding NULL.
const QString kRouteSql
    = QStringLiteral("SELECT COALESCE((SELECT s.id FROM products p JOIN categories c ON c.id = p.category_id "
                     "JOIN stations s ON s.id = c.station_id AND s.removed_at IS NULL WHERE p.id = ?), "
                     "(SELECT id FROM stations WHERE is_fallback = 1)) AS station_id");

// The IN test lists a station once, however many lines wait there; a join would repeat it for each
// line.
const QString kWaitingStationsSql = kStationColumns
    + QStringLiteral("WHERE removed_at IS NULL AND id IN (SELECT oi.station_id FROM order_items oi JOIN orders o ON "
                     "o.id = oi.order_id WHERE o.service_status = 'pending' AND oi.prep_state IN ('queued', "
                     "'preparing')) ORDER BY position, id");

const QString kUnknownStation = QStringLiteral("Ce poste de préparation n’existe plus.");

} // namespace

StationService::StationService(DatabaseHelper &database, OrderNumberService numbers)
    : m_database(database)
    , m_numbers(std::move(numbers))
{
}

QList<Station> StationService::listStations()
{
    QList<Station> stations;
    for (const Row &row : m_database.database().query(kListStationsSql))
        stations.append(Station::fromRow(row));
    return stations;
}

QList<Station> StationService::stationsWithWaitingLines()
{
    QList<Station> stations;
    for (const Row &row : m_database.database().query(kWaitingStationsSql))
        stations.append(Station::fromRow(row));
    return stations;
}

std::optional<Station> StationService::stationById(qint64 id)
{
    const Rows rows = m_database.database().query(kStationByIdSql, {id});
    if (rows.empty())
        return std::nullopt;
    return Station::fromRow(rows.front());
}

std::optional<Station> StationService::stationByToken(const QString &token)
{
    // A blank token is answered before the query, so it can never match a stored value.
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const Rows rows = m_database.database().query(kStationByTokenSql, {trimmed});
    if (rows.empty())
        return std::nullopt;
    return Station::fromRow(rows.front());
}

QString StationService::checkedName(const QString &name)
{
    // simplified() also shrinks inner runs of spaces, so "  Bar   froid " becomes "Bar froid". The
    // length is measured afterwards: 40 passes, 41 is refused.
    const QString trimmed = name.simplified();
    if (trimmed.isEmpty())
        throw StateError(QStringLiteral("Le nom du poste est obligatoire."));
    if (trimmed.size() > kMaxNameLength)
        throw StateError(QStringLiteral("Le nom du poste ne doit pas dépasser %1 caractères.").arg(kMaxNameLength));
    return trimmed;
}

// Takes the executor so that the check runs in the same transaction as the write that follows it.
// Unknown and removed stations are refused alike.
Station StationService::requireStation(SqlExecutor &executor, qint64 id)
{
    const Rows rows = executor.query(kStationByIdSql, {id});
    if (rows.empty())
        throw StateError(kUnknownStation);
    return Station::fromRow(rows.front());
}

Station StationService::addStation(const QString &name)
{
    const QString checked = checkedName(name);
    const QString now = nowTimestampText();
    // Declared outside the block so that it outlives the transaction, which must end before
    // stationById reads the new row back through the connection.
    qint64 id = 0;
    {
        Transaction transaction(m_database.database());
        id = transaction.insert(kInsertStationSql, {checked, m_numbers.nextToken(QStringLiteral("station")), now, now});
        transaction.commit();
    }
    return *stationById(id);
}

void StationService::renameStation(qint64 id, const QString &name)
{
    const QString checked = checkedName(name);
    Transaction transaction(m_database.database());
    requireStation(transaction, id);
    transaction.execute(kRenameStationSql, {checked, id});
    transaction.commit();
}

void StationService::moveStation(qint64 id, int direction)
{
    Transaction transaction(m_database.database());
    QList<Station> stations;
    // Read inside the transaction, so the order rewritten below is the one just seen.
    for (const Row &row : transaction.query(kListStationsSql))
        stations.append(Station::fromRow(row));
    qsizetype index = -1;
    for (qsizetype i = 0; i < stations.size(); ++i)
        if (stations[i].id == id)
            index = i;
    if (index < 0)
        throw StateError(kUnknownStation);
    // Any negative direction means up and any other value down, by one place whatever its size.
    const qsizetype target = index + (direction < 0 ? -1 : 1);
    // At either end nothing has been written yet, so leaving without a commit loses nothing.
    if (target < 0 || target >= stations.size())
        return;
    // With A, B and C at positions 1, 1 and 2, moving B up gives B, A, C, then stored as 1, 2, 3.
    // Trading the two stored positions instead would change nothing, as both are 1.
    stations.swapItemsAt(index, target);
    // Positions written afresh, 1…n: equal positions left by older writes are put in order too.
    for (qsizetype i = 0; i < stations.size(); ++i)
        transaction.execute(kSetPositionSql, {int(i + 1), stations[i].id});
    transaction.commit();
}

void StationService::removeStation(qint64 id)
{
    Transaction transaction(m_database.database());
    const Station station = requireStation(transaction, id);
    // kRouteSql takes the fallback without looking at removed_at, so a removed fallback would go
    // on receiving lines.
    if (station.isFallback)
        throw StateError(QStringLiteral("Le poste de secours ne peut pas être supprimé : choisissez d’abord un autre "
                                        "poste de secours."));
    const qint64 unfinished = firstIntValueFromQueryResult(transaction.query(kUnfinishedLinesSql, {id})).value_or(0);
    if (unfinished > 0)
        throw StateError(QStringLiteral("Le poste « %1 » a encore %2 ligne(s) à préparer : terminez-les avant de le "
                                        "supprimer.")
                             .arg(station.name)
                             .arg(unfinished));
    // The mark and the clearing of the categories share one commit, so no category is left naming
    // the station once it is removed.
    transaction.execute(kRemoveStationSql, {nowTimestampText(), id});
    transaction.execute(kForgetRemovedStationSql, {id});
    transaction.commit();
}

void StationService::makeFallback(qint64 id)
{
    Transaction transaction(m_database.database());
    // Must come before the clearing: with an unknown identifier, the two updates would leave no
    // fallback at all.
    requireStation(transaction, id);
    // Clears before setting, which leaves a single fallback; the other way round, the clearing
    // would also wipe the station just chosen.
    transaction.execute(kClearFallbackSql);
    transaction.execute(kSetFallbackSql, {id});
    transaction.commit();
}

void StationService::setAlertMinutes(qint64 id, int amberMinutes, int redMinutes)
{
    // Three tests cover both ranges: amber from 1 and below red puts red at 2 or more, and red up
    // to 240 keeps amber at 239 or less. Equal values are refused.
    if (amberMinutes < 1 || redMinutes > kMaxAlertMinutes || amberMinutes >= redMinutes)
        throw StateError(QStringLiteral("Les minutes d’alerte doivent aller de 1 à %1, l’orange avant le rouge.")
                             .arg(kMaxAlertMinutes));
    Transaction transaction(m_database.database());
    requireStation(transaction, id);
    transaction.execute(kSetAlertsSql, {amberMinutes, redMinutes, id});
    transaction.commit();
}

QString StationService::renewToken(qint64 id)
{
    const QString token = m_numbers.nextToken(QStringLiteral("station"));
    Transaction transaction(m_database.database());
    requireStation(transaction, id);
    // Replaces the only stored token, so after the commit stationByToken no longer finds the
    // station by the old one.
    transaction.execute(kSetTokenSql, {token, id});
    transaction.commit();
    return token;
}

qint64 StationService::routeInExecutor(SqlExecutor &executor, std::optional<qint64> productId)
{
    // A line without a product binds NULL, which equals no identifier, so it goes to the fallback.
    const Rows rows = executor.query(kRouteSql, {productId ? QVariant(*productId) : QVariant()});
    const QVariant station = rows.empty() ? QVariant() : rows.front().value("station_id");
    // Tested before the conversion, because a null QVariant would turn into 0 and pass for a
    // station identifier.
    if (station.isNull())
        throw StateError(QStringLiteral("Aucun poste de préparation de secours n’est défini."));
    return station.toLongLong();
}
