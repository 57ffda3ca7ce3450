#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class CardGridLayout;

// A widget holding cards in a CardGridLayout: as many columns as fit with each card at most
// `maxCardWidth` wide, or a number of columns chosen by the window's width. Either way each card is
// `ratio` times as wide as it is high unless its content needs more height.
class CardGrid : public QWidget {
    Q_OBJECT
public:
    CardGrid(int maxCardWidth, qreal ratio, int spacing, QWidget *parent = nullptr);
    // `wide` columns when the window is at least `breakpoint` wide, else `narrow`: the grid follows the
    // window rather than the room left to it beside the sidebar.
    static CardGrid *byWindowWidth(
        int breakpoint, int narrow, int wide, qreal ratio, int spacing, QWidget *parent = nullptr);

    // The grid takes the card as its child.
    void addCard(QWidget *card);
    const QList<QWidget *> &cards() const { return m_cards; }

    int columnsFor(int width) const;
    int columns() const { return columnsFor(width()); }
    // At most that many pixels of height beyond what a card's content needs (see CardGridLayout).
    void setMaximumExcess(int pixels);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Breakpoint {
        int width;
        int narrow;
        int wide;
    };
    CardGrid(Breakpoint breakpoint, qreal ratio, int spacing, QWidget *parent);

    CardGridLayout *m_layout;
    QList<QWidget *> m_cards;
    Breakpoint m_breakpoint {};
    QPointer<QWidget> m_window;
};
