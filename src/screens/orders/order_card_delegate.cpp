/*
 * Draws orders as cards straight onto the view's painter, with no widget per row. The constructor
 * measures the fonts once; cardHeight() adds these heights up for sizeHint(), and textRects()
 * walks down the same heights to place each text for paint(). These two must use the same spaces
 * in the same order, or the text would no longer fit the height given to the row. The gap between
 * cards belongs to the row's height and is taken off again before drawing.
 */
#include "screens/orders/order_card_delegate.h"

#include "screens/orders/order_list_model.h"
#include "widgets/status_badge.h"
#include "widgets/theme.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kPaddingX = Theme::kSpace6;
constexpr int kPaddingY = Theme::kSpace6;
constexpr int kAfterTitle = Theme::kSpace2;
constexpr int kBlockGap = Theme::kSpace2;
constexpr int kLineGap = 3;
constexpr int kBadgeGap = Theme::kSpace2;
constexpr int kBadgePaddingX = Theme::kSpace2;
constexpr int kBadgePaddingY = Theme::kSpace1;
constexpr int kTitleToBadges = Theme::kSpace4;

int lineHeight(const QFont &font)
{
    // Rounded up, so that a fractional font height never cuts the bottom of a line.
    return int(std::ceil(QFontMetricsF(font).height()));
}

} // namespace

OrderCardDelegate::OrderCardDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_fonts {Theme::font(Theme::kFontTitleSmall, QFont::Bold), Theme::font(Theme::kFontCaption, QFont::Bold),
          Theme::font(Theme::kFontLabel), Theme::font(Theme::kFontBody, QFont::Medium),
          Theme::font(Theme::kFontBodyLarge, QFont::Bold)}
{
    m_badgeHeight = lineHeight(m_fonts.badge) + 2 * kBadgePaddingY;
    // The title row is as tall as the taller of its two contents, so a badge cannot reach into the
    // date below.
    m_titleHeight = qMax(lineHeight(m_fonts.title), m_badgeHeight);
    m_dateHeight = lineHeight(m_fonts.date);
    m_bodyHeight = lineHeight(m_fonts.body);
    m_totalHeight = lineHeight(m_fonts.total);
}

int OrderCardDelegate::cardHeight(int lineCount) const
{
    // Title row, date, reference and receipt, the order lines, then the total below a rule.
    int height = kPaddingY + m_titleHeight + kAfterTitle + m_dateHeight + kBlockGap + 2 * m_bodyHeight + kLineGap;
    // Gaps stand between lines, not after the last: 3 lines take 3 body heights and 2 gaps of 3,
    // so 6 pixels of gap. An order without lines also saves the block gap.
    if (lineCount > 0)
        height += kBlockGap + lineCount * m_bodyHeight + (lineCount - 1) * kLineGap;
    // The rule is 1 pixel high with a block gap on either side.
    return height + 2 * kBlockGap + 1 + m_totalHeight + kPaddingY;
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Asks for the count alone, because CardTextRole would format the whole order just to measure
    // it.
    const int lines = index.data(OrderListModel::LineCountRole).toInt();
    // The width falls back to 320 when the view's rectangle is narrower or still empty.
    return {qMax(option.rect.width(), 320), cardHeight(lines) + kCardGap};
}

QSize OrderCardDelegate::badgeSize(const QString &label) const
{
    const QFontMetricsF metrics(m_fonts.badge);
    // Some glyphs reach past their advance, so the wider measure is taken; rounding up and one
    // spare pixel keep the label inside the pill.
    const qreal text = qMax(metrics.boundingRect(label).width(), metrics.horizontalAdvance(label));
    return {int(std::ceil(text)) + 1 + 2 * kBadgePaddingX, m_badgeHeight};
}

