/*
 * Inserts catalogue, table and order rows through a SqlExecutor and reads single values back, so
 * that a service test can set up its starting state and check the outcome in a few lines. The
 * writers return the id of the new row, which feeds the next call: a category id goes into a
 * product, a table id into an order. Parents therefore come first. The only state kept between
 * calls is the counter behind the order numbers.
 */
#pragma once

#include "common/errors.h"
#include "database/sqlite_connection.h"

#include <QString>
#include <QVariant>

// Small writers for the rows the service tests start from, straight into the real schema.
namespace fixture {

inline qint64 category(SqlExecutor &db, const QString &name, int displayOrder = 0, bool active = true)
{
    return db.insert(QStringLiteral("INSERT INTO categories (name, display_order, is_active) VALUES (?, ?, ?)"),
        {name, displayOrder, active ? 1 : 0});
}

inline qint64 product(SqlExecutor &db, qint64 categoryId, const QString &name, double stock, double price = 1000,
    const QString &reference = {})
{
    // Without a reference, the name in capitals is stored: "Soda" gets "SODA".
    return db.insert(QStringLiteral("INSERT INTO products (category_id, name, reference, unit_price, stock_quantity) "
                                    "VALUES (?, ?, ?, ?, ?)"),
        {categoryId, name, reference.isEmpty() ? name.toUpper() : reference, price, stock});
}

inline qint64 table(SqlExecutor &db, const QString &name, const QString &reference = {})
{
    // A missing reference is stored as NULL, not as an empty string. The token follows the name:
    // "T1" gives "token-T1".
    return db.insert(QStringLiteral("INSERT INTO tables (name, reference, qr_token) VALUES (?, ?, ?)"),
        {name, reference.isEmpty() ? QVariant() : QVariant(reference), QStringLiteral("token-") + name});
}

// An order row with its lines (name, quantity, unit price), dated as given.
struct Line {
    QString productName;
    double quantity;
    double unitPrice;
    // 0 means no linked product: order() then stores NULL in product_id.
    qint64 productId = 0;
};

inline qint64 order(SqlExecutor &db, qint64 tableId, const QString &orderDate, const QList<Line> &lines,
    const QString &serviceStatus = QStringLiteral("pending"), const QString &paymentStatus = QStringLiteral("accepted"),
    const QVariant &paymentReference = {})
{
    // Shared by the whole test process, so the numbers keep rising from CMD-TEST-1 even when a
    // test opens another database.
    static int sequence = 0;
    // Two at 1500 and one at 500 give 3500, stored as both subtotal and total.
    double total = 0;
    for (const Line &line : lines)
        total += line.quantity * line.unitPrice;
    const qint64 id = db.insert(
        QStringLiteral("INSERT INTO orders (order_number, table_id, order_date, service_status, payment_status, "
                       "subtotal, total, payment_reference) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("CMD-TEST-%1").arg(++sequence), tableId, orderDate, serviceStatus, paymentStatus, total, total,
            paymentReference});
    // The line's reference is built from its name and ignores the one held by the product row.
    for (const Line &line : lines) {
        // Sent to the fallback station, served or still to prepare as the order.
        db.insert(QStringLiteral("INSERT INTO order_items (order_id, product_id, product_reference, product_name, "
                                 "quantity, unit_price, total, service_status, station_id, prep_state, queued_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, (SELECT id FROM stations WHERE is_fallback = 1), "
                                 "?, ?)"),
            {id, line.productId ? QVariant(line.productId) : QVariant(), line.productName.toUpper(), line.productName,
                line.quantity, line.unitPrice, line.quantity * line.unitPrice, serviceStatus,
                serviceStatus == QLatin1String("served") ? QStringLiteral("served") : QStringLiteral("queued"),
                orderDate});
    }
    return id;
}

inline QVariant scalar(SqlExecutor &db, const QString &sql, const Params &params = {})
{
    // No row gives an invalid QVariant, which count() would turn into 0.
    const Rows rows = db.query(sql, params);
    return rows.empty() ? QVariant() : rows.front().value(0);
}

inline qint64 count(SqlExecutor &db, const QString &table)
{
    // An identifier cannot be bound as a parameter, so the name is joined into the SQL text.
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
}

// The message of the StateError the call raises; empty when it raises none.
template <typename Call> QString stateErrorOf(Call &&call)
{
    // Other exception types pass through to the test.
    try {
        call();
    } catch (const StateError &error) {
        return error.message();
    }
    return {};
}

} // namespace fixture
