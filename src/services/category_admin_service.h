#pragma once

#include "database/database_helper.h"
#include "models/category.h"

#include <QList>

#include <optional>

// Lists, saves and deletes the menu categories (desktop screens only).
class CategoryAdminService {
public:
    explicit CategoryAdminService(DatabaseHelper &database);

    // Every category, active or not, by display order then name.
    QList<Category> listCategories();
    // Inserts when `id` is absent, otherwise updates that row; returns the stored record.
    Category saveCategory(std::optional<qint64> id, const QString &name, int displayOrder, bool isActive);
    // The station its next lines go to (absent: the fallback); refused for a station no longer in use.
    void setCategoryStation(qint64 id, std::optional<qint64> stationId);
    // Refused while a product still belongs to the category; an unknown identifier is no error.
    void deleteCategory(qint64 id);

private:
    Row categoryRow(qint64 id);

    DatabaseHelper &m_database;
};
