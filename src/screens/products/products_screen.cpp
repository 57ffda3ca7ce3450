/*
 * Lists the catalogue as one card per product and runs the create, edit and delete actions started
 * from it. A load reads the list through a reader connection, then showProducts() keeps it in
 * m_items and builds the page, whose cards look their product up there by index. Creating and
 * editing share one dialog path, told apart by whether an entry is passed. A successful save or
 * delete ends in reload(), so the list comes from the database again and is not patched in place.
 */
#include "screens/products/products_screen.h"

#include "common/parse_decimal.h"
#include "database/database_helper.h"
#include "database/database_readers.h"
#include "screens/products/product_card.h"
#include "screens/products/product_form_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/header_card.h"
#include "widgets/lazy_card_column.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/theme.h"

#include <QPushButton>
#include <QVBoxLayout>

ProductsScreen::ProductsScreen(DatabaseHelper &database, ImageLoader &imageLoader, QWidget *parent)
    : DataScreen(parent)
    , m_database(database)
    , m_imageLoader(imageLoader)
    , m_products(database)
{
}

QList<ProductCard *> ProductsScreen::cards() const
{
    // Empty before the first page and for an empty catalogue, since m_list is null in both cases.
    // The cast holds because the factory in showProducts() creates nothing but ProductCard
    // widgets.
    QList<ProductCard *> cards;
    if (m_list) {
        for (QWidget *widget : m_list->createdWidgets())
            cards.append(static_cast<ProductCard *>(widget));
    }
    return cards;
}

ProductCard *ProductsScreen::cardFor(const QString &name)
{
    // Position i in m_items is also the card's index in the column, so a match can be handed
    // straight to ensureVisible(). If two products share a name, the first one listed wins.
    for (int i = 0; m_list && i < m_items.size(); ++i) {
        if (m_items.at(i).product.name == name)
            return static_cast<ProductCard *>(m_list->ensureVisible(i));
    }
    return nullptr;
}

QString ProductsScreen::loadErrorTitle() const
{
    return QStringLiteral("Impossible de charger les produits");
}

void ProductsScreen::forgetPage()
{
    // The pointers refer to widgets of the page being dropped, so they are reset together with the
    // items, and the accessors then report an empty screen.
    m_items.clear();
    m_list = nullptr;
    m_empty = nullptr;
    m_newProduct = nullptr;
}

// The read builds its own ProductAdminService on the reader it is given; m_products stays bound to
// m_database and serves the dialogs and the writes.
void ProductsScreen::load()
{
    // Hundreds of products with their photos: megabytes read from the file.
    readThenShow<QList<ProductListItem>>(
        m_database.readers(), [](DatabaseHelper &reader) { return ProductAdminService(reader).listProducts(); },
        [this](const QList<ProductListItem> &products) { showProducts(products); });
}

void ProductsScreen::showProducts(const QList<ProductListItem> &products)
{
    QWidget *page = frame()->newPage();
    QVBoxLayout *column = frame()->pageLayout();
    // Must be set before setItems(), because the factory below reads m_items whenever it builds a
    // card.
    m_items = products;
    m_list = nullptr;
    m_empty = nullptr;

    auto *header = new HeaderCard(QStringLiteral("Produits"),
        QStringLiteral("Ajoutez, corrigez, illustrez et masquez les produits sans quitter l’interface admin."), page);
    m_newProduct = new QPushButton(QStringLiteral("Nouveau produit"), header);
    m_newProduct->setIcon(AppIcons::icon(AppIcon::Add, Theme::onPrimary(), Theme::kIconSm));
    connect(m_newProduct, &QPushButton::clicked, this, [this] { openProductDialog(std::nullopt); });
    header->addAction(m_newProduct);
    column->addWidget(header);

    if (products.isEmpty()) {
        m_empty = addEmptyCard(AppIcon::Lunch, QStringLiteral("Aucun produit"),
            QStringLiteral("Ajoutez un produit pour commencer à composer le menu."));
    } else {
        // Hundreds of products open at once: only the cards near the view are built.
        m_list = new LazyCardColumn(ScreenFrame::kBlockSpacing, page);
        // The factory can run long after this method has returned, as the user scrolls, so it
        // reads m_items and not the products parameter. Each card's actions hold their own copy of
        // the item, which stays valid when a reload replaces the list.
        m_list->setItems(int(products.size()), [this](int index, QWidget *parent) -> QWidget * {
            const ProductListItem item = m_items.at(index);
            auto *card = new ProductCard(item, m_imageLoader, parent);
            connect(card, &ProductCard::editRequested, this, [this, item] { openProductDialog(item); });
            connect(card, &ProductCard::deleteRequested, this, [this, item] { deleteProduct(item); });
            return card;
        });
        column->addWidget(m_list);
    }
    column->addStretch(1);
    frame()->showPage();
}

