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
    QString note = {}; // the guest's words for the kitchen; empty when none
    QString prepState = {}; // "queued" | "preparing" | "ready" | "served"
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

    // Every line ready (or served): the waiters may take the order.
    bool allReady() const
    {
        for (const OrderDetailsItem &item : items)
            if (item.prepState != QLatin1String("ready") && item.prepState != QLatin1String("served"))
                return false;
        return !items.isEmpty();
    }
};
