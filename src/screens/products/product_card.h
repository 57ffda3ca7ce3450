#pragma once

#include "models/product_list_item.h"
#include "widgets/surface_card.h"

#include <QStringList>

class ActionMenuButton;
class Chip;
class ImageLoader;
class ProductImageTile;
class QLabel;
class StatusBadge;

// One product of the products list: its picture, name, category and reference, active badge and
// actions menu ("Modifier", "Supprimer"), description and the four info chips (price, stock, unit,
// menu visibility). A container named after the product for assistive technology.
class ProductCard : public SurfaceCard {
    Q_OBJECT
public:
    static constexpr int kTileSize = 112;
    static constexpr int kTileRadius = 20;

    ProductCard(const ProductListItem &item, ImageLoader &images, QWidget *parent = nullptr);

    const ProductListItem &item() const { return m_item; }
    ProductImageTile *tile() const { return m_tile; }
    StatusBadge *badge() const { return m_badge; }
    ActionMenuButton *menuButton() const { return m_menu; }
    QString subtitle() const;
    QString description() const; // empty when the product has none
    QStringList chipTexts() const;

    // "Prix: 2 500 MGA", "Stock: 12", "Unite: bouteille" (or "-"), "Menu: Visible" (or "Masque").
    static QStringList infoTexts(const Product &product);

Q_SIGNALS:
    void editRequested();
    void deleteRequested();

private:
    ProductListItem m_item;
    ProductImageTile *m_tile;
    QLabel *m_subtitle;
    QLabel *m_description = nullptr;
    StatusBadge *m_badge;
    ActionMenuButton *m_menu;
    QList<Chip *> m_chips;
};