void ProductsScreen::openProductDialog(const std::optional<ProductListItem> &entry)
{
    QList<Category> categories;
    try {
        categories = m_products.activeCategories();
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        return;
    }
    // This comes before the look at entry, so editing an existing product also needs at least one
    // active category.
    if (categories.isEmpty()) {
        MessageBar::showError(this, QStringLiteral("Créez au moins une catégorie active avant d’ajouter un produit."));
        return;
    }

    const ProductFormData start
        = entry ? ProductFormData::forProduct(entry->product) : ProductFormData::forNewProduct(categories);
    auto *dialog
        = new ProductFormDialog(entry ? QStringLiteral("Modifier le produit") : QStringLiteral("Nouveau produit"),
            categories, start, m_imageLoader, this);
    // open() returns at once and the dialog outlives this method; it deletes itself on closing,
    // and the lambdas capture entry by value.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Saved before the dialog closes: a refusal stays in it with everything typed.
    dialog->setSaver([this, dialog, entry] { saveProduct(dialog->result(), entry); });
    connect(dialog, &QDialog::accepted, this, [this, entry] {
        reload();
        MessageBar::showSuccess(this, entry ? QStringLiteral("Produit mis a jour.") : QStringLiteral("Produit cree."));
    });
    dialog->open();
}

void ProductsScreen::saveProduct(const ProductFormData &data, const std::optional<ProductListItem> &entry)
{
    ProductDraft draft;
    if (entry)
        draft.id = entry->product.id;
    draft.categoryId = data.categoryId;
    draft.name = data.name;
    draft.reference = data.reference;
    draft.description = data.description;
    // Removal wins over a typed source; a typed source replaces the current image.
    if (data.removeImage)
        draft.imageUri = std::nullopt;
    else if (!data.newImageSource.trimmed().isEmpty())
        draft.imageUri = m_images.normalizeImageSource(data.newImageSource);
    else
        draft.imageUri = entry ? data.currentImage : std::nullopt;
    // The form let through only numbers of this form.
    draft.unitPrice = parseDecimal(data.unitPrice).value_or(0);
    draft.unit = data.unit;
    // A stock level left as the form showed it is not written back: what was sold while the form was
    // open stays sold.
    const std::optional<double> typedStock = parseDecimal(data.stockQuantity);
    // The comparison uses the form's starting text parsed back, not the stored number, so rounding
    // for display does not count as an edit. Example: the form opened on 12 and two were sold
    // meanwhile; leaving 12 keeps the draft's stock unset and the database stays at 10, while
    // typing 15 writes 15.
    if (!entry || typedStock != parseDecimal(ProductFormData::forProduct(entry->product).stockQuantity))
        draft.stockQuantity = typedStock.value_or(0);
    draft.isActive = data.isActive;
    draft.showInMenu = data.showInMenu;
    m_products.saveProduct(draft);
}

void ProductsScreen::deleteProduct(const ProductListItem &entry)
{
    // Copied out because the confirmation runs later, when the entry reference may be gone.
    const qint64 id = entry.product.id.value_or(0);
    ConfirmDialog::ask(
        this, QStringLiteral("Supprimer le produit"),
        QStringLiteral("Supprimer \"%1\" ? Cette action ne sera possible que si le produit n’a jamais été utilisé.")
            .arg(entry.product.name),
        QStringLiteral("Supprimer"),
        [this, id] {
            try {
                m_products.deleteProduct(id);
            } catch (const std::exception &error) {
                // A refused deletion shows its error and returns before reload(), leaving the list
                // as it was.
                MessageBar::showError(this, error);
                return;
            }
            reload();
            MessageBar::showSuccess(this, QStringLiteral("Produit supprime."));
        },
        true);
}
