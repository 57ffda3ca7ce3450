/*
 * Turns a table's QR token into the menu its customer can order from, and cuts a basket down to
 * what can be served. Both menu reads first pass the token through the same table check, so a
 * refused token stops them before any product is read. Availability is stock minus unexpired
 * active reservations, worked out at the moment of the call; nothing here reserves stock. The
 * statements come from the connection's cache, so each read copies its values out and then resets
 * its statement.
 */
#include "services/front_office_service.h"

#include "common/errors.h"
#include "common/timestamps.h"
#include "database/app_settings.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

const QString kTableByToken
    = QStringLiteral("SELECT id, name, reference, qr_token, is_active FROM tables WHERE qr_token = ? LIMIT 1");

// Parameter ?1 is the current time, so a reservation past its expiry stops counting even while its
// status is still 'active'. COALESCE turns the missing sum of an unreserved product into 0;
// without it the value would be NULL. Sold-out products are still returned here and are dropped by
// the caller.
const QString kMenuRows = QStringLiteral(
    "SELECT c.id AS category_id, c.name AS category_name, p.id AS product_id, p.name AS product_name, "
    "p.reference AS product_reference, p.description AS product_description, "
    "p.image_uri AS product_image_uri, p.unit_price, p.unit, p.stock_quantity, "
    "COALESCE((SELECT SUM(r.quantity) FROM stock_reservations r "
    "WHERE r.product_id = p.id AND r.status = 'active' AND r.expires_at > ?1), 0) AS reserved_quantity "
    "FROM categories c JOIN products p ON p.category_id = c.id "
    "WHERE c.is_active = 1 AND p.is_active = 1 AND p.show_in_menu = 1 "
    "ORDER BY c.display_order ASC, p.name ASC");

// The products of kMenuRows, sold-out ones included: product id, stock, live reservations.
const QString kMenuAvailability
    = QStringLiteral("SELECT p.id, p.stock_quantity, "
                     "COALESCE((SELECT SUM(r.quantity) FROM stock_reservations r "
                     "WHERE r.product_id = p.id AND r.status = 'active' AND r.expires_at > ?1), 0) "
                     "FROM categories c JOIN products p ON p.category_id = c.id "
                     "WHERE c.is_active = 1 AND p.is_active = 1 AND p.show_in_menu = 1 "
                     "ORDER BY c.display_order ASC, p.name ASC");

std::optional<QString> optionalText(Statement &statement, int column)
{
    if (statement.columnIsNull(column))
        return std::nullopt;
    return statement.columnText(column);
}

} // namespace

FrontOfficeService::FrontOfficeService(DatabaseHelper &database)
    : m_database(database)
    , m_stock(database)
{
}

FrontOfficeTableContext FrontOfficeService::requireActiveTable(const QString &tableToken)
{
    const QString token = tableToken.trimmed();
    if (token.isEmpty())
        throw StateError(QStringLiteral("Aucun token de table fourni."));

    Statement &table = m_database.database().cached(kTableByToken);
    table.bindAll({token});
    if (!table.step())
        throw StateError(QStringLiteral("Table inconnue pour ce QR code."));
    const auto column = [&table](const char *name) {
        return table.columnIndex(QLatin1String(name));
    };
    const int isActive = column("is_active");
    // A NULL flag counts as inactive, as does any value other than 1.
    const bool active = !table.columnIsNull(isActive) && table.columnInt64(isActive) == 1;
    FrontOfficeTableContext context;
    context.id = table.columnInt64(column("id"));
    context.name = table.columnText(column("name"));
    context.reference = optionalText(table, column("reference"));
    context.qrToken = table.columnText(column("qr_token"));
    // Everything needed has been copied by now. Resetting before the activity check keeps the
    // exception for an inactive table from leaving the cached statement open on its row.
    table.reset();
    if (!active)
        throw StateError(QStringLiteral("Cette table est actuellement inactive."));
    return context;
}

