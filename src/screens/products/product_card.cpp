/*
 * Builds the card of one product from a copy of its list item. The constructor lays out picture,
 * titles, badge, menu, optional description and chips once; nothing updates them afterwards, so a
 * changed product needs a new card. Menu choices leave as signals, and the card itself neither
 * edits nor deletes anything. The text getters read back from the labels and chips, so they report
 * what is on display.
 */
#include "screens/products/product_card.h"

#include "common/formats.h"
#include "widgets/action_menu_button.h"
#include "widgets/chip.h"
#include "widgets/flow_layout.h"
#include "widgets/product_image_tile.h"
#include "widgets/status_badge.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ProductCard::ProductCard(const ProductListItem &item, ImageLoader &images, QWidget *parent)
    : SurfaceCard(parent)
    , m_item(item)
    , m_tile(new ProductImageTile(images, item.product.name, item.product.imageUri.value_or(QString()), kTileSize,
          kTileSize, kTileRadius, this))
    , m_subtitle(textLabel(item.categoryName + QStringLiteral(" - ") + item.product.reference,
          Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this))
    , m_badge(new StatusBadge(item.product.isActive ? QStringLiteral("active") : QStringLiteral("inactive"), this))
    , m_menu(new ActionMenuButton(this))
{
    const Product &product = item.product;
    setAccessibleName(product.name);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::kSpace4, Theme::kSpace4, Theme::kSpace4, Theme::kSpace4);
    row->setSpacing(Theme::kSpace4);
    row->addWidget(m_tile, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(Theme::kSpace2);
    auto *top = new QHBoxLayout;
    top->setSpacing(Theme::kSpace2);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Theme::kSpace1);
    titles->addWidget(
        textLabel(product.name, Theme::font(Theme::kFontTitleSmall, QFont::Bold), Theme::onSurface(), this));
    titles->addWidget(m_subtitle);
    top->addLayout(titles, 1);
    top->addWidget(m_badge, 0, Qt::AlignTop);
    // The first text is shown, the second is the value that chosen() delivers to the handler
    // below.
    m_menu->addEntry(QStringLiteral("Modifier"), QStringLiteral("edit"));
    m_menu->addEntry(QStringLiteral("Supprimer"), QStringLiteral("delete"));
    top->addWidget(m_menu, 0, Qt::AlignTop);
    column->addLayout(top);

    const QString description = product.description.value_or(QString());
    // A description of spaces alone counts as none: no label is made, m_description stays null and
    // description() returns an empty string. Otherwise the text is shown untrimmed.
    if (!description.trimmed().isEmpty()) {
        m_description = textLabel(description, Theme::font(Theme::kFontBody), Theme::onSurface(), this);
        column->addSpacing(Theme::kSpaceHalf);
        column->addWidget(m_description);
    }

    // Created without a parent because addLayout() below places it inside the column; the chips
    // belong to the card itself.
    auto *chips = new FlowLayout(nullptr, Theme::kSpace2, Theme::kSpace2);
    for (const QString &text : infoTexts(product)) {
        auto *chip = new Chip(text, this);
        chip->setColors(Theme::factContainer(), Theme::onSurface());
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    column->addSpacing(Theme::kSpace2);
    column->addLayout(chips);
    row->addLayout(column, 1);

    connect(m_menu, &ActionMenuButton::chosen, this, [this](const QString &value) {
        // Whatever is not "edit" asks for deletion, so a third menu entry would need its own
        // branch here.
        if (value == QLatin1String("edit"))
            Q_EMIT editRequested();
        else
            Q_EMIT deleteRequested();
    });
}

QStringList ProductCard::infoTexts(const Product &product)
{
    // Trimmed first, so a unit of spaces shows as "Unite: -" just like a missing one.
    const QString unit = product.unit.value_or(QString()).trimmed();
    return {
        QStringLiteral("Prix: ") + formatMoney(product.unitPrice),
        QStringLiteral("Stock: ") + formatStockQuantity(product.stockQuantity),
        QStringLiteral("Unite: ") + (unit.isEmpty() ? QStringLiteral("-") : unit),
        QStringLiteral("Menu: ") + (product.showInMenu ? QStringLiteral("Visible") : QStringLiteral("Masque")),
    };
}

QString ProductCard::subtitle() const
{
    return m_subtitle->text();
}

QString ProductCard::description() const
{
    // The label exists only if the constructor found some text to show.
    return m_description ? m_description->text() : QString();
}

QStringList ProductCard::chipTexts() const
{
    QStringList texts;
    for (const Chip *chip : m_chips)
        texts << chip->text();
    return texts;
}
