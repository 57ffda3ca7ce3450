#include "services/inventory_history_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "database/app_settings.h"

namespace {

const QString kProductForHistorySql
    = QStringLiteral("SELECT p.id, p.name, COALESCE(c.name, '') AS category_name FROM products p "
                     "LEFT JOIN categories c ON c.id = p.category_id WHERE p.id = ? LIMIT 1");
const QString kInsertHistorySql = QStringLiteral(
    "INSERT INTO inventory_history (product_id, category_name, item_name, adjustment, previous_quantity, "
    "new_quantity, recorded_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
const QString kListEntriesSql = QStringLiteral(
    "SELECT id, product_id, category_name, item_name, adjustment, previous_quantity, new_quantity, recorded_at "
    "FROM inventory_history WHERE recorded_at >= ? AND recorded_at < ? ORDER BY recorded_at ASC, id ASC");

} // namespace

InventoryHistoryService::InventoryHistoryService(DatabaseHelper &database)
    : m_database(database)
{
}

int InventoryHistoryService::loadRetentionMonths()
{
    const QString stored
        = AppSettings::read(m_database.database(), QLatin1String(AppSettings::kInventoryHistoryRetentionMonths))
              .value_or(QString());
    bool ok = false;
    const int months = stored.trimmed().toInt(&ok, 10);
    return ok && months > 0 ? months : kDefaultRetentionMonths;
}

void InventoryHistoryService::saveRetentionMonths(int months)
{
    if (months < 1)
        throw StateError(QStringLiteral("La retention doit etre d au moins 1 mois."));
    AppSettings::write(
        m_database.database(), QLatin1String(AppSettings::kInventoryHistoryRetentionMonths), QString::number(months));
    cleanupExpiredEntries();
}

void InventoryHistoryService::cleanupExpiredEntries()
{
    const int months = loadRetentionMonths();
    const QDateTime cutoff = subtractMonths(Clock::now(), months);
    m_database.database().execute(
        QStringLiteral("DELETE FROM inventory_history WHERE recorded_at < ?"), {timestampText(cutoff)});
}

QDateTime InventoryHistoryService::subtractMonths(const QDateTime &dateTime, int months)
{
    const QDateTime local = dateTime.toLocalTime();
    const QDate date = local.date();
    const qint64 monthCount = qint64(date.year()) * 12 + (date.month() - 1) - months;
    // Floor division and a modulo kept between 0 and 11, for counts before year 0 as well.
    const qint64 targetYear = monthCount >= 0 ? monthCount / 12 : -((-monthCount + 11) / 12);
    const int targetMonth = int(((monthCount % 12) + 12) % 12) + 1;
    const int lastDay = QDate(int(targetYear), targetMonth, 1).daysInMonth();
    const QDate target(int(targetYear), targetMonth, std::min(date.day(), lastDay));
    return QDateTime(target, local.time(), Qt::LocalTime);
}

void InventoryHistoryService::recordProductDeltaInExecutor(SqlExecutor &executor, qint64 productId,
    const QDateTime &recordedAt, double adjustment, double newQuantity, double previousQuantity, const QString &note)
{
    if (adjustment == 0 && note.isEmpty())
        return;
    const Rows rows = executor.query(kProductForHistorySql, {productId});
    if (rows.empty())
        throw StateError(QStringLiteral("Produit %1 introuvable pour historiser le stock.").arg(productId));
    const Row &product = rows.front();
    const QString stamp = timestampText(recordedAt);
    QString itemName = product.value(QStringLiteral("name")).toString().trimmed();
    if (!note.isEmpty())
        itemName += QStringLiteral(" (") + note + u')';
    executor.insert(kInsertHistorySql,
        {productId, product.value(QStringLiteral("category_name")).toString().trimmed(), itemName, adjustment,
            previousQuantity, newQuantity, stamp, stamp});
}

void InventoryHistoryService::checkRange(const QDate &from, const QDate &to)
{
    if (from > to)
        throw ArgumentError(QStringLiteral("to"),
            QStringLiteral("La date de fin doit etre posterieure ou egale a la date de debut."),
            to.toString(Qt::ISODate));
}

QList<InventoryHistoryEntry> InventoryHistoryService::listEntries(const QDate &from, const QDate &to)
{
    checkRange(from, to);
    cleanupExpiredEntries();
    return readEntries(from, to);
}

QList<InventoryHistoryEntry> InventoryHistoryService::readEntries(const QDate &from, const QDate &to)
{
    checkRange(from, to);
    const DayWindow window = dayWindow(from, to);
    const Rows rows = m_database.database().query(kListEntriesSql, {window.startText(), window.endText()});
    QList<InventoryHistoryEntry> entries;
    entries.reserve(qsizetype(rows.size()));
    for (const Row &row : rows)
        entries.append(InventoryHistoryEntry::fromRow(row));
    return entries;
}
