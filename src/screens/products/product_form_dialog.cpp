/*
 * Edits a product in a form that works on plain texts and leaves saving to its caller.
 * ProductFormData carries the start values in, from a product or as defaults, and result() returns
 * a copy with the fields' current content laid over it. The image preview is derived from three
 * inputs, namely the removal box, the typed source and the stored image, and is refreshed by
 * signals, with a timer delaying web addresses. validate() is handed to the base dialog as its
 * validator and puts a message at each wrong field.
 */
#include "screens/products/product_form_dialog.h"

#include "common/formats.h"
#include "common/parse_decimal.h"
#include "widgets/app_icons.h"
#include "widgets/product_image_tile.h"
#include "widgets/switch_tile.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kPreviewSize = 120;
constexpr int kPreviewRadius = 24;

QLabel *mutedFormLabel(const QString &text, int pixelSize, QWidget *parent)
{
    return textLabel(text, Theme::font(pixelSize), Theme::onSurfaceVariant(), parent);
}

// Rounds to the nearest whole number, halves away from zero: 2499.5 becomes "2500".
QString wholeNumberText(double value)
{
    return QString::number(std::llround(value));
}

// True for http and https alone. A Windows path such as C:\Images\a.png parses with the scheme
// "c", and a data URI with "data", so both count as local sources that can be previewed at once.
bool isWebAddress(const QString &source)
{
    const QUrl url(source, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A multi-line field that grows with its text from `minLines` to `maxLines`, then scrolls.
void fitLines(QPlainTextEdit *edit, int minLines, int maxLines)
{
    // A plain text document reports its height in lines, not pixels, wrapped lines included. Six
    // lines with limits 2 and 4 give 4; an empty field gives 2.
    const int lines = qBound(minLines, int(edit->document()->size().height()), maxLines);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    const QMargins margins = edit->contentsMargins();
    // With a line spacing of 18, a document margin of 4 and no contents margins, four lines need 4
    // * 18 + 8 + 20 = 100 pixels.
    const int height
        = lines * lineHeight + int(2 * edit->document()->documentMargin()) + margins.top() + margins.bottom() + 20;
    // Skips the call when the height is already right, as this runs after every edit of the text.
    if (edit->height() != height)
        edit->setFixedHeight(height);
}

} // namespace

// Preselects the first category; with no categories the id keeps its default.
ProductFormData ProductFormData::forNewProduct(const QList<Category> &categories)
{
    ProductFormData data;
    if (!categories.isEmpty())
        data.categoryId = categories.first().id.value_or(0);
    return data;
}

// The stored image goes to currentImage and newImageSource stays at its default, so the source
// field holds only what is to replace the image.
ProductFormData ProductFormData::forProduct(const Product &product)
{
    ProductFormData data;
    data.categoryId = product.categoryId;
    data.name = product.name;
    data.reference = product.reference;
    data.description = product.description.value_or(QString());
    data.currentImage = product.imageUri;
    data.unitPrice = wholeNumberText(product.unitPrice);
    data.unit = product.unit.value_or(QString());
    data.stockQuantity = formatStockQuantity(product.stockQuantity);
    data.isActive = product.isActive;
    data.showInMenu = product.showInMenu;
    return data;
}

ProductFormDialog::ProductFormDialog(const QString &title, const QList<Category> &categories,
    const ProductFormData &start, ImageLoader &images, QWidget *parent)
    : FormDialog(title, kWidth, parent)
    , m_start(start)
    , m_preview(new ProductImageTile(images, QString(), QString(), kPreviewSize, kPreviewSize, kPreviewRadius))
    , m_category(new QComboBox)
    , m_name(new QLineEdit(start.name))
    , m_reference(new QLineEdit(start.reference))
    , m_description(new QPlainTextEdit(start.description))
    , m_image(new QLineEdit(start.newImageSource))
    , m_browse(new QPushButton(QStringLiteral("Parcourir")))
    , m_removeImage(new QCheckBox(QStringLiteral("Supprimer l image actuelle")))
    , m_price(new QLineEdit(start.unitPrice))
    , m_unit(new QLineEdit(start.unit))
    , m_stock(new QLineEdit(start.stockQuantity))
    , m_active(new SwitchTile(QStringLiteral("Produit actif"), QString(), start.isActive))
    , m_showInMenu(new SwitchTile(QStringLiteral("Visible dans le menu"),
          QStringLiteral("Masquez un produit sans perdre son historique ni son stock."), start.showInMenu))
    , m_addressDelay(new QTimer(this))
{
    // The widgets made above have no parent yet; each gets one as it is placed in the form, in the
    // order the user will see and tab through.
    enableScrolling();

    // 1. The preview and its hint.
    auto *previewRow = new QWidget;
    auto *previewLayout = new QHBoxLayout(previewRow);
    previewLayout->setContentsMargins(0, 0, 0, Theme::kSpace2);
    previewLayout->setSpacing(Theme::kSpace4);
    m_preview->setParent(previewRow);
    previewLayout->addWidget(m_preview, 0, Qt::AlignTop);
    previewLayout->addWidget(
        mutedFormLabel(QStringLiteral("Ajoutez une image via une URL http(s), une data URI ou un "
                                      "chemin local. Les chemins locaux sont importes dans la base "
                                      "a l enregistrement."),
            Theme::kFontLabel, previewRow),
        1, Qt::AlignVCenter);
    addWidget(previewRow);

    // 2. The category: the active ones; an inactive category of the product shows no selection.
    for (const Category &category : categories)
        m_category->addItem(category.name, category.id.value_or(0));
    // Must follow the loop, since findData() searches the items added so far. With ids 1, 2 and 5
    // and a product in category 9 it returns -1, which leaves the box without a selection, and
    // result() then keeps 9.
    m_category->setCurrentIndex(m_category->findData(start.categoryId));
    addField(QStringLiteral("Catégorie"), m_category);

    addField(QStringLiteral("Nom"), m_name);
    addField(QStringLiteral("Référence"), m_reference);

    // Tab moves on to the next field instead of typing a tab character into the text.
    m_description->setTabChangesFocus(true);
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    addField(QStringLiteral("Description"), m_description);

    // 6. The image source, with "Parcourir" beside it.
    const QString hint = QStringLiteral("URL https://..., data:image/... ou C:\\Images\\produit.png");
    m_image->setPlaceholderText(hint);
    m_image->setToolTip(hint);
    m_browse->setProperty("variant", QStringLiteral("outlined"));
    m_browse->setIcon(AppIcons::icon(AppIcon::Folder, Theme::primary(), Theme::kIconSm));
    // Keeps Enter in a text field from opening the file picker.
    m_browse->setAutoDefault(false);
    addField(QStringLiteral("Image produit"), m_image, m_browse);
    m_image->setAccessibleDescription(hint);

    // 7. Removal of the current image.
    auto *removal = new QWidget;
    auto *removalLayout = new QVBoxLayout(removal);
    removalLayout->setContentsMargins(0, 0, 0, 0);
    removalLayout->setSpacing(Theme::kSpace1);
    m_removeImage->setParent(removal);
    m_removeImage->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_removeImage->setChecked(start.removeImage);
    removalLayout->addWidget(m_removeImage);
    QLabel *removalHint = mutedFormLabel(QStringLiteral("Laissez decoche pour conserver l image existante si aucun "
                                                        "nouveau chemin n est fourni."),
        Theme::kFontCaption, removal);
    removalLayout->addWidget(removalHint);
    m_removeImage->setAccessibleDescription(removalHint->text());
    addWidget(removal);

    // 8. Price and unit side by side, then the stock.
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_stock->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addFieldRow({{QStringLiteral("Prix unitaire"), m_price}, {QStringLiteral("Unite"), m_unit}});
    addField(QStringLiteral("Stock initial"), m_stock);

    addWidget(m_active);
    addWidget(m_showInMenu);

    // The preview follows the name and the image at once; a web address waits for a pause in typing,
    // so that no request goes out for every letter of it.
    m_addressDelay->setSingleShot(true);
    m_addressDelay->setInterval(kAddressPreviewDelayMs);
    connect(m_addressDelay, &QTimer::timeout, this, &ProductFormDialog::refreshPreview);
    // Goes straight to refreshPreview(), while the image field goes through imageSourceEdited(),
    // which decides whether to wait.
    connect(m_name, &QLineEdit::textChanged, this, &ProductFormDialog::refreshPreview);
    connect(m_image, &QLineEdit::textChanged, this, &ProductFormDialog::imageSourceEdited);
    connect(m_removeImage, &QCheckBox::toggled, this, &ProductFormDialog::refreshPreview);
    connect(m_browse, &QPushButton::clicked, this, &ProductFormDialog::pickImageFile);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] { fitLines(m_description, 2, 4); });
    // Sets the starting height, because the text given to the constructor was there before the
    // signal was connected.
    fitLines(m_description, 2, 4);

    setValidator([this] { return validate(); });
    // Shows the start values, whose loading into the fields set off none of the connections above.
    refreshPreview();
    m_name->setFocus();
}