FrontOfficeMenu FrontOfficeService::loadMenuForTableToken(const QString &tableToken)
{
    FrontOfficeMenu menu;
    menu.table = requireActiveTable(tableToken);
    SqliteConnection &connection = m_database.database();
    Statement &rows = connection.cached(kMenuRows);
    rows.bindAll({nowTimestampText()});
    const auto column = [&rows](const char *name) {
        return rows.columnIndex(QLatin1String(name));
    };
    // Column positions are looked up once, before the loop, to spare a search by name on every
    // row.
    const int categoryIdColumn = column("category_id");
    const int categoryNameColumn = column("category_name");
    const int productIdColumn = column("product_id");
    const int nameColumn = column("product_name");
    const int referenceColumn = column("product_reference");
    const int descriptionColumn = column("product_description");
    const int imageColumn = column("product_image_uri");
    const int unitPriceColumn = column("unit_price");
    const int unitColumn = column("unit");
    const int stockColumn = column("stock_quantity");
    const int reservedColumn = column("reserved_quantity");
    // Maps a category id to its position in menu.categories. A position stays right when the list
    // grows and moves its elements, which a pointer or reference would not.
    QHash<qint64, qsizetype> categoryIndex;
    while (rows.step()) {
        const double available = rows.columnDouble(stockColumn) - rows.columnDouble(reservedColumn);
        // Written as a negation so that a NaN is skipped too, along with zero and negative
        // results; 5 in stock with 2 reserved leaves 3 and passes.
        if (!(available > 0))
            continue;
        const qint64 categoryId = rows.columnInt64(categoryIdColumn);
        auto found = categoryIndex.constFind(categoryId);
        // The category is created at its first available product, so one whose products are all
        // sold out never appears. Rows of categories with equal display order can alternate, since
        // they are then sorted by product name; the lookup puts each product back under its own
        // category.
        if (found == categoryIndex.constEnd()) {
            FrontOfficeMenuCategory category;
            category.id = categoryId;
            category.name = rows.columnIsNull(categoryNameColumn) ? QStringLiteral("Categorie")
                                                                  : rows.columnText(categoryNameColumn);
            found = categoryIndex.insert(categoryId, menu.categories.size());
            menu.categories.append(std::move(category));
        }
        FrontOfficeMenuProduct product;
        product.productId = rows.columnInt64(productIdColumn);
        product.productName = rows.columnText(nameColumn);
        product.productReference = rows.columnText(referenceColumn);
        product.productDescription = optionalText(rows, descriptionColumn);
        product.productImageUri = optionalText(rows, imageColumn);
        product.unitPrice = rows.columnDouble(unitPriceColumn);
        product.unit = optionalText(rows, unitColumn);
        product.availableQuantity = available;
        menu.categories[*found].products.append(std::move(product));
    }
    rows.reset();
    return menu;
}

QList<FrontOfficeProductAvailability> FrontOfficeService::menuAvailabilityForTableToken(const QString &tableToken)
{
    // Called for its exceptions alone: the menu is the same for each active table, so the returned
    // context is not used.
    requireActiveTable(tableToken);
    Statement &rows = m_database.database().cached(kMenuAvailability);
    rows.bindAll({nowTimestampText()});
    QList<FrontOfficeProductAvailability> products;
    // Reservations above the stock are shown as 0: 2 in stock with 3 reserved would otherwise give
    // -1. Unlike the full menu, this list keeps sold-out products.
    while (rows.step())
        products.append({rows.columnInt64(0), std::max(0.0, rows.columnDouble(1) - rows.columnDouble(2))});
    rows.reset();
    return products;
}

int FrontOfficeService::maxQuantityPerLine()
{
    const QString stored
        = AppSettings::read(m_database.database(), QLatin1String(AppSettings::kMaxQuantityPerLine)).value_or(QString());
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok, 10);
    // An absent setting becomes an empty text, which fails to parse like "abc" does; both give the
    // default of 20, and so do "0" and negative numbers.
    return ok && value >= 1 ? value : kDefaultMaxQuantityPerLine;
}

FrontOfficeService::Quantities FrontOfficeService::sanitizeQuantities(const Quantities &requested)
{
    Quantities allowed;
    if (requested.isEmpty())
        return allowed;
    const double perLine = maxQuantityPerLine();
    for (const auto &[productId, quantity] : requested) {
        // Drops quantities below 1, and NaN, before any stock lookup is made for them.
        if (!(quantity >= 1))
            continue;
        const double available = m_stock.availableQuantityForProduct(productId);
        // The smallest limit wins and is then rounded down: 25 requested, 20 per line and 7.5
        // available keeps 7. With 0.5 available the result is 0 and the entry is left out.
        const double kept = std::floor(std::min({quantity, perLine, available}));
        if (kept >= 1)
            allowed.append({productId, kept});
    }
    return allowed;
}
