#pragma once

#include "database/database_helper.h"
#include "models/order_details.h"
#include "models/order_draft_item.h"
#include "models/table_filter_option.h"
#include "services/order_number_service.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ServiceDashboardSyncService;

// Filters of OrderService::listOrders; every one is optional.
struct OrderListOptions {
    std::optional<QString> serviceStatus;
    std::optional<qint64> tableId;
    std::optional<QDateTime> orderDateFrom;
    bool newestFirst = true;
};

// Orders exist once their payment is confirmed; they wait to be served, then are marked served.
class OrderService {
public:
    // Order and line service statuses; "accepted" is the only payment status of an order.
    static constexpr const char *kPending = "pending";
    static constexpr const char *kServed = "served";
    static constexpr const char *kAccepted = "accepted";
    // Orders listed as recently served: dated within this many seconds.
    static constexpr qint64 kServedWindowSeconds = 7 * 24 * 60 * 60;

    explicit OrderService(DatabaseHelper &database, OrderNumberService numbers = {});

    // Inside the caller's transaction (which has already checked the payment and consumed the stock):
    // one `orders` row and one `order_items` row per draft line, in list order. Returns the new order's
    // identifier. Signals no dashboard; the caller does. `paymentAttemptId` names the attempt the order is
    // made from: a second order for the same attempt raises (a unique violation), whoever writes it.
    qint64 createConfirmedOrderInExecutor(Transaction &transaction, const QList<OrderDraftItem> &items,
        const QString &paymentReference, qint64 tableId, std::optional<qint64> paymentAttemptId = std::nullopt);

    // Orders joined to their table (orders whose table is gone are left out), with their lines.
    QList<OrderDetails> listOrders(const OrderListOptions &options = {});
    // Still to serve, oldest first.
    QList<OrderDetails> pendingOrders();
    // Served and dated within the last 7 days, newest first.
    QList<OrderDetails> servedOrders();
    std::optional<OrderDetails> orderById(qint64 orderId);
    // Every table an order may name, active or not, by name: the choices of the orders' table filter.
    QList<TableFilterOption> tableFilterOptions();

    // Marks the order and all its lines served at one timestamp, then bumps the service dashboard's counter.
    void markOrderServed(qint64 orderId, ServiceDashboardSyncService &changes);

private:
    QList<OrderDetails> readOrders(const OrderListOptions &options, std::optional<qint64> orderId);

    DatabaseHelper &m_database;
    OrderNumberService m_numbers;
};
