#pragma once

#include <QLayout>
#include <QList>

#include <functional>

// A grid of cards: columns sharing the width equally, the same gap between cards in both directions,
// each card `width / aspectRatio` high (within the excess allowed over its content, when capped), or
// higher when its content needs more, so nothing is ever cut;
// the cards of a row are as high as its highest. The grid grows in height: it sits in a scrolling page
// rather than scrolling itself. Hidden cards take no place.
class CardGridLayout : public QLayout {
public:
    // The number of columns for the grid's width.
    using ColumnRule = std::function<int(int width)>;

    // As many columns as fit with each at most `maxItemWidth` wide.
    CardGridLayout(QWidget *parent, int maxItemWidth, qreal aspectRatio, int spacing);
    // As many columns as the rule says.
    CardGridLayout(QWidget *parent, ColumnRule columns, qreal aspectRatio, int spacing);
    ~CardGridLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // How many columns a width holds.
    int columnsFor(int width) const;
    // Caps what the ratio may add: a card is then at most `pixels` taller than its content needs (a
    // figure card on a wide column stays a figure, not a poster). Negative: no cap (the default).
    void setMaximumExcess(int pixels);

private:
    // Places (or, when dryRun, only measures) the items inside the rectangle; returns the height used.
    int arrange(const QRect &rect, bool dryRun) const;
    int itemHeight(const QLayoutItem *item, int width) const;

    QList<QLayoutItem *> m_items;
    ColumnRule m_columns;
    int m_maxItemWidth;
    qreal m_aspectRatio;
    int m_spacing;
    int m_maximumExcess = -1;
};
