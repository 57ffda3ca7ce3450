#pragma once

#include "database/database_helper.h"
#include "models/front_office_menu.h"
#include "services/stock_service.h"

#include <QList>
#include <QPair>

// What a table's customer may order right now, and how much of a basket can really be served.
class FrontOfficeService {
public:
    // (product id, quantity) in the order they were given.
    using Quantities = QList<QPair<qint64, double>>;

    explicit FrontOfficeService(DatabaseHelper &database);

    // The table of a QR token (trimmed, compared exactly) and its menu: active categories and products
    // shown on the menu with stock left after the live reservations. Fails with a StateError when the
    // token is blank, unknown, or designates an inactive table.
    FrontOfficeMenu loadMenuForTableToken(const QString &tableToken);
    // Every product the table's menu may show (active, shown in the menu, in an active category) with what
    // is left of it, a sold-out one at 0, in menu order. Fails as loadMenuForTableToken does.
    QList<FrontOfficeProductAvailability> menuAvailabilityForTableToken(const QString &tableToken);

    static constexpr int kDefaultMaxQuantityPerLine = 20;

    // Each entry capped to the most one basket line may hold (`max_quantity_per_line`) and to the
    // product's available quantity, then rounded down to a whole number as the menu page sends it; an
    // entry left below 1 is dropped. Fails on the first product id that does not exist.
    Quantities sanitizeQuantities(const Quantities &requested);
    // The setting `max_quantity_per_line`: a whole number of at least 1, else the default.
    int maxQuantityPerLine();

private:
    // The active table of a token; fails with the messages of loadMenuForTableToken.
    FrontOfficeTableContext requireActiveTable(const QString &tableToken);

    DatabaseHelper &m_database;
    StockService m_stock;
};
