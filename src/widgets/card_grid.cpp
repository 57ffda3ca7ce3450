/*
 * Hands its cards to a CardGridLayout, whose column count follows either a card width or the
 * window's width. In the second case showing the grid hooks it to its window, and each resize of
 * that window makes the layout count its columns afresh.
 */
#include "widgets/card_grid.h"

#include "widgets/card_grid_layout.h"

#include <QEvent>

CardGrid::CardGrid(int maxCardWidth, qreal ratio, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_layout(new CardGridLayout(this, maxCardWidth, ratio, spacing))
{
}

// The rule reads m_breakpoint when called, not when made; the layout is built before that member
// is set, so its constructor must not call the rule.
CardGrid::CardGrid(Breakpoint breakpoint, qreal ratio, int spacing, QWidget *parent)
    : QWidget(parent)
    , m_layout(new CardGridLayout(
          this,
          [this](int) { return window()->width() >= m_breakpoint.width ? m_breakpoint.wide : m_breakpoint.narrow; },
          ratio, spacing))
    , m_breakpoint(breakpoint)
{
}

CardGrid *CardGrid::byWindowWidth(int breakpoint, int narrow, int wide, qreal ratio, int spacing, QWidget *parent)
{
    return new CardGrid(Breakpoint {breakpoint, narrow, wide}, ratio, spacing, parent);
}

void CardGrid::addCard(QWidget *card)
{
    m_cards.append(card);
    m_layout->addWidget(card);
}

void CardGrid::setMaximumExcess(int pixels)
{
    m_layout->setMaximumExcess(pixels);
    updateGeometry();
}

int CardGrid::columnsFor(int width) const
{
    return m_layout->columnsFor(width);
}

void CardGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A grid that follows the window hears of its resizes, even when its own width stays the same.
    if (m_breakpoint.width > 0 && m_window != window()) {
        // After a move to another window, the old one, if it still exists, must stop reporting
        // here.
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
}

bool CardGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        m_layout->invalidate();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}