QFileDialog *ProductFormDialog::fileDialog() const
{
    return m_fileDialog.data();
}

// Removal wins over a typed source, and a typed source over the stored image. With the box ticked
// the preview is empty even if a path has been entered.
QString ProductFormDialog::previewImageSource() const
{
    if (m_removeImage->isChecked())
        return {};
    const QString typed = m_image->text().trimmed();
    if (!typed.isEmpty())
        return typed;
    return m_start.currentImage.value_or(QString());
}

void ProductFormDialog::imageSourceEdited()
{
    // With removal ticked the preview has no image to fetch, so there is nothing to wait for.
    if (isWebAddress(m_image->text().trimmed()) && !m_removeImage->isChecked()) {
        // Starting a running timer restarts it, so the refresh comes only once typing has paused
        // for the whole interval.
        m_addressDelay->start();
        return;
    }
    // Cancels the wait left by an earlier web address, for instance when a local path is pasted
    // over it, since the preview is refreshed right here.
    m_addressDelay->stop();
    refreshPreview();
}

void ProductFormDialog::refreshPreview()
{
    const QString name = m_name->text().trimmed();
    // An empty name falls back to "Produit", so the tile is not left without one.
    m_preview->setProductName(name.isEmpty() ? QStringLiteral("Produit") : name);
    m_preview->setImageSource(previewImageSource());
}

