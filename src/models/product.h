#pragma once

#include "database/sqlite_connection.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A product of the menu and of the stock (`products` row).
struct Product {
    std::optional<qint64> id; // absent for a record not yet stored
    qint64 categoryId = 0;
    QString name;
    QString reference;
    std::optional<QString> description;
    std::optional<QString> imageUri; // a data URI or an http(s) address
    double unitPrice = 0;
    std::optional<QString> unit;
    double stockQuantity = 0;
    bool isActive = true;
    bool showInMenu = true;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Raises when a timestamp cannot be parsed.
    static Product fromMap(const QVariantMap &map);
    static Product fromRow(const Row &row) { return fromMap(row.toMap()); }
};
