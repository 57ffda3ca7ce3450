#include "services/inventory_history_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "database/app_settings.h"

InventoryHistoryService::InventoryHistoryService(DatabaseHelper &database)
    : m_database(database)
{
}

int InventoryHistoryService::loadRetentionMonths()
{
    const QString stored =
        AppSettings::read(m_database.database(), QLatin1String(AppSettings::kInventoryHistoryRetentionMonths))
            .value_or(QString());
    bool ok = false;
    const int months = stored.trimmed().toInt(&ok, 10);
    return ok && months > 0 ? months : kDefaultRetentionMonths;
}

void InventoryHistoryService::saveRetentionMonths(int months)
{
    if (months < 1)
        throw StateError(QStringLiteral("La retention doit etre d au moins 1 mois."));
    AppSettings::write(m_database.database(), QLatin1String(AppSettings::kInventoryHistoryRetentionMonths),
                       QString::number(months));
    cleanupExpiredEntries();
}

void InventoryHistoryService::cleanupExpiredEntries()
{
    const int months = loadRetentionMonths();
    const QDateTime cutoff = subtractMonths(Clock::now(), months);
    m_database.database().execute(QStringLiteral("DELETE FROM inventory_history WHERE recorded_at < ?"),
                                  {timestampText(cutoff)});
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
