#pragma once

#include <QString>

// One line to be ordered, frozen from the product at checkout time.
struct OrderDraftItem {
    qint64 productId = 0;
    QString productReference;
    QString productName;
    double quantity = 0;
    double unitPrice = 0;
    QString note = {}; // the guest's words for the kitchen; empty when none

    double total() const { return quantity * unitPrice; }
};
