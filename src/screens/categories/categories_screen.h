#pragma once

#include "models/category.h"
#include "screens/categories/category_form_dialog.h"
#include "screens/shared/record_list_screen.h"
#include "services/category_admin_service.h"

class DatabaseHelper;

// The "Categories" section: the menu categories in display order, one card each with its state and
// a menu to edit or delete it, and a button to create one.
class CategoriesScreen : public RecordListScreen<Category, CategoryFormDialog> {
    Q_OBJECT
public:
    explicit CategoriesScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    // The cards of the categories shown, in their order.
    QList<QWidget *> categoryCards() const { return cards(); }

private:
    QList<Category> readRecords() override;
    QWidget *recordCard(const Category &category, QWidget *parent) override;
    CategoryFormData formStart(const std::optional<Category> &category) const override;
    void store(std::optional<qint64> id, const CategoryFormData &data) override;
    void erase(qint64 id) override;

    DatabaseHelper &m_database;
    CategoryAdminService m_service;
};
