/*
 * Builds a Category from a key/value map, the single path shared by callers holding a map and
 * those holding a database row.
 */
#include "models/category.h"

#include "common/timestamps.h"

Category Category::fromMap(const QVariantMap &map)
{
    Category category;
    const QVariant id = map.value(QStringLiteral("id"));
    if (!id.isNull())
        category.id = id.toLongLong();
    category.name = map.value(QStringLiteral("name")).toString();
    category.displayOrder = map.value(QStringLiteral("display_order")).toInt();
    category.isActive = map.value(QStringLiteral("is_active")).toLongLong() == 1;
    // Left empty on null instead of converted, since toLongLong() would give 0 and pass for a real
    // station id.
    const QVariant station = map.value(QStringLiteral("station_id"));
    if (!station.isNull())
        category.stationId = station.toLongLong();
    category.createdAt = parseTimestamp(map.value(QStringLiteral("created_at")).toString());
    category.updatedAt = parseTimestamp(map.value(QStringLiteral("updated_at")).toString());
    return category;
}