void ProductFormDialog::pickImageFile()
{
    // A second click brings the open picker forward instead of opening another.
    if (m_fileDialog && m_fileDialog->isVisible()) {
        m_fileDialog->raise();
        return;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The pictures folder may be unknown or may not exist on disk; the home folder stands in for
    // it.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    auto *dialog = new QFileDialog(this, QStringLiteral("Choisir une image produit"), folder);
    // The picker frees itself when closed, so a new one is made for each use.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Both cases: file names from cameras and phones are often in capitals (IMG_0042.JPG).
    dialog->setNameFilter(QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.gif *.JPG *.JPEG *.PNG *.WEBP *.GIF)"));
    m_fileDialog = dialog;
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (path.isEmpty())
            return;
        // Setting the text also runs imageSourceEdited(), just as if the path had been typed.
        // Native separators match the form shown in the field's hint.
        m_image->setText(QDir::toNativeSeparators(path));
        refreshPreview();
    });
    // open() returns at once, so the chosen path arrives later through fileSelected(); cancelling
    // leaves the field as it was.
    dialog->open();
}

bool ProductFormDialog::validate()
{
    bool valid = true;
    // Each field is checked even after one has failed, so all messages appear together. A field
    // that passes gets an empty message, which replaces one from an earlier attempt.
    const auto check = [&](QWidget *field, bool ok, const QString &message) {
        setFieldError(field, ok ? QString() : message);
        valid = valid && ok;
    };
    // Zero is accepted; a negative number or a text that parseDecimal() cannot read is not.
    const auto isAmount = [](const QString &text) {
        const std::optional<double> value = parseDecimal(text);
        return value && *value >= 0;
    };
    // Trimming is for the test alone: a name of spaces fails, while result() hands over accepted
    // text as typed.
    check(m_name, !m_name->text().trimmed().isEmpty(), QStringLiteral("Entrez un nom de produit."));
    check(m_reference, !m_reference->text().trimmed().isEmpty(), QStringLiteral("Entrez une référence."));
    check(m_price, isAmount(m_price->text()), QStringLiteral("Prix invalide."));
    check(m_stock, isAmount(m_stock->text()), QStringLiteral("Stock invalide."));
    return valid;
}

ProductFormData ProductFormDialog::result() const
{
    // Starting from a copy keeps what has no field of its own, such as currentImage.
    ProductFormData data = m_start;
    // No selection (the product's category is no longer active): the product keeps its category.
    if (m_category->currentIndex() >= 0)
        data.categoryId = m_category->currentData().toLongLong();
    data.name = m_name->text();
    data.reference = m_reference->text();
    data.description = m_description->toPlainText();
    data.newImageSource = m_image->text();
    data.removeImage = m_removeImage->isChecked();
    // Price and stock stay texts here. validate() parses them only to test them, so whoever takes
    // the result has to convert them.
    data.unitPrice = m_price->text();
    data.unit = m_unit->text();
    data.stockQuantity = m_stock->text();
    data.isActive = m_active->isChecked();
    data.showInMenu = m_showInMenu->isChecked();
    return data;
}
