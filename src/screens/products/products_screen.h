#pragma once

#include "models/product_list_item.h"
#include "services/product_admin_service.h"
#include "services/product_image_service.h"

#include <QList>
#include <QWidget>

#include <optional>

class DatabaseHelper;
class EmptyState;
class LazyCardColumn;
class ProductCard;
class QPushButton;
class ScreenFrame;
struct ProductFormData;

// The "Produits" section: the catalogue as one card per product (by category order, then name), with
// the actions to create, edit and delete a product through the product form. The list loads when the
// screen is created and again after each successful save or delete.
class ProductsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductsScreen(QWidget *parent = nullptr);
    explicit ProductsScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    bool isLoading() const;
    // The error panel after a failed load, else null.
    EmptyState *errorState() const;
    // The "Aucun produit" panel of an empty catalogue, else null.
    EmptyState *emptyState() const { return m_empty; }
    // The cards created so far, in list order: a card is created when it comes near the view.
    QList<ProductCard *> cards() const;
    // The products listed.
    QList<ProductListItem> products() const { return m_items; }
    // The card of the product with this name (created and scrolled to), else null.
    ProductCard *cardFor(const QString &name);
    QPushButton *newProductButton() const { return m_newProduct; }

Q_SIGNALS:
    // A load has ended, with the list or with the error panel.
    void loaded();

private:
    void reload();
    void load();
    void showProducts(const QList<ProductListItem> &products);
    void openProductDialog(const std::optional<ProductListItem> &entry);
    void saveProduct(const ProductFormData &data, const std::optional<ProductListItem> &entry);
    void deleteProduct(const ProductListItem &entry);

    ProductAdminService m_products;
    ProductImageService m_images;
    ScreenFrame *m_frame;
    QPushButton *m_newProduct = nullptr;
    EmptyState *m_empty = nullptr;
    LazyCardColumn *m_list = nullptr;
    QList<ProductListItem> m_items;
};
