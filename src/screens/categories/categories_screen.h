#pragma once

#include "models/category.h"
#include "services/category_admin_service.h"

#include <QList>
#include <QWidget>

#include <optional>

class DatabaseHelper;
class ScreenFrame;
struct CategoryFormData;

// The "Categories" section: the menu categories in display order, one card each with its state and
// a menu to edit or delete it, and a button to create one. Every change goes through the dialog or
// the confirmation, then reloads the list and reports in the window's message bar.
class CategoriesScreen : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesScreen(QWidget *parent = nullptr);
    explicit CategoriesScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    bool isLoading() const;
    // The cards of the categories shown, in their order.
    QList<QWidget *> categoryCards() const;
    ScreenFrame *frame() const { return m_frame; }

Q_SIGNALS:
    // The list was read (or failed to be), and the screen shows it.
    void loaded();

private:
    void reload();
    void showCategories(const QList<Category> &categories);
    QWidget *categoryCard(const Category &category, QWidget *parent);
    void openForm(const std::optional<Category> &category);
    void save(std::optional<qint64> id, const CategoryFormData &data);
    void confirmDeletion(const Category &category);
    void remove(qint64 id);

    CategoryAdminService m_service;
    ScreenFrame *m_frame;
    QList<QWidget *> m_cards;
};
