/*
 * Reads one joined row twice: as a product, then for its category name.
 */
#include "models/product_list_item.h"

ProductListItem ProductListItem::fromMap(const QVariantMap &map)
{
    return ProductListItem {Product::fromMap(map), map.value(QStringLiteral("category_name")).toString()};
}
