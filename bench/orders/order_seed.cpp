/*
 * Fills an empty database with a synthetic order history and leaves the application clock at its
 * end. Categories, tables and products go in as plain SQL, while each order is created through
 * OrderService inside the same transaction, with the global clock moved to that order's time
 * first. Two bulk updates then mark the older orders served before the single commit. Products,
 * quantities, tables and times are all computed from the order's index.
 */
#include "order_seed.h"

#include "common/clock.h"
#include "common/timestamps.h"
#include "database/database_helper.h"
#include "database/transaction.h"
#include "services/order_service.h"

#include <QHash>

#include <vector>

namespace BenchOrders {

// Orders spread over the days, weekends twice as busy, every one with 3 lines; most already served.
// Returns the busiest day.
QDate seedOrders(DatabaseHelper &helper)
{
    SqliteConnection &db = helper.database();
    Transaction transaction(db);
    const qint64 drinks
        = transaction.insert(QStringLiteral("INSERT INTO categories (name, display_order) VALUES ('Boissons', 1)"));
    const qint64 dishes
        = transaction.insert(QStringLiteral("INSERT INTO categories (name, display_order) VALUES ('Plats', 2)"));
    for (int i = 1; i <= kTables; ++i)
        transaction.insert(QStringLiteral("INSERT INTO tables (name, reference, qr_token) VALUES (?, ?, ?)"),
            {QStringLiteral("Table %1").arg(i), QStringLiteral("T%1").arg(i), QStringLiteral("table-t%1-1").arg(i)});
    QList<OrderDraftItem> catalogue;
    for (int i = 1; i <= kProducts; ++i) {
        const QString name = QStringLiteral("Produit %1").arg(i);
        const QString reference = QStringLiteral("P%1").arg(i);
        // Prices run from 500 to 4 500: product 8 costs 4 500, product 9 drops back to 500.
        const double price = 500.0 * (1 + i % 9);
        const qint64 id = transaction.insert(
            QStringLiteral("INSERT INTO products (category_id, name, reference, unit_price, stock_quantity) "
                           "VALUES (?, ?, ?, ?, 1000)"),
            {i % 2 ? drinks : dishes, name, reference, price});
        catalogue.append(OrderDraftItem {id, reference, name, 1, price});
    }

    std::vector<int> weights;
    int totalWeight = 0;
    const QDate firstDay = kNow.date().addDays(-(kDays - 1));
    for (int d = 0; d < kDays; ++d) {
        // Qt numbers Saturday 6 and Sunday 7. The 60 days start on Saturday 2 May 2026 and hold 18
        // weekend days, so the weights add up to 78.
        weights.push_back(firstDay.addDays(d).dayOfWeek() >= 6 ? 2 : 1);
        totalWeight += weights.back();
    }

    OrderService orders(helper, OrderNumberService(2026));
    QHash<QDate, int> perDay;
    int made = 0;
    for (int d = 0; d < kDays; ++d) {
        // Integer division gives 256 orders on a weekday and 512 on a weekend day. The last day
        // takes what rounding left over, 20 000 - 19 712 = 288, so the total is exact.
        const int count = d == kDays - 1 ? kOrders - made : kOrders * weights[size_t(d)] / totalWeight;
        const QDateTime opening(firstDay.addDays(d), QTime(10, 0), Qt::LocalTime);
        // On the last day 43 200 000 / 288 is 150 000 ms, which puts its final order at 21:57:30,
        // before kNow. `count` must not be 0, so kOrders has to stay well above the sum of the
        // weights.
        const qint64 stepMs = 12LL * 3600 * 1000 / count; // 10:00 to 22:00
        for (int i = 0; i < count; ++i) {
            // The call that creates the order takes no time, so the clock must be set before it.
            Clock::setFixed(opening.addMSecs(stepMs * i));
            const int n = made + i;
            QList<OrderDraftItem> lines;
            for (int l = 0; l < 3; ++l) {
                // Offsets 0, 13 and 26 never meet modulo 40, so an order's three products differ:
                // order 1 takes indexes 7, 20 and 33, with quantities 2, 3 and 1.
                OrderDraftItem item = catalogue[(n * 7 + l * 13) % kProducts];
                item.quantity = 1 + (n + l) % 3;
                lines.append(item);
            }
            orders.createConfirmedOrderInExecutor(transaction, lines, QStringLiteral("PAY-%1").arg(n), 1 + n % kTables);
        }
        perDay[firstDay.addDays(d)] = count;
        made += count;
    }
    // All but the last hour's orders are served.
    transaction.execute(QStringLiteral("UPDATE orders SET service_status = 'served' WHERE order_date < ?"),
        {timestampText(kNow.addSecs(-3600))});
    // Relies on the update above having run, since it finds its lines through the orders already
    // marked served.
    transaction.execute(QStringLiteral("UPDATE order_items SET service_status = 'served', served_at = ? "
                                       "WHERE order_id IN (SELECT id FROM orders WHERE service_status = 'served')"),
        {timestampText(kNow)});
    transaction.commit();
    Clock::setFixed(kNow);

    QDate busiest = firstDay;
    // QHash has no fixed order, but the strict comparison keeps the first day, itself a 512-order
    // Saturday, against every tie.
    for (auto it = perDay.cbegin(); it != perDay.cend(); ++it)
        if (it.value() > perDay.value(busiest))
            busiest = it.key();
    return busiest;
}

} // namespace BenchOrders
