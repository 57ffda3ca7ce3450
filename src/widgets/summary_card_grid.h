#pragma once

#include <QList>
#include <QWidget>

// Lays figure cards out in rows of four when the window is wide enough, else in rows of two, every
// card keeping one width-to-height ratio. The card height follows the width, so the grid's own
// height does too.
class SummaryCardGrid : public QWidget {
    Q_OBJECT
public:
    // The window width from which the four cards stand on one row.
    static constexpr int kFourColumnsFrom = 1100;
    static constexpr int kSpacing = 16;

    explicit SummaryCardGrid(qreal cardRatio, QWidget *parent = nullptr);

    void addCard(QWidget *card);
    QList<QWidget *> cards() const { return m_cards; }
    qreal cardRatio() const { return m_ratio; }
    // Cards per row at the current window width.
    int columns() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int cardHeight(int width, int columnCount) const;

    qreal m_ratio;
    QList<QWidget *> m_cards;
};
