#pragma once

#include "models/category.h"
#include "models/product.h"
#include "widgets/form_dialog.h"

#include <QList>
#include <QPointer>

#include <optional>

class ImageLoader;
class ProductImageTile;
class QCheckBox;
class QFileDialog;
class QPlainTextEdit;
class QTimer;
class SwitchTile;

// What the product form starts from and hands back: the texts as typed (untrimmed).
struct ProductFormData {
    qint64 categoryId = 0;
    QString name;
    QString reference;
    QString description;
    std::optional<QString> currentImage; // the stored image, never changed by the form
    QString newImageSource;
    bool removeImage = false;
    QString unitPrice;
    QString unit;
    QString stockQuantity = QStringLiteral("0");
    bool isActive = true;
    bool showInMenu = true;

    // A new product: the first active category, blank price, stock "0", active and shown in the menu.
    static ProductFormData forNewProduct(const QList<Category> &categories);
    // An existing product, its price rounded to a whole number, its stock as it is (up to two decimals).
    static ProductFormData forProduct(const Product &product);
};

// The product form (520 wide): a live preview of the picture, the category, the texts, the image
// source with "Parcourir", the removal of the current image, price, unit, stock and the two switches.
// "Enregistrer" checks name, reference, price and stock and closes only when all four are valid.
class ProductFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    // A web address typed in the image field is previewed once typing pauses this long.
    static constexpr int kAddressPreviewDelayMs = 500;

    ProductFormDialog(const QString &title, const QList<Category> &categories, const ProductFormData &start,
        ImageLoader &images, QWidget *parent);

    // The form's current values (meaningful once accepted).
    ProductFormData result() const;
    // What the preview shows: nothing when the removal is ticked, else the typed source, else the current image.
    QString previewImageSource() const;

    ProductImageTile *preview() const { return m_preview; }
    QComboBox *categoryBox() const { return m_category; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *referenceField() const { return m_reference; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    QLineEdit *imageField() const { return m_image; }
    QPushButton *browseButton() const { return m_browse; }
    QCheckBox *removeImageBox() const { return m_removeImage; }
    QLineEdit *priceField() const { return m_price; }
    QLineEdit *unitField() const { return m_unit; }
    QLineEdit *stockField() const { return m_stock; }
    SwitchTile *activeSwitch() const { return m_active; }
    SwitchTile *menuSwitch() const { return m_showInMenu; }
    // The open "Parcourir" dialog, else null.
    QFileDialog *fileDialog() const;

private:
    bool validate();
    void pickImageFile();
    void refreshPreview();
    void imageSourceEdited();

    ProductFormData m_start;
    ProductImageTile *m_preview;
    QComboBox *m_category;
    QLineEdit *m_name;
    QLineEdit *m_reference;
    QPlainTextEdit *m_description;
    QLineEdit *m_image;
    QPushButton *m_browse;
    QCheckBox *m_removeImage;
    QLineEdit *m_price;
    QLineEdit *m_unit;
    QLineEdit *m_stock;
    SwitchTile *m_active;
    SwitchTile *m_showInMenu;
    QTimer *m_addressDelay;
    QPointer<QFileDialog> m_fileDialog;
};