// paint() finds the texts by position: 0 title, 1 service badge, 2 payment badge, 3 date, 4
// payment reference, 5 receipt, then the order lines from 6 and the total last. A new text has to
// be added in both places.
QList<QRect> OrderCardDelegate::textRects(const QRect &itemRect, const OrderCardText &text) const
{
    const QRect card = itemRect.adjusted(0, 0, 0, -kCardGap);
    const int left = card.left() + kPaddingX;
    const int width = qMax(0, card.width() - 2 * kPaddingX);
    // One past the last pixel, unlike QRect::right(), so subtracting a badge's width makes it end
    // exactly on the padding.
    const int right = left + width;
    QList<QRect> rects;
    int y = card.top() + kPaddingY;

    // The badges sit at the right of the title, payment badge last; the title takes what is left.
    const QSize payment = badgeSize(StatusBadge::lookFor(text.paymentStatus).label);
    const QSize service = badgeSize(StatusBadge::lookFor(text.serviceStatus).label);
    const int badgeTop = y + (m_titleHeight - m_badgeHeight) / 2;
    const QRect paymentRect(QPoint(right - payment.width(), badgeTop), payment);
    const QRect serviceRect(QPoint(paymentRect.left() - kBadgeGap - service.width(), badgeTop), service);
    // Service goes in before payment although payment was placed first. The title's width stops at
    // 0 when the badges fill the row.
    rects << QRect(left, y, qMax(0, serviceRect.left() - kTitleToBadges - left), m_titleHeight) << serviceRect
          << paymentRect;
    y += m_titleHeight + kAfterTitle;
    rects << QRect(left, y, width, m_dateHeight);
    y += m_dateHeight + kBlockGap;
    rects << QRect(left, y, width, m_bodyHeight);
    y += m_bodyHeight + kLineGap;
    rects << QRect(left, y, width, m_bodyHeight);
    y += m_bodyHeight;
    if (!text.lines.isEmpty())
        y += kBlockGap;
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        rects << QRect(left, y, width, m_bodyHeight);
        y += m_bodyHeight + kLineGap;
    }
    // The loop leaves a gap after the last line; taking it back gives the same total as
    // cardHeight().
    if (!text.lines.isEmpty())
        y -= kLineGap;
    y += 2 * kBlockGap + 1;
    rects << QRect(left, y, width, m_totalHeight);
    return rects;
}

void OrderCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto text = index.data(OrderListModel::CardTextRole).value<OrderCardText>();
    const QRect card = option.rect.adjusted(0, 0, 0, -kCardGap);
    // The view uses one painter for many rows, so pen, brush, font and hints must be put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // The card of the theme; keyboard focus shows as a primary outline.
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(QPen(focused ? Theme::primary() : Theme::outlineVariant(), focused ? 2 : 1));
    painter->setBrush(Theme::surface());
    // Half the pen's width, 1 for the 2-pixel focus outline and 0.5 for the thin one, so the
    // stroke stays inside the card.
    const qreal inset = focused ? 1 : 0.5;
    painter->drawRoundedRect(
        QRectF(card).adjusted(inset, inset, -inset, -inset), Theme::kCardRadius, Theme::kCardRadius);

    // Takes the full item rectangle, since textRects() removes the card gap itself.
    const QList<QRect> rects = textRects(option.rect, text);
    const auto drawLine = [painter](const QRect &rect, const QFont &font, const QColor &color, const QString &line) {
        painter->setFont(font);
        painter->setPen(color);
        const QString shown = QFontMetrics(font).elidedText(line, Qt::ElideRight, rect.width());
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    };
    drawLine(rects[0], m_fonts.title, Theme::onSurface(), text.title);
    for (int i : {1, 2}) {
        const StatusBadge::Look look = StatusBadge::lookFor(i == 1 ? text.serviceStatus : text.paymentStatus);
        const QRectF pill(rects[i]);
        painter->setPen(Qt::NoPen);
        painter->setBrush(look.background);
        painter->drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter->setFont(m_fonts.badge);
        painter->setPen(look.foreground);
        painter->drawText(pill, Qt::AlignCenter, look.label);
    }
    drawLine(rects[3], m_fonts.date, Theme::onSurfaceVariant(), text.date);
    drawLine(rects[4], m_fonts.body, Theme::onSurface(), text.paymentReference);
    drawLine(rects[5], m_fonts.body, Theme::onSurface(), text.receipt);
    // A long product name gives way first: the quantity and the line total stay readable.
    const QFontMetrics bodyMetrics(m_fonts.body);
    int next = 6;
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const QRect rect = rects[next++];
        const QString &line = text.lines[i];
        const QString name = text.lineNames.value(i);
        // A line that fits, or does not begin with its product name, goes through the ordinary cut
        // at the end.
        if (bodyMetrics.horizontalAdvance(line) <= rect.width() || !line.startsWith(name)) {
            drawLine(rect, m_fonts.body, Theme::onSurface(), line);
            continue;
        }
        const QString rest = line.mid(name.size());
        // In a 200-pixel row where quantity, total and note need 120, the name keeps 80. If they
        // need more than 200, the name gets 0 and drawLine() cuts the rest.
        const int nameWidth = qMax(0, rect.width() - bodyMetrics.horizontalAdvance(rest));
        drawLine(
            rect, m_fonts.body, Theme::onSurface(), bodyMetrics.elidedText(name, Qt::ElideRight, nameWidth) + rest);
    }

    // After the loop, next has passed the order lines and stands on the total.
    const QRect totalRect = rects[next];
    // One block gap above the total, which leaves an equal gap above the rule; the added 0.5
    // centres the thin line on its pixel row.
    const int ruleY = totalRect.top() - kBlockGap - 1;
    painter->setPen(QPen(Theme::outlineVariant(), 1));
    painter->drawLine(QPointF(totalRect.left(), ruleY + 0.5), QPointF(totalRect.right(), ruleY + 0.5));
    drawLine(totalRect, m_fonts.total, Theme::onSurface(), text.total);
    painter->restore();
}
