#pragma once

#include <QList>
#include <QWidget>

// Cards laid out in rows: as many columns as fit with each card at most `maxCardWidth` wide, the
// same gap between cards in both directions, each card `ratio` times as wide as it is high. A card
// whose content needs more height at that width gets it (its whole row grows), so nothing is cut.
class CardGrid : public QWidget {
    Q_OBJECT
public:
    CardGrid(int maxCardWidth, qreal ratio, int spacing, QWidget *parent = nullptr);

    // The grid takes the card as its child.
    void addCard(QWidget *card);
    const QList<QWidget *> &cards() const { return m_cards; }

    int columnsFor(int width) const;
    int columns() const { return columnsFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Row {
        int top;
        int height;
    };
    // The rows at this width, top to bottom.
    QList<Row> rowsFor(int width) const;
    void placeCards();
    qreal cardWidthFor(int width) const;

    int m_maxCardWidth;
    qreal m_ratio;
    int m_spacing;
    QList<QWidget *> m_cards;
};
