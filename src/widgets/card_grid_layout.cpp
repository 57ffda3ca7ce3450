/*
 * Lays out cards in equal columns and lets the height follow from the width. Measuring and placing
 * both go through arrange, which asks columnsFor for the columns and itemHeight for each card's
 * height, so the height promised for a width is the one used at that width.
 */
#include "widgets/card_grid_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The width a grid asks for when its columns follow a rule rather than a card width.
constexpr int kRuledGridWidth = 600;

} // namespace

// n columns and their gaps fit when n * (max + spacing) >= width + spacing. With width 1000,
// maximum 300 and spacing 20, 1020 / 320 = 3.19 gives 4 columns of 235; three would be 320 wide.
CardGridLayout::CardGridLayout(QWidget *parent, int maxItemWidth, qreal aspectRatio, int spacing)
    : CardGridLayout(
        parent,
        [maxItemWidth, spacing](int width) {
            // The fewest columns that keep every one within the maximum width.
            return std::max(1, int(std::ceil(double(width + spacing) / double(maxItemWidth + spacing))));
        },
        aspectRatio, spacing)
{
    // Set after the delegated constructor, which leaves 0; sizeHint reads 0 as "columns follow a
    // rule".
    m_maxItemWidth = maxItemWidth;
}

CardGridLayout::CardGridLayout(QWidget *parent, ColumnRule columns, qreal aspectRatio, int spacing)
    : QLayout(parent)
    , m_columns(std::move(columns))
    , m_maxItemWidth(0)
    , m_aspectRatio(aspectRatio)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

CardGridLayout::~CardGridLayout()
{
    // The layout owns its items, but deleting an item leaves its widget to the widget's parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void CardGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int CardGridLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *CardGridLayout::itemAt(int index) const
{
    // Gives null past the end, which is how Qt's walks over a layout know to stop.
    return m_items.value(index);
}

QLayoutItem *CardGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations CardGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool CardGridLayout::hasHeightForWidth() const
{
    return true;
}

int CardGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), true);
}

QSize CardGridLayout::minimumSize() const
{
    // One narrow column.
    int width = 0;
    for (const QLayoutItem *item : m_items)
        width = std::max(width, item->minimumSize().width());
    const QMargins margins = contentsMargins();
    // The height holds only the margins; the real one depends on the width and comes from
    // heightForWidth.
    return {width + margins.left() + margins.right(), margins.top() + margins.bottom()};
}

QSize CardGridLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = m_maxItemWidth > 0 ? m_maxItemWidth * 2 + m_spacing : kRuledGridWidth;
    return {width + margins.left() + margins.right(), heightForWidth(width + margins.left() + margins.right())};
}

void CardGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, false);
}

int CardGridLayout::columnsFor(int width) const
{
    // At least 1, since arrange divides by the count and steps its row loop by it.
    return std::max(1, m_columns(width));
}

void CardGridLayout::setMaximumExcess(int pixels)
{
    m_maximumExcess = pixels;
    invalidate();
}

int CardGridLayout::itemHeight(const QLayoutItem *item, int width) const
{
    int wanted = int(std::ceil(width / m_aspectRatio));
    const int content = item->hasHeightForWidth() ? item->heightForWidth(width) : item->minimumSize().height();
    if (m_maximumExcess >= 0)
        wanted = std::min(wanted, content + m_maximumExcess);
    // Content wins over both ratio and cap. At width 300, ratio 1.5 and a cap of 40, the ratio
    // wants 200: content of 120 gives 160, content of 250 gives 250.
    return std::max(wanted, content);
}

int CardGridLayout::arrange(const QRect &rect, bool dryRun) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            visible.append(item);
    }
    if (visible.isEmpty())
        return margins.top() + margins.bottom();

    const int columns = columnsFor(area.width());
    const qreal columnWidth = (area.width() - (columns - 1) * m_spacing) / qreal(columns);
    int y = area.top();
    for (qsizetype first = 0; first < visible.size(); first += columns) {
        const qsizetype last = std::min<qsizetype>(first + columns, visible.size());
        int rowHeight = 0;
        for (qsizetype i = first; i < last; ++i)
            rowHeight = std::max(rowHeight, itemHeight(visible.at(i), int(columnWidth)));
        if (!dryRun) {
            for (qsizetype i = first; i < last; ++i) {
                const int column = int(i - first);
                // Both edges are rounded from the exact position, so errors don't add up: width
                // 100, 3 columns and spacing 10 give cards at 0-27, 37-63 and 73-100.
                const int left = area.left() + qRound(column * (columnWidth + m_spacing));
                const int right = area.left() + qRound(column * (columnWidth + m_spacing) + columnWidth);
                visible.at(i)->setGeometry(QRect(left, y, right - left, rowHeight));
            }
        }
        // No gap follows the last row.
        y += rowHeight + (last < visible.size() ? m_spacing : 0);
    }
    return y - rect.top() + margins.bottom();
}
