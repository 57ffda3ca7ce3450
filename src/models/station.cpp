/*
 * Copies one row into a Station, field by field.
 */
#include "models/station.h"

Station Station::fromRow(const Row &row)
{
    Station station;
    station.id = row.value("id").toLongLong();
    station.name = row.value("name").toString();
    station.position = row.value("position").toInt();
    station.isFallback = row.value("is_fallback").toLongLong() == 1;
    // Both thresholds are overwritten from the row, so the struct's defaults of 10 and 20 never
    // survive a read.
    station.amberMinutes = row.value("amber_minutes").toInt();
    station.redMinutes = row.value("red_minutes").toInt();
    station.accessToken = row.value("access_token").toString();
    return station;
}
