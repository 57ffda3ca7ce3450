#pragma once

#include <QAccessible>
#include <QHash>
#include <QListView>

class OrderCardDelegate;
class OrderListModel;

// The scrolling list of order cards: only the rows in view are painted, so 20 000 orders scroll as
// smoothly as 20. Assistive technology sees a list whose items are the cards, each named by its
// texts and holding one text node per line as it reads on screen.
class OrderListView : public QListView {
    Q_OBJECT
public:
    explicit OrderListView(QWidget *parent = nullptr);
    ~OrderListView() override;

    OrderListModel *orderModel() const { return m_model; }
    OrderCardDelegate *cardDelegate() const { return m_delegate; }

    // The accessible node of a card (row) or of one of its text lines, made when first asked for and
    // kept until the rows change.
    QAccessibleInterface *accessibleCard(int row);
    QAccessibleInterface *accessibleLine(int row, int line);

private:
    void dropAccessibleNodes();

    OrderListModel *m_model;
    OrderCardDelegate *m_delegate;
    QHash<int, QAccessible::Id> m_cardNodes;
    QHash<quint64, QAccessible::Id> m_lineNodes;
};
