/*
 * Backs the product screens: lists products and categories, saves a product from a form draft and
 * deletes one that nothing refers to. Saving validates the draft first, then writes the product
 * and its stock movement through one transaction, and finally reads the record back for the
 * caller. Creation and editing share the validation and the field copying, but part ways on stock:
 * a new product always gets a level, an existing one only when the draft holds one.
 */
#include "services/product_admin_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "database/transaction.h"
#include "services/product_store.h"
#include "services/stock_reservation_store.h"

namespace {

const QString kActiveCategoriesSql
    = QStringLiteral("SELECT * FROM categories WHERE is_active = 1 ORDER BY display_order ASC, name ASC");
// The tables whose rows keep a product from being deleted, besides the reservations.
const std::array<QString, 2> kSoldProductCountSql = {
    QStringLiteral("SELECT COUNT(*) AS total FROM order_items WHERE product_id = ?"),
    QStringLiteral("SELECT COUNT(*) AS total FROM payment_attempt_items WHERE product_id = ?"),
};

// Turns blank text into an absent value, so that an optional field left empty or filled with
// spaces is not kept as an empty string.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Builds the error without throwing it; the `throw` stays visible at each call.
StateError editedProductNotFound(qint64 id)
{
    return StateError(QStringLiteral("Produit %1 introuvable.").arg(id));
}

} // namespace

ProductAdminService::ProductAdminService(DatabaseHelper &database)
    : m_database(database)
    , m_history(database)
{
}

QList<ProductListItem> ProductAdminService::listProducts()
{
    return ProductStore(m_database.database()).listWithCategories();
}

QList<Category> ProductAdminService::activeCategories()
{
    QList<Category> categories;
    for (const Row &row : m_database.database().query(kActiveCategoriesSql))
        categories.append(Category::fromRow(row));
    return categories;
}

Product ProductAdminService::saveProduct(const ProductDraft &draft)
{
    const QString name = draft.name.trimmed();
    const QString reference = draft.reference.trimmed();
    if (name.isEmpty())
        throw StateError(QStringLiteral("Le nom du produit est obligatoire."));
    if (reference.isEmpty())
        throw StateError(QStringLiteral("La référence du produit est obligatoire."));
    // Zero passes, so a free product is accepted; the same holds for the stock level below.
    if (draft.unitPrice < 0)
        throw StateError(QStringLiteral("Le prix unitaire doit être positif."));
    if (draft.stockQuantity && *draft.stockQuantity < 0)
        throw StateError(QStringLiteral("Le stock initial ne peut pas être négatif."));

    SqliteConnection &db = m_database.database();
    if (ProductStore(db).referenceTaken(reference, draft.id))
        throw StateError(QStringLiteral("Cette référence produit existe déjà."));

    // Taken once, so the product row and its stock movement carry the same time.
    const QDateTime savedAt = Clock::now();
    Product product;
    product.categoryId = draft.categoryId;
    product.name = name;
    product.reference = reference;
    product.description = trimmedOrNone(draft.description);
    product.imageUri = trimmedOrNone(draft.imageUri.value_or(QString()));
    product.unitPrice = draft.unitPrice;
    product.unit = trimmedOrNone(draft.unit);
    product.isActive = draft.isActive;
    product.showInMenu = draft.showInMenu;

    qint64 id = 0;
    Transaction transaction(db);
    ProductStore products(transaction);
    if (!draft.id) {
        product.stockQuantity = draft.stockQuantity.value_or(0);
        id = products.insert(product, savedAt);
        // The last three values are the change, the new level and the level before. A first stock
        // of 12 is passed as 12, 12, 0; with no typed level, a movement of 0, 0, 0 is still
        // recorded.
        m_history.recordProductDeltaInExecutor(
            transaction, id, savedAt, product.stockQuantity, product.stockQuantity, 0);
    } else {
        id = *draft.id;
        // Must be read before setStock() below, or the change would always come out as 0. It also
        // detects a product deleted since the form was opened, before anything is written.
        const std::optional<double> previous = products.stockOf(id);
        if (!previous)
            throw editedProductNotFound(id);
        // `product.stockQuantity` is not filled in on this path; an edited level goes through
        // setStock() alone.
        products.update(id, product, savedAt);
        // Sales may have lowered the stock since the form was opened: only a level the manager typed is
        // written, and its movement runs from the stock stored now.
        if (draft.stockQuantity) {
            products.setStock(id, *draft.stockQuantity, savedAt);
            // With 8 in stock and 5 typed, the movement is -3, 5, 8.
            m_history.recordProductDeltaInExecutor(
                transaction, id, savedAt, *draft.stockQuantity - *previous, *draft.stockQuantity, *previous);
        }
    }
    transaction.commit();
    return productById(id);
}

void ProductAdminService::deleteProduct(qint64 id)
{
    SqliteConnection &db = m_database.database();
    bool referenced = StockReservationStore(db).countForProduct(id) > 0;
    // Once one reference is found, the short-circuit skips the remaining counts.
    for (const QString &sql : kSoldProductCountSql)
        referenced = referenced || firstIntValueFromQueryResult(db.query(sql, {id})).value_or(0) > 0;
    if (referenced)
        throw StateError(
            QStringLiteral("Impossible de supprimer ce produit car il est déjà utilisé dans l’historique."));
    ProductStore(db).remove(id);
}

Product ProductAdminService::productById(qint64 id)
{
    const std::optional<Product> product = ProductStore(m_database.database()).find(id);
    if (!product)
        throw editedProductNotFound(id);
    return *product;
}
