#pragma once

#include "database/sqlite_connection.h"
#include "models/inventory_row.h"
#include "models/product.h"
#include "models/product_list_item.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rows of `products`, their stock included: every statement that reads or writes them, through the
// connection or the caller's transaction. Knows no rule; the services decide what to write and what to
// refuse.
class ProductStore {
public:
    // What the history copies of a product when its stock moves.
    struct Names {
        QString name;
        QString categoryName; // empty for a product whose category is gone
    };
    // What a sale copies of an active product.
    struct SaleItem {
        QString reference;
        QString name;
        double unitPrice = 0;
    };

    explicit ProductStore(SqlExecutor &executor);

    // The physical stock of the product; nothing for an unknown product.
    std::optional<double> stockOf(qint64 productId);
    // The one write of a stock level: `updated_at` moves with it.
    void setStock(qint64 productId, double quantity, const QDateTime &at);
    // Every product, active or not, by name, with its stock and the quantity that the active reservations
    // ending after `at` hold.
    QList<InventoryRow> inventoryRows(const QDateTime &at);
    // The names of the products whose stock is 0 or below, by name.
    QStringList outOfStockNames();

    std::optional<Product> find(qint64 productId);
    // Every product whose category exists, by category display order then product name.
    QList<ProductListItem> listWithCategories();
    // Whether a product other than `exceptId` already has this reference.
    bool referenceTaken(const QString &reference, std::optional<qint64> exceptId = std::nullopt);
    // Stores a new product, its stock as given, created and updated at `at`; returns its identifier.
    qint64 insert(const Product &product, const QDateTime &at);
    // Writes everything but the identifier, the stock and the creation time.
    void update(qint64 productId, const Product &product, const QDateTime &at);
    void remove(qint64 productId);

    std::optional<Names> namesOf(qint64 productId);
    // The product when it exists and is active.
    std::optional<SaleItem> activeSaleItem(qint64 productId);
    qint64 countInCategory(qint64 categoryId);

private:
    SqlExecutor &m_executor;
};
