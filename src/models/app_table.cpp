/*
 * Turns one `tables` record, given as a key/value map, into an AppTable; rows take the same path
 * once converted to a map.
 */
#include "models/app_table.h"

#include "common/timestamps.h"

AppTable AppTable::fromMap(const QVariantMap &map)
{
    AppTable table;
    const QVariant id = map.value(QStringLiteral("id"));
    if (!id.isNull())
        table.id = id.toLongLong();
    table.name = map.value(QStringLiteral("name")).toString();
    const QVariant reference = map.value(QStringLiteral("reference"));
    if (!reference.isNull())
        table.reference = reference.toString();
    table.qrToken = map.value(QStringLiteral("qr_token")).toString();
    // Only 1 counts as active: a missing or null value reads as 0, so the member's default of true
    // does not survive here.
    table.isActive = map.value(QStringLiteral("is_active")).toLongLong() == 1;
    table.createdAt = parseTimestamp(map.value(QStringLiteral("created_at")).toString());
    table.updatedAt = parseTimestamp(map.value(QStringLiteral("updated_at")).toString());
    return table;
}
