#pragma once

#include "models/product.h"

// A product with the name of its category, for the products screen.
struct ProductListItem {
    Product product;
    QString categoryName;

    // A `products` row with the category's name as `category_name`.
    static ProductListItem fromMap(const QVariantMap &map);
    static ProductListItem fromRow(const Row &row) { return fromMap(row.toMap()); }
};
