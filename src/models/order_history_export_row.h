#pragma once

#include <QDateTime>
#include <QString>

// One ordered line with its order's context, as the order-history export writes it.
struct OrderHistoryExportRow {
    QDateTime orderDate;
    QString tableName;
    QString categoryName; // the product's current category, trimmed; empty when unknown
    QString productName;
    double quantity = 0;
    double unitPrice = 0;
    double lineTotal = 0;
    QString paymentReference; // trimmed; empty when none
    QString note = {}; // the guest's note on the line; empty when none
};
