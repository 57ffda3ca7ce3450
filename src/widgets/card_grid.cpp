#include "widgets/card_grid.h"

#include <QEvent>

#include <cmath>

CardGrid::CardGrid(int maxCardWidth, qreal ratio, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_maxCardWidth(maxCardWidth)
    , m_ratio(ratio)
    , m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CardGrid::addCard(QWidget *card)
{
    card->setParent(this);
    m_cards.append(card);
    card->show();
    updateGeometry();
}

int CardGrid::columnsFor(int width) const
{
    // The fewest columns that keep every card within its maximum width.
    return qMax(1, int(std::ceil(qreal(width + m_spacing) / qreal(m_maxCardWidth + m_spacing))));
}

qreal CardGrid::cardWidthFor(int width) const
{
    const int columnCount = columnsFor(width);
    return qMax(0.0, (width - (columnCount - 1) * m_spacing) / qreal(columnCount));
}

QList<CardGrid::Row> CardGrid::rowsFor(int width) const
{
    QList<Row> rows;
    const int columnCount = columnsFor(width);
    const qreal cardWidth = cardWidthFor(width);
    const int ratioHeight = qRound(cardWidth / m_ratio);
    int top = 0;
    for (qsizetype first = 0; first < m_cards.size(); first += columnCount) {
        int height = ratioHeight;
        for (qsizetype i = first; i < qMin(first + columnCount, m_cards.size()); ++i) {
            const QWidget *card = m_cards.at(i);
            const int needed
                = card->hasHeightForWidth() ? card->heightForWidth(int(cardWidth)) : card->minimumSizeHint().height();
            height = qMax(height, needed);
        }
        rows.append({top, height});
        top += height + m_spacing;
    }
    return rows;
}

int CardGrid::heightForWidth(int width) const
{
    const QList<Row> rows = rowsFor(width);
    return rows.isEmpty() ? 0 : rows.last().top + rows.last().height;
}

QSize CardGrid::sizeHint() const
{
    const int width = qMax(this->width(), m_maxCardWidth);
    return {width, heightForWidth(width)};
}

QSize CardGrid::minimumSizeHint() const
{
    return {qMin(m_maxCardWidth, 200), 0};
}

void CardGrid::resizeEvent(QResizeEvent *)
{
    placeCards();
}

void CardGrid::placeCards()
{
    const int columnCount = columns();
    const qreal cardWidth = cardWidthFor(width());
    const QList<Row> rows = rowsFor(width());
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const Row &row = rows.at(i / columnCount);
        const int column = int(i % columnCount);
        const int left = qRound(column * (cardWidth + m_spacing));
        const int right = qRound(column * (cardWidth + m_spacing) + cardWidth);
        m_cards.at(i)->setGeometry(left, row.top, right - left, row.height);
    }
    if (heightForWidth(width()) != height())
        updateGeometry();
}

bool CardGrid::event(QEvent *event)
{
    // A card whose content changed may need another height.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeCards();
    }
    return QWidget::event(event);
}
