/*
 * Builds a product from a map keyed by column name, the path shared by plain rows and joined list
 * rows. Columns that may be null go through optionalText and become empty optionals; a missing key
 * reads as null too.
 */
#include "models/product.h"

#include "common/timestamps.h"

namespace {

std::optional<QString> optionalText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

Product Product::fromMap(const QVariantMap &map)
{
    Product product;
    const QVariant id = map.value(QStringLiteral("id"));
    // Converting a null id would give 0, which looks like a stored id, so it is left absent.
    if (!id.isNull())
        product.id = id.toLongLong();
    product.categoryId = map.value(QStringLiteral("category_id")).toLongLong();
    product.name = map.value(QStringLiteral("name")).toString();
    product.reference = map.value(QStringLiteral("reference")).toString();
    product.description = optionalText(map.value(QStringLiteral("description")));
    product.imageUri = optionalText(map.value(QStringLiteral("image_uri")));
    product.unitPrice = map.value(QStringLiteral("unit_price")).toDouble();
    product.unit = optionalText(map.value(QStringLiteral("unit")));
    product.stockQuantity = map.value(QStringLiteral("stock_quantity")).toDouble();
    // Only 1 reads as true: a null or missing column gives false here, not the struct's default of
    // true.
    product.isActive = map.value(QStringLiteral("is_active")).toLongLong() == 1;
    product.showInMenu = map.value(QStringLiteral("show_in_menu")).toLongLong() == 1;
    product.createdAt = parseTimestamp(map.value(QStringLiteral("created_at")).toString());
    product.updatedAt = parseTimestamp(map.value(QStringLiteral("updated_at")).toString());
    return product;
}
