#pragma once

#include "database/database_helper.h"
#include "models/category.h"
#include "models/product.h"
#include "models/product_list_item.h"
#include "services/inventory_history_service.h"

#include <QList>

#include <optional>

// What the product form hands to ProductAdminService::saveProduct. Texts are trimmed by the service.
struct ProductDraft {
    std::optional<qint64> id; // absent: a new product
    qint64 categoryId = 0;
    QString name;
    QString reference;
    QString description;
    std::optional<QString> imageUri; // already normalised (ProductImageService)
    double unitPrice = 0;
    QString unit;
    // The stock level the manager typed; absent when the field was left alone, which keeps the stored
    // stock of an existing product as it is (a new product then starts at 0).
    std::optional<double> stockQuantity;
    bool isActive = true;
    bool showInMenu = true;
};

// Lists, saves and deletes products. Saving a typed stock level also logs the movement in the inventory
// history, in the same transaction.
class ProductAdminService {
public:
    explicit ProductAdminService(DatabaseHelper &database);

    // Every product whose category exists, by category display order then product name.
    QList<ProductListItem> listProducts();
    // The active categories, offered by the product form.
    QList<Category> activeCategories();
    // Validates, writes the product and, when a stock level is given, that level with its movement from
    // the stock stored at that moment, atomically; returns the stored record.
    Product saveProduct(const ProductDraft &draft);
    // Refused once an order line, a reservation (of any status) or a payment line refers to the product.
    void deleteProduct(qint64 id);

private:
    Product productById(qint64 id);

    DatabaseHelper &m_database;
    InventoryHistoryService m_history;
};
