#include "services/product_admin_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "database/transaction.h"

namespace {

const QString kListProductsSql = QStringLiteral(
    "SELECT p.*, c.name AS category_name FROM products p INNER JOIN categories c ON c.id = p.category_id "
    "ORDER BY c.display_order ASC, p.name ASC");
const QString kActiveCategoriesSql
    = QStringLiteral("SELECT * FROM categories WHERE is_active = 1 ORDER BY display_order ASC, name ASC");
const QString kProductReferenceTakenSql = QStringLiteral("SELECT id FROM products WHERE reference = ? LIMIT 1");
const QString kProductReferenceTakenByOtherSql
    = QStringLiteral("SELECT id FROM products WHERE reference = ? AND id != ? LIMIT 1");
const QString kInsertProductSql = QStringLiteral(
    "INSERT INTO products (category_id, name, reference, description, image_uri, unit_price, unit, is_active, "
    "show_in_menu, updated_at, created_at, stock_quantity) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kUpdateProductSql = QStringLiteral(
    "UPDATE products SET category_id = ?, name = ?, reference = ?, description = ?, image_uri = ?, unit_price = ?, "
    "unit = ?, is_active = ?, show_in_menu = ?, updated_at = ? WHERE id = ?");
const QString kUpdateProductStockSql = QStringLiteral("UPDATE products SET stock_quantity = ? WHERE id = ?");
const QString kProductStockSql = QStringLiteral("SELECT stock_quantity FROM products WHERE id = ? LIMIT 1");
const QString kProductRowSql = QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1");
const QString kDeleteProductSql = QStringLiteral("DELETE FROM products WHERE id = ?");
const std::array<QString, 3> kReferenceCountSql = {
    QStringLiteral("SELECT COUNT(*) AS total FROM order_items WHERE product_id = ?"),
    QStringLiteral("SELECT COUNT(*) AS total FROM stock_reservations WHERE product_id = ?"),
    QStringLiteral("SELECT COUNT(*) AS total FROM payment_attempt_items WHERE product_id = ?"),
};

QVariant textOrNull(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
}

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
    QList<ProductListItem> products;
    for (const Row &row : m_database.database().query(kListProductsSql))
        products.append(ProductListItem::fromRow(row));
    return products;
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
    if (draft.unitPrice < 0)
        throw StateError(QStringLiteral("Le prix unitaire doit être positif."));
    if (draft.stockQuantity && *draft.stockQuantity < 0)
        throw StateError(QStringLiteral("Le stock initial ne peut pas être négatif."));

    SqliteConnection &db = m_database.database();
    const Rows taken = draft.id ? db.query(kProductReferenceTakenByOtherSql, {reference, *draft.id})
                                : db.query(kProductReferenceTakenSql, {reference});
    if (!taken.empty())
        throw StateError(QStringLiteral("Cette référence produit existe déjà."));

    const QDateTime savedAt = Clock::now();
    const QString savedText = timestampText(savedAt);
    const Params values = {draft.categoryId, name, reference, textOrNull(draft.description),
        textOrNull(draft.imageUri.value_or(QString())), draft.unitPrice, textOrNull(draft.unit), draft.isActive ? 1 : 0,
        draft.showInMenu ? 1 : 0, savedText};

    qint64 id = 0;
    Transaction transaction(db);
    if (!draft.id) {
        const double stock = draft.stockQuantity.value_or(0);
        id = transaction.insert(kInsertProductSql, values + Params {savedText, stock});
        m_history.recordProductDeltaInExecutor(transaction, id, savedAt, stock, stock, 0);
    } else {
        id = *draft.id;
        const Rows stored = transaction.query(kProductStockSql, {id});
        if (stored.empty())
            throw editedProductNotFound(id);
        transaction.execute(kUpdateProductSql, values + Params {id});
        // Sales may have lowered the stock since the form was opened: only a level the manager typed is
        // written, and its movement runs from the stock stored now.
        if (draft.stockQuantity) {
            const double previous = stored.front().value("stock_quantity").toDouble();
            transaction.execute(kUpdateProductStockSql, {*draft.stockQuantity, id});
            m_history.recordProductDeltaInExecutor(
                transaction, id, savedAt, *draft.stockQuantity - previous, *draft.stockQuantity, previous);
        }
    }
    transaction.commit();
    return productById(id);
}

void ProductAdminService::deleteProduct(qint64 id)
{
    SqliteConnection &db = m_database.database();
    for (const QString &sql : kReferenceCountSql) {
        if (firstIntValueFromQueryResult(db.query(sql, {id})).value_or(0) > 0)
            throw StateError(
                QStringLiteral("Impossible de supprimer ce produit car il est déjà utilisé dans l’historique."));
    }
    db.execute(kDeleteProductSql, {id});
}

Product ProductAdminService::productById(qint64 id)
{
    const Rows rows = m_database.database().query(kProductRowSql, {id});
    if (rows.empty())
        throw editedProductNotFound(id);
    return Product::fromRow(rows.front());
}
