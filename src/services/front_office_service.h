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

    explicit FrontOfficeService(DatabaseHelper &database = DatabaseHelper::instance());

    // The table of a QR token (trimmed, compared exactly) and its menu: active categories and products
    // shown on the menu with stock left after the live reservations. Fails with a StateError when the
    // token is blank, unknown, or designates an inactive table.
    FrontOfficeMenu loadMenuForTableToken(const QString &tableToken);

    // Entries whose quantity is above 0, each capped to the product's available quantity; products with
    // nothing available are dropped. Fails on the first product id that does not exist.
    Quantities sanitizeQuantities(const Quantities &requested);

private:
    DatabaseHelper &m_database;
    StockService m_stock;
};
