/*
 * Wraps the layout's items onto lines, with arrange() doing the work both for measuring and for
 * placing. heightForWidth() runs it dry on a rectangle at the origin and setGeometry() runs it for
 * real, so the height announced to Qt follows the same wrapping as the lines placed. The layout
 * owns the items in m_items until takeAt() hands one to its caller.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop. Deleting a widget's item
    // leaves the widget itself to its parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // An index out of range gives null, which is how Qt's own walks over a layout find the end.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // With one item per line the largest item decides the width; the height of the wrapped lines
    // comes from heightForWidth() instead.
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line when there is room for it.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint().boundedTo(item->maximumSize());
        width += hint.width() + (width > 0 ? m_horizontalSpacing : 0);
        height = qMax(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setLineAlignment(Qt::Alignment alignment)
{
    m_lineAlignment = alignment;
    invalidate();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, false);
}

int FlowLayout::arrange(const QRect &rect, bool dryRun) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem *item;
        QSize size;
    };
    QList<Placed> line;
    int y = area.y();
    int lineWidth = 0;
    int lineHeight = 0;

    const auto flush = [&] {
        // Lines stand at the left unless the layout is aligned to the right (setAlignment).
        int x = area.x() + (alignment().testFlag(Qt::AlignRight) ? qMax(0, area.width() - lineWidth) : 0);
        for (const Placed &placed : line) {
            if (!dryRun) {
                // A 24 pixel item on a 40 pixel line has 16 of room: it goes 8 below y when
                // centred, 16 at the bottom, 0 at the top.
                const int room = lineHeight - placed.size.height();
                const int top = y
                    + (m_lineAlignment.testFlag(Qt::AlignBottom)     ? room
                            : m_lineAlignment.testFlag(Qt::AlignTop) ? 0
                                                                     : room / 2);
                placed.item->setGeometry(QRect(QPoint(x, top), placed.size));
            }
            x += placed.size.width() + m_horizontalSpacing;
        }
        line.clear();
    };

    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        size.setWidth(qMin(size.width(), qMax(0, area.width())));
        const int needed = lineWidth + (line.isEmpty() ? 0 : m_horizontalSpacing) + size.width();
        // In a width of 100 with a spacing of 12, items of 40, 40 and 30 need 40, 92 and 134, so
        // the third starts a new line. The first item of a line is never wrapped, so no line stays
        // empty.
        if (!line.isEmpty() && needed > area.width()) {
            flush();
            y += lineHeight + m_verticalSpacing;
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth += (line.isEmpty() ? 0 : m_horizontalSpacing) + size.width();
        lineHeight = qMax(lineHeight, size.height());
        line.append({item, size});
    }
    flush();
    const QMargins margins = contentsMargins();
    // y is still the top of the last line, hence its height is added here. Without items the
    // result is just the top and bottom margins.
    return y + lineHeight - rect.y() + margins.bottom();
}
