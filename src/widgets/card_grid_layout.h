#pragma once

#include <QLayout>
#include <QList>

// A grid of cards, as many per row as fit: each column at most `maxItemWidth` wide (all columns share
// the width equally), each card `width / aspectRatio` high, or higher when its content needs more, so
// nothing is ever cut; the cards of a row are as high as its highest. The grid grows in height: it sits
// in a scrolling page rather than scrolling itself.
class CardGridLayout : public QLayout {
public:
    CardGridLayout(QWidget *parent, int maxItemWidth, qreal aspectRatio, int spacing);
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

private:
    // Places (or, when dryRun, only measures) the items inside the rectangle; returns the height used.
    int arrange(const QRect &rect, bool dryRun) const;
    int itemHeight(const QLayoutItem *item, int width) const;

    QList<QLayoutItem *> m_items;
    int m_maxItemWidth;
    qreal m_aspectRatio;
    int m_spacing;
};
