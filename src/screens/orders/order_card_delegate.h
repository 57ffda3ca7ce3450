#pragma once

#include "widgets/theme.h"

#include <QFont>
#include <QStyledItemDelegate>

struct OrderCardText;

// Paints one order as a card of the theme (white, rounded, thin outline): the order number and table
// in bold with the service and payment badges at the right, the date, the payment reference, the
// receipt, one line per order line and the total in bold. Long texts are cut with an ellipsis, so a
// card's height depends only on its number of lines and sizing 20 000 rows formats nothing.
class OrderCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Space left between two cards.
    static constexpr int kCardGap = Theme::kSpace4;

    explicit OrderCardDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where each visible text of the card stands inside the item's rectangle, in the order of
    // OrderCardText::visibleLines (the two badges after the title).
    QList<QRect> textRects(const QRect &itemRect, const OrderCardText &text) const;
    int cardHeight(int lineCount) const;

private:
    struct Fonts {
        QFont title;
        QFont badge;
        QFont date;
        QFont body;
        QFont total;
    };

    QSize badgeSize(const QString &label) const;

    Fonts m_fonts;
    int m_titleHeight;
    int m_dateHeight;
    int m_bodyHeight;
    int m_totalHeight;
    int m_badgeHeight;
};
