#pragma once

#include "database/sqlite_connection.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A menu family (`categories` row).
struct Category {
    std::optional<qint64> id; // absent for a record not yet stored
    QString name;
    int displayOrder = 0;
    bool isActive = true;
    std::optional<qint64> stationId; // where its lines are prepared; absent: the fallback station
    QDateTime createdAt;
    QDateTime updatedAt;

    // Raises when a timestamp cannot be parsed.
    static Category fromMap(const QVariantMap &map);
    static Category fromRow(const Row &row) { return fromMap(row.toMap()); }
};
