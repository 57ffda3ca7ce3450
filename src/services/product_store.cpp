/*
 * Each method sends one parameterised statement to the executor it was given and turns the rows
 * into models or small structs. Lookups of one product answer nothing when no row comes back, and
 * the lists keep the order the SQL sorts by. Insert and update share editableValues, so a change
 * to the editable columns must touch both statements and that list together. No transaction is
 * opened here: a caller that reads a stock and then writes it must hold one itself.
 */
#include "services/product_store.h"

#include "common/timestamps.h"

namespace {

const QString kStockOfSql = QStringLiteral("SELECT stock_quantity FROM products WHERE id = ? LIMIT 1");
const QString kSetStockSql = QStringLiteral("UPDATE products SET stock_quantity = ?, updated_at = ? WHERE id = ?");
// The holds are summed in a subquery, not a join, so a product with several of them still gives
// one row, and COALESCE makes the NULL sum of a product without holds 0. The end time is tested
// too, so a hold past its end stops counting even while its status still reads 'active'.
const QString kInventoryRowsSql = QStringLiteral(
    "SELECT p.id, p.name, p.reference, p.stock_quantity, "
    "COALESCE((SELECT SUM(r.quantity) FROM stock_reservations r WHERE r.product_id = p.id AND r.status = 'active' "
    "AND r.expires_at > ?), 0) AS reserved_quantity FROM products p ORDER BY p.name ASC");
const QString kOutOfStockSql = QStringLiteral("SELECT name FROM products WHERE stock_quantity <= 0 ORDER BY name ASC");
const QString kProductRowSql = QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1");
// The alias keeps the category's name apart from the product's own `name`, which p.* already
// brings.
const QString kListWithCategoriesSql = QStringLiteral(
    "SELECT p.*, c.name AS category_name FROM products p INNER JOIN categories c ON c.id = p.category_id "
    "ORDER BY c.display_order ASC, p.name ASC");
const QString kReferenceTakenSql = QStringLiteral("SELECT id FROM products WHERE reference = ? LIMIT 1");
// Used when an existing product is saved: without the id test, its own unchanged reference would
// count as taken.
const QString kReferenceTakenByOtherSql
    = QStringLiteral("SELECT id FROM products WHERE reference = ? AND id != ? LIMIT 1");
// The first ten placeholders take editableValues; created_at and stock_quantity stand last because
// insert appends them.
const QString kInsertProductSql = QStringLiteral(
    "INSERT INTO products (category_id, name, reference, description, image_uri, unit_price, unit, is_active, "
    "show_in_menu, updated_at, created_at, stock_quantity) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Leaves out stock_quantity, so saving a product read some time ago cannot overwrite a stock
// movement made since.
const QString kUpdateProductSql = QStringLiteral(
    "UPDATE products SET category_id = ?, name = ?, reference = ?, description = ?, image_uri = ?, unit_price = ?, "
    "unit = ?, is_active = ?, show_in_menu = ?, updated_at = ? WHERE id = ?");
const QString kDeleteProductSql = QStringLiteral("DELETE FROM products WHERE id = ?");
// LEFT JOIN, unlike the list with categories, so a product whose category is gone is still found
// by its own name.
const QString kNamesSql = QStringLiteral("SELECT p.name, COALESCE(c.name, '') AS category_name FROM products p "
                                         "LEFT JOIN categories c ON c.id = p.category_id WHERE p.id = ? LIMIT 1");
const QString kActiveSaleItemSql
    = QStringLiteral("SELECT reference, name, unit_price FROM products WHERE id = ? AND is_active = 1 LIMIT 1");
const QString kCountInCategorySql = QStringLiteral("SELECT COUNT(*) AS total FROM products WHERE category_id = ?");

// An absent text becomes a null QVariant, kept apart from an empty text, which is passed on as a
// value.
QVariant nullableText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

// The columns that insert and update write alike, in their order in both statements.
Params editableValues(const Product &product, const QDateTime &at)
{
    // Values are bound by position, so swapping two of them would write to the wrong columns
    // without any error here. The flags go in as 1 or 0, the form that `is_active = 1` tests.
    return {product.categoryId, product.name, product.reference, nullableText(product.description),
        nullableText(product.imageUri), product.unitPrice, nullableText(product.unit), product.isActive ? 1 : 0,
        product.showInMenu ? 1 : 0, timestampText(at)};
}

} // namespace

ProductStore::ProductStore(SqlExecutor &executor)
    : m_executor(executor)
{
}

std::optional<double> ProductStore::stockOf(qint64 productId)
{
    const Rows rows = m_executor.query(kStockOfSql, {productId});
    if (rows.empty())
        return std::nullopt;
    return rows.front().value("stock_quantity").toDouble();
}

void ProductStore::setStock(qint64 productId, double quantity, const QDateTime &at)
{
    // Writes the level itself, not a difference: if the caller worked it out from stockOf, another
    // write between the two calls would be lost. An unknown product matches no row, and this
    // method does not report it.
    m_executor.execute(kSetStockSql, {quantity, timestampText(at), productId});
}

QList<InventoryRow> ProductStore::inventoryRows(const QDateTime &at)
{
    QList<InventoryRow> rows;
    for (const Row &row : m_executor.query(kInventoryRowsSql, {timestampText(at)}))
        rows.append(InventoryRow::fromRow(row));
    return rows;
}

QStringList ProductStore::outOfStockNames()
{
    QStringList names;
    for (const Row &row : m_executor.query(kOutOfStockSql))
        names << row.value("name").toString();
    return names;
}

std::optional<Product> ProductStore::find(qint64 productId)
{
    const Rows rows = m_executor.query(kProductRowSql, {productId});
    if (rows.empty())
        return std::nullopt;
    return Product::fromRow(rows.front());
}

QList<ProductListItem> ProductStore::listWithCategories()
{
    QList<ProductListItem> products;
    for (const Row &row : m_executor.query(kListWithCategoriesSql))
        products.append(ProductListItem::fromRow(row));
    return products;
}

bool ProductStore::referenceTaken(const QString &reference, std::optional<qint64> exceptId)
{
    const Rows rows = exceptId ? m_executor.query(kReferenceTakenByOtherSql, {reference, *exceptId})
                               : m_executor.query(kReferenceTakenSql, {reference});
    return !rows.empty();
}

qint64 ProductStore::insert(const Product &product, const QDateTime &at)
{
    // created_at gets the same instant as updated_at, so both are equal on a new row.
    return m_executor.insert(
        kInsertProductSql, editableValues(product, at) + Params {timestampText(at), product.stockQuantity});
}

void ProductStore::update(qint64 productId, const Product &product, const QDateTime &at)
{
    // The identifier comes last because the WHERE clause holds the final placeholder.
    m_executor.execute(kUpdateProductSql, editableValues(product, at) + Params {productId});
}

void ProductStore::remove(qint64 productId)
{
    m_executor.execute(kDeleteProductSql, {productId});
}

std::optional<ProductStore::Names> ProductStore::namesOf(qint64 productId)
{
    const Rows rows = m_executor.query(kNamesSql, {productId});
    if (rows.empty())
        return std::nullopt;
    return Names {rows.front().value("name").toString(), rows.front().value("category_name").toString()};
}

std::optional<ProductStore::SaleItem> ProductStore::activeSaleItem(qint64 productId)
{
    // An inactive product and an unknown one give the same empty answer, so the caller cannot tell
    // them apart.
    const Rows rows = m_executor.query(kActiveSaleItemSql, {productId});
    if (rows.empty())
        return std::nullopt;
    const Row &row = rows.front();
    return SaleItem {
        row.value("reference").toString(), row.value("name").toString(), row.value("unit_price").toDouble()};
}

qint64 ProductStore::countInCategory(qint64 categoryId)
{
    // COUNT(*) gives a row even for an unknown category, so an empty category already counts as 0
    // before the fallback applies.
    return firstIntValueFromQueryResult(m_executor.query(kCountInCategorySql, {categoryId})).value_or(0);
}
