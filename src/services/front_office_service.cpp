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

const QString kMenuRows = QStringLiteral(
    "SELECT c.id AS category_id, c.name AS category_name, p.id AS product_id, p.name AS product_name, "
    "p.reference AS product_reference, p.description AS product_description, "
    "p.image_uri AS product_image_uri, p.unit_price, p.unit, p.stock_quantity, "
    "COALESCE((SELECT SUM(r.quantity) FROM stock_reservations r "
    "WHERE r.product_id = p.id AND r.status = 'active' AND r.expires_at > ?1), 0) AS reserved_quantity "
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

FrontOfficeMenu FrontOfficeService::loadMenuForTableToken(const QString &tableToken)
{
    const QString token = tableToken.trimmed();
    if (token.isEmpty())
        throw StateError(QStringLiteral("Aucun token de table fourni."));

    SqliteConnection &connection = m_database.database();
    FrontOfficeMenu menu;
    {
        Statement &table = connection.cached(kTableByToken);
        table.bindAll({token});
        if (!table.step())
            throw StateError(QStringLiteral("Table inconnue pour ce QR code."));
        const bool active = !table.columnIsNull(4) && table.columnInt64(4) == 1;
        menu.table.id = table.columnInt64(0);
        menu.table.name = table.columnText(1);
        menu.table.reference = optionalText(table, 2);
        menu.table.qrToken = table.columnText(3);
        table.reset();
        if (!active)
            throw StateError(QStringLiteral("Cette table est actuellement inactive."));
    }

    Statement &rows = connection.cached(kMenuRows);
    rows.bindAll({nowTimestampText()});
    QHash<qint64, qsizetype> categoryIndex;
    while (rows.step()) {
        const double available = rows.columnDouble(9) - rows.columnDouble(10);
        if (!(available > 0))
            continue;
        const qint64 categoryId = rows.columnInt64(0);
        auto found = categoryIndex.constFind(categoryId);
        if (found == categoryIndex.constEnd()) {
            FrontOfficeMenuCategory category;
            category.id = categoryId;
            category.name = rows.columnIsNull(1) ? QStringLiteral("Categorie") : rows.columnText(1);
            found = categoryIndex.insert(categoryId, menu.categories.size());
            menu.categories.append(std::move(category));
        }
        FrontOfficeMenuProduct product;
        product.productId = rows.columnInt64(2);
        product.productName = rows.columnText(3);
        product.productReference = rows.columnText(4);
        product.productDescription = optionalText(rows, 5);
        product.productImageUri = optionalText(rows, 6);
        product.unitPrice = rows.columnDouble(7);
        product.unit = optionalText(rows, 8);
        product.availableQuantity = available;
        menu.categories[*found].products.append(std::move(product));
    }
    rows.reset();
    return menu;
}

int FrontOfficeService::maxQuantityPerLine()
{
    const QString stored
        = AppSettings::read(m_database.database(), QLatin1String(AppSettings::kMaxQuantityPerLine)).value_or(QString());
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok, 10);
    return ok && value >= 1 ? value : kDefaultMaxQuantityPerLine;
}

FrontOfficeService::Quantities FrontOfficeService::sanitizeQuantities(const Quantities &requested)
{
    Quantities allowed;
    if (requested.isEmpty())
        return allowed;
    const double perLine = maxQuantityPerLine();
    for (const auto &[productId, quantity] : requested) {
        if (!(quantity >= 1))
            continue;
        const double available = m_stock.availableQuantityForProduct(productId);
        const double kept = std::floor(std::min({quantity, perLine, available}));
        if (kept >= 1)
            allowed.append({productId, kept});
    }
    return allowed;
}
