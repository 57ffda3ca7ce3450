/*
 * Keeps a dated trace of stock movements and removes those older than the retention period.
 * Recording goes through the executor the caller passes in, while listing, purging and the setting
 * use the service's own database. The retention is read from the settings again at each purge, so
 * a new value takes effect without any state held here.
 */
#include "services/inventory_history_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "database/app_settings.h"
#include "services/inventory_history_store.h"
#include "services/product_store.h"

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
    // Must follow the write, because the purge reads the period back from the settings.
    cleanupExpiredEntries();
}

void InventoryHistoryService::cleanupExpiredEntries()
{
    const int months = loadRetentionMonths();
    const QDateTime cutoff = subtractMonths(Clock::now(), months);
    InventoryHistoryStore(m_database.database()).removeBefore(cutoff);
}

QDateTime InventoryHistoryService::subtractMonths(const QDateTime &dateTime, int months)
{
    const QDateTime local = dateTime.toLocalTime();
    const QDate date = local.date();
    // Months are counted from year 0 with January as 0. For 31 March 2024 minus 1 month: 2024 * 12
    // + 2 - 1 = 24289, which gives year 2024 and remainder 1, so February; the day is then clamped
    // from 31 to 29.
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
    // Read through the caller's executor, so a product changed earlier in the same transaction is
    // seen with its new names.
    const std::optional<ProductStore::Names> product = ProductStore(executor).namesOf(productId);
    if (!product)
        throw StateError(QStringLiteral("Produit %1 introuvable pour historiser le stock.").arg(productId));
    InventoryHistoryEntry entry;
    entry.recordedAt = recordedAt;
    // The names are copied into the entry as text, so a later renaming of the product or category
    // does not alter past rows.
    entry.categoryName = product->categoryName.trimmed();
    entry.itemName = product->name.trimmed();
    if (!note.isEmpty())
        entry.itemName += QStringLiteral(" (") + note + u')';
    entry.adjustment = adjustment;
    entry.previousQuantity = previousQuantity;
    entry.newQuantity = newQuantity;
    InventoryHistoryStore(executor).insert(productId, entry);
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
    // The range is checked before this purge, so a refused request deletes nothing.
    cleanupExpiredEntries();
    return readEntries(from, to);
}

QList<InventoryHistoryEntry> InventoryHistoryService::readEntries(const QDate &from, const QDate &to)
{
    checkRange(from, to);
    // The window covers both days in full: its end is an excluded bound, so a movement late on the
    // last day is still found.
    const DayWindow window = dayWindow(from, to);
    return InventoryHistoryStore(m_database.database()).between(window.start, window.end);
}
