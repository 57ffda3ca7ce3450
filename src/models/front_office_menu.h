#pragma once

#include <QList>
#include <QString>

#include <optional>

// The table a QR token designates.
struct FrontOfficeTableContext {
    qint64 id = 0;
    QString name;
    std::optional<QString> reference;
    QString qrToken; // as stored: the pages put it back into their links
};

struct FrontOfficeMenuProduct {
    qint64 productId = 0;
    QString productName;
    QString productReference;
    std::optional<QString> productDescription;
    std::optional<QString> productImageUri;
    double unitPrice = 0;
    std::optional<QString> unit;
    double availableQuantity = 0; // stock minus live reservations, always above 0
};

struct FrontOfficeMenuCategory {
    qint64 id = 0;
    QString name;
    QList<FrontOfficeMenuProduct> products;
};

// How much of one product a menu may still sell: stock minus live reservations, 0 when nothing is left.
struct FrontOfficeProductAvailability {
    qint64 productId = 0;
    double available = 0;
};

// What the customer of a table may order right now; never holds an empty category.
struct FrontOfficeMenu {
    FrontOfficeTableContext table;
    QList<FrontOfficeMenuCategory> categories;
};
