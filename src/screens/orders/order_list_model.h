#pragma once

#include "models/order_details.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// The texts of one order's card, as they read on screen.
struct OrderCardText {
    QString title; // order number " • " table name
    QString serviceStatus;
    QString paymentStatus;
    QString date;
    QString paymentReference; // "Référence paiement : ..."
    QString receipt; // "Reçu : ..."
    QStringList lines; // "name x quantity • line total"
    QStringList lineNames; // the product name that starts each of the lines
    QString total; // "Total: ..."

    static OrderCardText of(const OrderDetails &order);
    // Every visible text of the card, top to bottom (the two badges' labels after the title).
    QStringList visibleLines() const;
};

// The listed orders, one row per order, in the order the service returned them. The card texts are
// built when a row is asked for, so that loading 20 000 orders formats nothing.
class OrderListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        CardTextRole = Qt::UserRole + 1, // OrderCardText
        LineCountRole, // int: the number of order lines, all a card's height depends on
    };

    explicit OrderListModel(QObject *parent = nullptr);

    void setOrders(QList<OrderDetails> orders);
    const QList<OrderDetails> &orders() const { return m_orders; }
    OrderCardText cardText(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<OrderDetails> m_orders;
};

Q_DECLARE_METATYPE(OrderCardText)
