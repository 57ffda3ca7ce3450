#pragma once

#include "models/table_filter_option.h"
#include "services/order_service.h"
#include "widgets/data_screen.h"

#include <QList>
#include <QPointer>

#include <optional>

class Chip;
class DatabaseHelper;
class HeaderCard;
class OrderListView;
class QComboBox;

// The "Commandes" section: the whole order history, newest first, narrowed by service status and by
// table. It loads the table choices once, when it is created, and the orders then and after every
// choice in either filter (even of the value already chosen). Cards are painted by a list view, so
// the history of a busy year opens and scrolls without one widget per order. Both are read off the
// event loop; a list read for a filter the user has changed since is never shown.
class OrdersScreen : public DataScreen {
    Q_OBJECT
public:
    explicit OrdersScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    // "Traitées • Terrasse": the chosen status (or "Tous les statuts"), then the chosen table's name
    // (or "Toutes les tables").
    static QString filterSummary(const std::optional<QString> &serviceStatus, const QString &tableName);

    QComboBox *statusFilter() const { return m_statusFilter; }
    QComboBox *tableFilter() const { return m_tableFilter; }
    Chip *summaryChip() const { return m_chip; }
    OrderListView *orderList() const { return m_list; }
    // The "Aucune commande" card, shown instead of the list when no order matches.
    QWidget *emptyCard() const { return m_emptyCard; }

private:
    // Reads the table choices and builds the page the first time, then reads the orders.
    void load() override;
    QString loadErrorTitle() const override;
    void buildPage();
    void readOrders();
    void refreshOrders();
    void showOrders(QList<OrderDetails> orders);
    void chooseStatus(int index);
    void chooseTable(int index);

    DatabaseHelper &m_database;
    std::optional<QString> m_serviceStatus;
    std::optional<qint64> m_tableId;
    QList<TableFilterOption> m_tables;
    HeaderCard *m_header = nullptr;
    QComboBox *m_statusFilter = nullptr;
    QComboBox *m_tableFilter = nullptr;
    Chip *m_chip = nullptr;
    QWidget *m_emptyCard = nullptr;
    OrderListView *m_list = nullptr;
    QPointer<QWidget> m_refocus;
};
