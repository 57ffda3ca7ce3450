#pragma once

#include "models/product_list_item.h"
#include "services/product_admin_service.h"
#include "services/product_image_service.h"
#include "widgets/data_screen.h"

#include <QList>

#include <optional>

class DatabaseHelper;
class EmptyState;
class ImageLoader;
class LazyCardColumn;
class ProductCard;
class QPushButton;
struct ProductFormData;

// The "Produits" section: the catalogue as one card per product (by category order, then name), with
// the actions to create, edit and delete a product through the product form. The list loads when the
// screen is created and again after each successful save or delete, read off the event loop.
class ProductsScreen : public DataScreen {
    Q_OBJECT
public:
    ProductsScreen(DatabaseHelper &database, ImageLoader &imageLoader, QWidget *parent = nullptr);

    // The "Aucun produit" panel of an empty catalogue, else null.
    EmptyState *emptyState() const { return m_empty; }
    // The cards created so far, in list order: a card is created when it comes near the view.
    QList<ProductCard *> cards() const;
    // The products listed.
    QList<ProductListItem> products() const { return m_items; }
    // The card of the product with this name (created and scrolled to), else null.
    ProductCard *cardFor(const QString &name);
    QPushButton *newProductButton() const { return m_newProduct; }

private:
    void load() override;
    void showProducts(const QList<ProductListItem> &products);
    QString loadErrorTitle() const override;
    void forgetPage() override;
    void openProductDialog(const std::optional<ProductListItem> &entry);
    // Writes the form's product; throws to refuse (the dialog then stays open).
    void saveProduct(const ProductFormData &data, const std::optional<ProductListItem> &entry);
    void deleteProduct(const ProductListItem &entry);

    DatabaseHelper &m_database;
    ImageLoader &m_imageLoader;
    ProductAdminService m_products;
    ProductImageService m_images;
    QPushButton *m_newProduct = nullptr;
    EmptyState *m_empty = nullptr;
    LazyCardColumn *m_list = nullptr;
    QList<ProductListItem> m_items;
};
