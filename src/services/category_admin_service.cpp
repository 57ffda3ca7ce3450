/*
 * Lists, saves and deletes menu categories and assigns them a preparation station. Input and
 * dependencies are checked before any write, and a refusal is thrown as a StateError carrying a
 * French message. A save reads its row back, so the caller receives what the database holds.
 */
#include "services/category_admin_service.h"

#include "common/errors.h"
#include "common/timestamps.h"
#include "services/product_store.h"

namespace {

// Categories sharing a display order are sorted by name.
const QString kListCategoriesSql = QStringLiteral("SELECT * FROM categories ORDER BY display_order ASC, name ASC");
const QString kInsertCategorySql = QStringLiteral(
    "INSERT INTO categories (name, display_order, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?)");
// Leaves created_at and station_id alone, so saving a category keeps its station.
const QString kUpdateCategorySql
    = QStringLiteral("UPDATE categories SET name = ?, display_order = ?, is_active = ?, updated_at = ? WHERE id = ?");
const QString kCategoryRowSql = QStringLiteral("SELECT * FROM categories WHERE id = ? LIMIT 1");
const QString kDeleteCategorySql = QStringLiteral("DELETE FROM categories WHERE id = ?");
const QString kSetStationSql = QStringLiteral("UPDATE categories SET station_id = ? WHERE id = ?");
// A removed station can still have a row, marked by removed_at, so finding the id is not enough.
const QString kStationInUseSql = QStringLiteral("SELECT COUNT(*) FROM stations WHERE id = ? AND removed_at IS NULL");

} // namespace

CategoryAdminService::CategoryAdminService(DatabaseHelper &database)
    : m_database(database)
{
}

QList<Category> CategoryAdminService::listCategories()
{
    QList<Category> categories;
    for (const Row &row : m_database.database().query(kListCategoriesSql))
        categories.append(Category::fromRow(row));
    return categories;
}

Category CategoryAdminService::saveCategory(
    std::optional<qint64> id, const QString &name, int displayOrder, bool isActive)
{
    // The trimmed name is both checked and stored: "  Plats " is saved as "Plats", and a name of
    // spaces alone is refused.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw StateError(QStringLiteral("Le nom de la catégorie est obligatoire."));
    // Zero is accepted; -1 is refused.
    if (displayOrder < 0)
        throw StateError(QStringLiteral("L’ordre d’affichage doit être positif."));

    SqliteConnection &db = m_database.database();
    const QString now = nowTimestampText();
    qint64 storedId = 0;
    if (id) {
        db.execute(kUpdateCategorySql, {trimmed, displayOrder, isActive ? 1 : 0, now, *id});
        storedId = *id;
    } else {
        storedId = db.insert(kInsertCategorySql, {trimmed, displayOrder, isActive ? 1 : 0, now, now});
    }
    // An update with an unknown id changes no row and raises nothing by itself; this read then
    // finds no row and throws, so the caller still learns of it.
    return Category::fromRow(categoryRow(storedId));
}

void CategoryAdminService::deleteCategory(qint64 id)
{
    SqliteConnection &db = m_database.database();
    // Counted before the delete, so a category that still has products is refused and its row
    // stays.
    if (ProductStore(db).countInCategory(id) > 0)
        throw StateError(
            QStringLiteral("Impossible de supprimer cette catégorie tant que des produits y sont rattachés."));
    // An id that matches no category deletes nothing and is not reported.
    db.execute(kDeleteCategorySql, {id});
}

Row CategoryAdminService::categoryRow(qint64 id)
{
    Rows rows = m_database.database().query(kCategoryRowSql, {id});
    if (rows.empty())
        throw StateError(QStringLiteral("Catégorie %1 introuvable.").arg(id));
    return rows.front();
}

// Passing no station skips the check and clears the assignment. Unlike a save, this leaves
// updated_at unchanged, and an unknown category id goes unreported because no row is read back.
void CategoryAdminService::setCategoryStation(qint64 id, std::optional<qint64> stationId)
{
    SqliteConnection &db = m_database.database();
    if (stationId && firstIntValueFromQueryResult(db.query(kStationInUseSql, {*stationId})).value_or(0) == 0)
        throw StateError(QStringLiteral("Ce poste de préparation n’existe plus."));
    db.execute(kSetStationSql, {stationId ? QVariant(*stationId) : QVariant(), id});
}
