#pragma once

#include "database/sqlite_connection.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One listed stock movement, with the names the product and its category had at that time.
struct InventoryHistoryEntry {
    QDateTime recordedAt;
    QString categoryName; // trimmed, empty when missing
    QString itemName; // trimmed, empty when missing
    double adjustment = 0;
    std::optional<double> previousQuantity;
    std::optional<double> newQuantity;

    // Reads one `inventory_history` row; a timestamp that cannot be parsed raises.
    static InventoryHistoryEntry fromRow(const Row &row);
};
