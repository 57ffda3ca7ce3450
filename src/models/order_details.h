#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One listed order line.
struct OrderDetailsItem {
    QString productName;
    double quantity = 0;
    double unitPrice = 0;
    double total = 0;
};

// One listed order with its table's name and its lines.
struct OrderDetails {
    qint64 id = 0;
    QString orderNumber;
    std::optional<QString> receiptNumber;
    std::optional<QString> paymentReference;
    QString tableName;
    QDateTime orderDate;
    QString serviceStatus; // "pending" | "served"
    QString paymentStatus; // "accepted"
    double total = 0;
    QList<OrderDetailsItem> items;
};
