/*
 * Holds the orders of the list and turns them into the texts a card shows. setOrders() replaces
 * the whole content, and data() answers the view by role. Texts are not kept: they are formatted
 * again at each request, so the roles differ in cost, and LineCountRole stays cheap by counting
 * items.
 */
#include "screens/orders/order_list_model.h"

#include "common/formats.h"
#include "widgets/status_badge.h"

OrderCardText OrderCardText::of(const OrderDetails &order)
{
    OrderCardText text;
    text.title = order.orderNumber + QStringLiteral(" • ") + order.tableName;
    text.serviceStatus = order.serviceStatus;
    text.paymentStatus = order.paymentStatus;
    text.date = formatDayTime(order.orderDate);
    text.paymentReference
        = QStringLiteral("Référence paiement : ") + order.paymentReference.value_or(QStringLiteral("-"));
    text.receipt = QStringLiteral("Reçu : ") + order.receiptNumber.value_or(QStringLiteral("-"));
    text.lines.reserve(order.items.size());
    text.lineNames.reserve(order.items.size());
    for (const OrderDetailsItem &item : order.items) {
        // Both lists grow together, and each line begins with its name: the delegate relies on
        // this to shorten the name alone.
        text.lineNames << item.productName;
        text.lines << item.productName + QStringLiteral(" x ") + formatWholeQuantity(item.quantity)
                + QStringLiteral(" • ") + formatMoney(item.total)
                + (item.note.isEmpty() ? QString() : QStringLiteral(" — Note : ") + item.note);
    }
    text.total = QStringLiteral("Total: ") + formatMoney(order.total);
    return text;
}

QStringList OrderCardText::visibleLines() const
{
    // The order must match OrderCardDelegate::textRects(), which returns one rectangle per entry.
    QStringList all {title, StatusBadge::lookFor(serviceStatus).label, StatusBadge::lookFor(paymentStatus).label, date,
        paymentReference, receipt};
    all << lines << total;
    return all;
}

OrderListModel::OrderListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void OrderListModel::setOrders(QList<OrderDetails> orders)
{
    // The reset tells views to drop their old indexes; the orders may change only between these
    // two calls.
    beginResetModel();
    m_orders = std::move(orders);
    endResetModel();
}

OrderCardText OrderListModel::cardText(int row) const
{
    // The row must exist: unlike data(), nothing is checked here.
    return OrderCardText::of(m_orders.at(row));
}

int OrderListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_orders.size());
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_orders.size())
        return {};
    const OrderDetails &order = m_orders.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return order.orderNumber + QStringLiteral(" • ") + order.tableName;
    case Qt::AccessibleTextRole:
        return OrderCardText::of(order).visibleLines().join(QLatin1Char('\n'));
    case CardTextRole:
        return QVariant::fromValue(OrderCardText::of(order));
    case LineCountRole:
        // Equals the number of lines OrderCardText::of() produces, so the measured height fits the
        // painted card.
        return int(order.items.size());
    default:
        return {};
    }
}
