/*
 * Places cards by hand in a grid whose height depends on its width. columns() and cardHeight()
 * serve both heightForWidth(), which tells the parent layout the height needed, and resizeEvent(),
 * which sets the geometries, so the two must keep using the same formulas.
 */
#include "widgets/summary_card_grid.h"

SummaryCardGrid::SummaryCardGrid(qreal cardRatio, QWidget *parent)
    : QWidget(parent)
    , m_ratio(cardRatio)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SummaryCardGrid::addCard(QWidget *card)
{
    card->setParent(this);
    m_cards.append(card);
    updateGeometry();
}

int SummaryCardGrid::columns() const
{
    // The window's width decides, not the grid's own, which may be smaller.
    return window()->width() >= kFourColumnsFrom ? 4 : 2;
}

int SummaryCardGrid::heightForWidth(int width) const
{
    const int columnCount = columns();
    // Rounds up: 5 cards in 4 columns give (5 + 3) / 4 = 2 rows. Without cards there are 0 rows,
    // and qMax below prevents a negative spacing.
    const int rows = int((m_cards.size() + columnCount - 1) / columnCount);
    return rows * cardHeight(width, columnCount) + qMax(0, rows - 1) * kSpacing;
}

QSize SummaryCardGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

void SummaryCardGrid::resizeEvent(QResizeEvent *)
{
    const int columnCount = columns();
    const qreal cardWidth = (width() - (columnCount - 1) * kSpacing) / qreal(columnCount);
    const int height = cardHeight(width(), columnCount);
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / columnCount;
        const int column = i % columnCount;
        // Both edges are rounded from the exact position, so errors do not add up: at width 601
        // two cards span 0 to 293 and 309 to 601.
        const int left = qRound(column * (cardWidth + kSpacing));
        const int right = qRound(column * (cardWidth + kSpacing) + cardWidth);
        m_cards.at(i)->setGeometry(left, row * (height + kSpacing), right - left, height);
    }
    // The window may have crossed the breakpoint without changing this widget's height yet.
    if (heightForWidth(width()) != this->height())
        updateGeometry();
}

int SummaryCardGrid::cardHeight(int width, int columnCount) const
{
    const qreal cardWidth = (width - (columnCount - 1) * kSpacing) / qreal(columnCount);
    return qMax(0, qRound(cardWidth / m_ratio));
}
