#pragma once

#include "models/table_filter_option.h"
#include "services/order_service.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class Chip;
class DatabaseHelper;
class EmptyState;
class HeaderCard;
class OrderListView;
class QComboBox;
class ScreenFrame;

// The "Commandes" section: the whole order history, newest first, narrowed by service status and by
// table. It loads the table choices once, when it is created, and the orders then and after every
// choice in either filter (even of the value already chosen). Cards are painted by a list view, so
// the history of a busy year opens and scrolls without one widget per order.
class OrdersScreen : public QWidget {
    Q_OBJECT
public:
    explicit OrdersScreen(QWidget *parent = nullptr);
    explicit OrdersScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    // "Traitées • Terrasse": the chosen status (or "Tous les statuts"), then the chosen table's name
    // (or "Toutes les tables").
    static QString filterSummary(const std::optional<QString> &serviceStatus, const QString &tableName);

    bool isLoading() const;
    ScreenFrame *frame() const { return m_frame; }
    // The error panel after a failed load, else null.
    EmptyState *errorState() const;
    QComboBox *statusFilter() const { return m_statusFilter; }
    QComboBox *tableFilter() const { return m_tableFilter; }
    Chip *summaryChip() const { return m_chip; }
    OrderListView *orderList() const { return m_list; }
    // The "Aucune commande" card, shown instead of the list when no order matches.
    QWidget *emptyCard() const { return m_emptyCard; }

Q_SIGNALS:
    // A load has ended, with the orders, the empty card or an error panel.
    void loaded();

private:
    void loadTables();
    void buildPage();
    void refreshOrders();
    void loadOrders();
    void showOrders(QList<OrderDetails> orders);
    void showFailure(const QString &title, const std::exception &error);
    void chooseStatus(int index);
    void chooseTable(int index);

    OrderService m_orders;
    std::optional<QString> m_serviceStatus;
    std::optional<qint64> m_tableId;
    QList<TableFilterOption> m_tables;
    int m_generation = 0;
    ScreenFrame *m_frame;
    HeaderCard *m_header = nullptr;
    QComboBox *m_statusFilter = nullptr;
    QComboBox *m_tableFilter = nullptr;
    Chip *m_chip = nullptr;
    QWidget *m_emptyCard = nullptr;
    OrderListView *m_list = nullptr;
    QPointer<QWidget> m_refocus;
};
