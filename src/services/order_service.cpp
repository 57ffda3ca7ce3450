/*
 * Writes confirmed orders with their lines, reads them back under optional filters and marks them
 * served. Creation works inside the caller's transaction, whereas serving opens its own and
 * announces the change once it is committed. The list methods and orderById() all go through
 * readOrders(), which runs one statement for the orders and one for their lines, both with the
 * same conditions, and joins the results in memory.
 */
#include "services/order_service.h"

#include "common/clock.h"
#include "common/timestamps.h"
#include "database/transaction.h"
#include "services/service_dashboard_sync_service.h"
#include "services/station_service.h"

#include <QHash>
#include <QScopeGuard>

namespace {

// Two orders confirmed within the same second may draw the same four random digits, and two orders of a
// day the same five receipt digits; both numbers are unique in the database, so a clash is retried with
// fresh digits for both.
constexpr int kOrderNumberAttempts = 8;

const QString kInsertOrderSql = QStringLiteral(
    "INSERT INTO orders (order_number, table_id, order_date, service_status, payment_status, subtotal, total, "
    "payment_reference, receipt_number, created_at, updated_at, payment_attempt_id) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// A clash on the attempt an order is made from is no bad luck of the draw: that attempt has its order.
bool isNumberClash(const DatabaseError &error)
{
    // SQLite names the violated column in its message, which is how a clash on the attempt is told
    // apart from one on the drawn numbers.
    return error.isUniqueViolation()
        && !QString::fromUtf8(error.what()).contains(QLatin1String("orders.payment_attempt_id"));
}
const QString kInsertItemSql = QStringLiteral(
    "INSERT INTO order_items (order_id, product_id, product_reference, product_name, quantity, unit_price, total, "
    "service_status, served_at, station_id, note, prep_state, queued_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, 'queued', ?)");
const QString kOrderColumns = QStringLiteral(
    "SELECT o.id, o.order_number, o.receipt_number, o.payment_reference, o.order_date, o.service_status, "
    "o.payment_status, o.total, t.name AS table_name FROM orders o INNER JOIN tables t ON t.id = o.table_id");
// Uses the aliases o and t like the order query, so that one WHERE clause fits both.
const QString kItemColumns = QStringLiteral(
    "SELECT oi.order_id, oi.product_name, oi.quantity, oi.unit_price, oi.total, oi.note, oi.prep_state "
    "FROM order_items oi "
    "INNER JOIN orders o ON o.id = oi.order_id INNER JOIN tables t ON t.id = o.table_id");
const QString kTableChoicesSql = QStringLiteral("SELECT id, name FROM tables ORDER BY name ASC");
const QString kServeOrderSql = QStringLiteral("UPDATE orders SET service_status = ?, updated_at = ? WHERE id = ?");
const QString kServeItemsSql = QStringLiteral(
    "UPDATE order_items SET service_status = ?, served_at = ?, prep_state = 'served' WHERE order_id = ?");

} // namespace

OrderService::OrderService(DatabaseHelper &database, OrderNumberService numbers)
    : m_database(database)
    , m_numbers(std::move(numbers))
{
}

// Neither commits nor announces anything: the order exists for others only once the caller
// commits, and telling the dashboards is left to the caller as well.
qint64 OrderService::createConfirmedOrderInExecutor(Transaction &transaction, const QList<OrderDraftItem> &items,
    const QString &paymentReference, qint64 tableId, std::optional<qint64> paymentAttemptId)
{
    // One timestamp serves the order and its lines, so their times agree exactly.
    const QString now = timestampText(Clock::now());
    // The total is summed from the lines themselves: 2 at 3000 and 1 at 1500 give 7500. The same
    // figure is stored as subtotal and total.
    double total = 0.0;
    for (const OrderDraftItem &item : items)
        total += item.quantity * item.unitPrice;

    qint64 orderId = 0;
    // The loop ends by success or by a throw: seven clashes are retried, the eighth is passed on,
    // and so is a different error at its first occurrence.
    for (int attempt = 1;; ++attempt) {
        try {
            const QString receiptNumber = m_numbers.nextReceiptNumber();
            orderId = transaction.insert(kInsertOrderSql,
                {m_numbers.nextOrderNumber(), tableId, now, QLatin1String(kPending), QLatin1String(kAccepted), total,
                    total, paymentReference, receiptNumber, now, now,
                    paymentAttemptId ? QVariant(*paymentAttemptId) : QVariant()});
            break;
        } catch (const DatabaseError &error) {
            // A constraint failure undoes the statement only; the caller's transaction stays open.
            if (!isNumberClash(error) || attempt >= kOrderNumberAttempts)
                throw;
        }
    }

    // Each line goes to the station its product's category names now, and stays there.
    for (const OrderDraftItem &item : items) {
        // An id of zero or less means no catalogue product, and the routing is then asked without
        // one.
        const std::optional<qint64> product = item.productId > 0 ? std::optional(item.productId) : std::nullopt;
        // The served time and the 'queued' state are literals in the SQL, so eleven values are
        // bound for thirteen columns. An empty note is stored as NULL, which readOrders() returns
        // as no note.
        transaction.insert(kInsertItemSql,
            {orderId, item.productId, item.productReference, item.productName, item.quantity, item.unitPrice,
                item.quantity * item.unitPrice, QLatin1String(kPending),
                StationService::routeInExecutor(transaction, product),
                item.note.isEmpty() ? QVariant() : QVariant(item.note), now});
    }
    return orderId;
}

QList<OrderDetails> OrderService::listOrders(const OrderListOptions &options)
{
    return readOrders(options, std::nullopt);
}

QList<OrderDetails> OrderService::pendingOrders()
{
    OrderListOptions options;
    options.serviceStatus = QLatin1String(kPending);
    // Oldest first, so the order that has waited longest heads the list.
    options.newestFirst = false;
    return listOrders(options);
}

QList<OrderDetails> OrderService::servedOrders()
{
    OrderListOptions options;
    options.serviceStatus = QLatin1String(kServed);
    options.newestFirst = true;
    // The window is measured on the order date, not on the moment of serving.
    options.orderDateFrom = Clock::now().addSecs(-kServedWindowSeconds);
    return listOrders(options);
}

std::optional<OrderDetails> OrderService::orderById(qint64 orderId)
{
    // Default options add no condition, so the id alone selects the row.
    const QList<OrderDetails> orders = readOrders({}, orderId);
    if (orders.isEmpty())
        return std::nullopt;
    return orders.front();
}

QList<TableFilterOption> OrderService::tableFilterOptions()
{
    const Rows rows = m_database.database().query(kTableChoicesSql);
    QList<TableFilterOption> options;
    options.reserve(qsizetype(rows.size()));
    for (const Row &row : rows)
        options.append({row.value("id").toLongLong(), row.value("name").toString()});
    return options;
}

void OrderService::markOrderServed(qint64 orderId, ServiceDashboardSyncService &changes)
{
    {
        // The order and its lines change together or not at all. An unknown id updates no row and
        // raises nothing.
        Transaction transaction(m_database.database());
        const QString now = timestampText(Clock::now());
        transaction.execute(kServeOrderSql, {QLatin1String(kServed), now, orderId});
        transaction.execute(kServeItemsSql, {QLatin1String(kServed), now, orderId});
        transaction.commit();
    }
    // Sent after the transaction's scope has closed, so a dashboard that reads at once finds the
    // new status. An exception above skips it.
    changes.markOrdersChanged();
}

QList<OrderDetails> OrderService::readOrders(const OrderListOptions &options, std::optional<qint64> orderId)
{
    // Each condition is added together with its parameter, because the placeholders are bound by
    // position; the values themselves never enter the SQL text.
    QStringList conditions;
    Params params;
    if (options.serviceStatus) {
        conditions << QStringLiteral("o.service_status = ?");
        params << *options.serviceStatus;
    }
    if (options.tableId) {
        conditions << QStringLiteral("o.table_id = ?");
        params << *options.tableId;
    }
    if (options.orderDateFrom) {
        conditions << QStringLiteral("o.order_date >= ?");
        params << timestampText(*options.orderDateFrom);
    }
    if (orderId) {
        conditions << QStringLiteral("o.id = ?");
        params << *orderId;
    }
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(" AND ");

    // Read column by column from the statements: a busy year is tens of thousands of rows.
    SqliteConnection &connection = m_database.database();
    QList<OrderDetails> orders;
    // Holds positions rather than pointers, since the list may move its elements while it grows.
    QHash<qint64, qsizetype> indexById;
    {
        Statement &statement = connection.cached(kOrderColumns + where + QStringLiteral(" ORDER BY o.order_date ")
            + (options.newestFirst ? QStringLiteral("DESC") : QStringLiteral("ASC")));
        statement.bindAll(params);
        // The statement is cached and outlives this call. Resetting it on every exit, exceptions
        // included, ends its read and leaves it ready for the next use.
        const auto resetStatement = qScopeGuard([&statement] { statement.reset(); });
        const auto column = [&statement](const char *name) {
            return statement.columnIndex(QLatin1String(name));
        };
        // Column positions are looked up once before the loop, not by name for each row.
        const int idColumn = column("id");
        const int numberColumn = column("order_number");
        const int receiptColumn = column("receipt_number");
        const int referenceColumn = column("payment_reference");
        const int dateColumn = column("order_date");
        const int serviceColumn = column("service_status");
        const int paymentColumn = column("payment_status");
        const int totalColumn = column("total");
        const int tableColumn = column("table_name");
        while (statement.step()) {
            OrderDetails order;
            order.id = statement.columnInt64(idColumn);
            order.orderNumber = statement.columnText(numberColumn);
            // A NULL leaves the field unset, which keeps a missing number distinct from an empty
            // text.
            if (!statement.columnIsNull(receiptColumn))
                order.receiptNumber = statement.columnText(receiptColumn);
            if (!statement.columnIsNull(referenceColumn))
                order.paymentReference = statement.columnText(referenceColumn);
            order.orderDate = parseTimestamp(statement.columnText(dateColumn));
            order.serviceStatus = statement.columnText(serviceColumn);
            order.paymentStatus = statement.columnText(paymentColumn);
            order.total = statement.columnDouble(totalColumn);
            order.tableName = statement.columnText(tableColumn);
            // Taken before the append, the size is the index the order is about to get: orders 7
            // and 5 read in that sequence are stored as 7 at 0 and 5 at 1.
            indexById.insert(order.id, orders.size());
            orders.append(std::move(order));
        }
    }
    if (orders.isEmpty())
        return orders;

    // All the lines of the listed orders in one statement, in storage order, then handed to their order.
    Statement &statement = connection.cached(kItemColumns + where + QStringLiteral(" ORDER BY oi.id"));
    // The item query ends in the same WHERE clause, so the same parameters fit in the same order.
    statement.bindAll(params);
    const auto resetStatement = qScopeGuard([&statement] { statement.reset(); });
    const auto column = [&statement](const char *name) {
        return statement.columnIndex(QLatin1String(name));
    };
    const int orderColumn = column("order_id");
    const int nameColumn = column("product_name");
    const int quantityColumn = column("quantity");
    const int unitPriceColumn = column("unit_price");
    const int totalColumn = column("total");
    const int noteColumn = column("note");
    const int stateColumn = column("prep_state");
    while (statement.step()) {
        const auto found = indexById.constFind(statement.columnInt64(orderColumn));
        // The two statements run one after the other; a line whose order was not in the first
        // result, such as one added in between, is left out.
        if (found == indexById.cend())
            continue;
        OrderDetailsItem item;
        item.productName = statement.columnText(nameColumn);
        item.quantity = statement.columnDouble(quantityColumn);
        item.unitPrice = statement.columnDouble(unitPriceColumn);
        item.total = statement.columnDouble(totalColumn);
        if (!statement.columnIsNull(noteColumn))
            item.note = statement.columnText(noteColumn);
        item.prepState = statement.columnText(stateColumn);
        // With the positions above, a line of order 5 joins the order at index 1, and the date
        // order of the list is untouched.
        orders[*found].items.append(std::move(item));
    }
    return orders;
}
