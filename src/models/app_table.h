#pragma once

#include "database/sqlite_connection.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A dining table (`tables` row) and the QR token its printed code carries.
struct AppTable {
    std::optional<qint64> id; // absent for a record not yet stored
    QString name;
    std::optional<QString> reference;
    QString qrToken;
    bool isActive = true;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Raises when a timestamp cannot be parsed.
    static AppTable fromMap(const QVariantMap &map);
    static AppTable fromRow(const Row &row) { return fromMap(row.toMap()); }
};
