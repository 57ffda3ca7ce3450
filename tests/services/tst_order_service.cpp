/*
 * Exercises OrderService against a new TestDatabase in each test, under a fixed clock wherever a
 * time is compared. Orders come in two ways: through createConfirmedOrderInExecutor(), which
 * writes inside a transaction the caller owns, or as rows placed directly by the fixture when a
 * test needs a chosen date or status. The tests then read back through raw SQL or the service's
 * own queries. They cover number clashes and retries, list filters and order, marking orders
 * served and the table choices.
 */
#include "common/clock.h"
#include "database/transaction.h"
#include "services/order_service.h"
#include "services/service_dashboard_sync_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// The 42 milliseconds are there to show that stored dates keep three digits of fraction, written
// as ".042".
const QDateTime kOrderNow(QDate(2026, 12, 14), QTime(18, 5, 9, 42), Qt::LocalTime);

// Numbers the items from 1, so {{2, 3500}, {1, 4000}} gives product 1, "REF-1", two at 3500, then
// product 2, "REF-2", one at 4000.
QList<OrderDraftItem> drafts(const QList<std::pair<double, double>> &quantityAndPrice)
{
    QList<OrderDraftItem> items;
    int n = 0;
    for (const auto &[quantity, price] : quantityAndPrice) {
        ++n;
        items.append(OrderDraftItem {
            n, QStringLiteral("REF-%1").arg(n), QStringLiteral("Produit %1").arg(n), quantity, price, {}});
    }
    return items;
}

// Plays the caller's part: it opens the transaction, creates the order and commits. Tests that
// need a rollback, or other work in the same transaction, open their own instead.
qint64 confirm(TestDatabase &db, OrderService &service, qint64 tableId, const QList<OrderDraftItem> &items,
    const QString &reference = QStringLiteral("PAY-180509-123456"))
{
    Transaction transaction(db.connection());
    const qint64 id = service.createConfirmedOrderInExecutor(transaction, items, reference, tableId);
    transaction.commit();
    return id;
}

// Keeps the order of the list, so comparing ids checks the sorting as well as the selection.
QList<qint64> ids(const QList<OrderDetails> &orders)
{
    QList<qint64> out;
    for (const OrderDetails &order : orders)
        out << order.id;
    return out;
}

} // namespace

// Lets Qt Test carry the options as a data column and fetch them back; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(OrderListOptions)

class TestOrderService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createWritesOrderAndLines();
    void createFollowsTheCallersTransaction();
    void sameSecondNumberClashIsRetried();
    void sameDayReceiptClashIsRetried();
    void aPaymentMakesOneOrderOnly();
    void numberClashGivesUpWhenEveryNumberIsTaken();
    void listOrdersFiltersAndOrders_data();
    void listOrdersFiltersAndOrders();
    void listOrdersKeepsLinesWithTheirOrder();
    void servedOrdersWindowAppliesToTheOrderDate();
    void orderById();
    void markOrderServed();
    void markUnknownOrderStillSignals();
    void unparsableOrderDateFails();
    void tableFilterOptionsOfferEveryTableByName();
};

void TestOrderService::createWritesOrderAndLines()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Table 1"));
    const ScopedFixedClock clock(kOrderNow);
    OrderService service(db.helper());

    // The expected amounts follow from this: 2 × 3500 = 7000 and 1 × 4000 = 4000, so subtotal and
    // total are both 11000.
    const qint64 id = confirm(db, service, tableId, drafts({{2, 3500}, {1, 4000}}));
    const Rows order = db.connection().query(
        QStringLiteral("SELECT order_number, table_id, order_date, service_status, payment_status, subtotal, total, "
                       "payment_reference, receipt_number, created_at FROM orders WHERE id = ?"),
        {id});
    QCOMPARE(order.size(), size_t(1));
    const Row &row = order.front();
    // The last four digits are random, so the number is matched against a pattern; the date and
    // time come from the fixed clock.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^CMD-20261214-180509-\\d{4}$")).match(row.value(0).toString()).hasMatch(),
        qPrintable(row.value(0).toString()));
    QCOMPARE(row.value(1).toLongLong(), tableId);
    QCOMPARE(row.value(2).toString(), QStringLiteral("2026-12-14T18:05:09.042"));
    // A new order is already paid but not yet served: the two statuses are independent columns.
    QCOMPARE(row.value(3).toString(), QStringLiteral("pending"));
    QCOMPARE(row.value(4).toString(), QStringLiteral("accepted"));
    QCOMPARE(row.value(5).toDouble(), 11000.0);
    QCOMPARE(row.value(6).toDouble(), 11000.0);
    QCOMPARE(row.value(7).toString(), QStringLiteral("PAY-180509-123456"));
    QVERIFY2(QRegularExpression(QStringLiteral("^RCP-20261214-\\d{5}$")).match(row.value(8).toString()).hasMatch(),
        qPrintable(row.value(8).toString()));
    QCOMPARE(row.value(9).toString(), QStringLiteral("2026-12-14T18:05:09.042"));

    // Sorting by id returns the lines in the order they were inserted, which the indexes below
    // rely on.
    const Rows lines = db.connection().query(
        QStringLiteral(
            "SELECT product_id, product_reference, product_name, quantity, unit_price, total, service_status, "
            "served_at FROM order_items WHERE order_id = ? ORDER BY id"),
        {id});
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0].value(0).toLongLong(), 1);
    QCOMPARE(lines[0].value(1).toString(), QStringLiteral("REF-1"));
    QCOMPARE(lines[0].value(2).toString(), QStringLiteral("Produit 1"));
    QCOMPARE(lines[0].value(3).toDouble(), 2.0);
    QCOMPARE(lines[0].value(4).toDouble(), 3500.0);
    QCOMPARE(lines[0].value(5).toDouble(), 7000.0);
    QCOMPARE(lines[1].value(5).toDouble(), 4000.0);
    for (const Row &line : lines) {
        QCOMPARE(line.value(6).toString(), QStringLiteral("pending"));
        // served_at stays null until the order is marked served.
        QVERIFY(line.value(7).isNull());
    }
}

void TestOrderService::createFollowsTheCallersTransaction()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Table 1"));
    OrderService service(db.helper());
    {
        // The inner scope ends the transaction without a commit, so its destructor has to undo the
        // work before the counts below are read.
        Transaction transaction(db.connection());
        service.createConfirmedOrderInExecutor(transaction, drafts({{1, 1000}}), QStringLiteral("PAY-1"), tableId);
        // The caller fails later and never commits.
    }
    // Both tables must be empty: had the service committed by itself, the order would remain
    // although its caller gave up.
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("orders")), 0);
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("order_items")), 0);
}

void TestOrderService::sameSecondNumberClashIsRetried()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Table 1"));
    const qint64 categoryId = fixture::category(db.connection(), QStringLiteral("Carte"));
    // A real product with a stock of 10 gives the second confirmation something to change before
    // its clash.
    const qint64 productId = fixture::product(db.connection(), categoryId, QStringLiteral("Coca"), 10);
    const ScopedFixedClock clock(kOrderNow);

    // Two services drawing the same digits in the same second, as two confirmations may.
    OrderService first(db.helper(), OrderNumberService(7));
    // The same seed gives the same sequence, and the clock is fixed, so the first number drawn
    // here is the one the first order already holds.
    OrderService second(db.helper(), OrderNumberService(7));
    const qint64 firstId = confirm(db, first, tableId, drafts({{1, 1000}}));

    qint64 secondId = 0;
    {
        // The transaction is opened here rather than through confirm(), so that the stock update
        // and the order share it.
        Transaction transaction(db.connection());
        // Work done earlier in the same confirmation must survive the clash.
        transaction.execute(QStringLiteral("UPDATE products SET stock_quantity = 9 WHERE id = ?"), {productId});
        // The first attempt hits the taken number. The service has to draw again within this
        // transaction, without ending it or undoing the update above.
        secondId = second.createConfirmedOrderInExecutor(
            transaction, drafts({{2, 500}, {1, 300}}), QStringLiteral("PAY-2"), tableId);
        transaction.commit();
    }
    // 9 and not 10 shows that recovering from the clash undid only the failed attempt.
    QCOMPARE(fixture::scalar(db.connection(), QStringLiteral("SELECT stock_quantity FROM products")).toDouble(), 9.0);

    const Rows orders = db.connection().query(QStringLiteral("SELECT id, order_number, total FROM orders ORDER BY id"));
    QCOMPARE(orders.size(), size_t(2));
    // The id returned must be that of the row finally stored, not one from the failed attempt.
    QCOMPARE(orders[1].value(0).toLongLong(), secondId);
    QVERIFY(orders[0].value(1).toString() != orders[1].value(1).toString());
    QVERIFY(QRegularExpression(QStringLiteral("^CMD-20261214-180509-\\d{4}$"))
                .match(orders[1].value(1).toString())
                .hasMatch());
    // 2 × 500 + 1 × 300 = 1300.
    QCOMPARE(orders[1].value(2).toDouble(), 1300.0);
    // Exactly two lines: a retry that left lines behind, or added them twice, would change this
    // count.
    QCOMPARE(fixture::scalar(
                 db.connection(), QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = ?"), {secondId})
                 .toLongLong(),
        2);
    // The first order keeps its single line, so no line of the second was attached to it.
    QCOMPARE(fixture::scalar(
                 db.connection(), QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = ?"), {firstId})
                 .toLongLong(),
        1);
}

void TestOrderService::sameDayReceiptClashIsRetried()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Table 1"));
    // Two services drawing the same digits on the same day, a minute apart: the same receipt digits.
    OrderService first(db.helper(), OrderNumberService(7));
    OrderService second(db.helper(), OrderNumberService(7));
    {
        const ScopedFixedClock clock(kOrderNow);
        confirm(db, first, tableId, drafts({{1, 1000}}));
    }
    {
        // A minute later the order number carries 180609 instead of 180509 and cannot clash, while
        // the receipt number holds only the date and does. The retry must therefore cover receipts
        // too.
        const ScopedFixedClock clock(kOrderNow.addSecs(60));
        confirm(db, second, tableId, drafts({{1, 1000}}));
    }
    const Rows orders = db.connection().query(QStringLiteral("SELECT receipt_number FROM orders ORDER BY id"));
    QCOMPARE(orders.size(), size_t(2));
    for (const Row &order : orders)
        QVERIFY(
            QRegularExpression(QStringLiteral("^RCP-20261214-\\d{5}$")).match(order.value(0).toString()).hasMatch());
    // Both orders were stored, and the second one received other receipt digits.
    QVERIFY(orders[0].value(0).toString() != orders[1].value(0).toString());
}

void TestOrderService::aPaymentMakesOneOrderOnly()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Table 1"));
    OrderService service(db.helper());
    const ScopedFixedClock clock(kOrderNow);
    {
        Transaction transaction(db.connection());
        // The final argument, 7, is what ties the order to its payment. The reference text is not
        // enough to do so: other tests confirm two orders with the same reference and succeed.
        service.createConfirmedOrderInExecutor(transaction, drafts({{1, 1000}}), QStringLiteral("PAY-1"), tableId, 7);
        transaction.commit();
    }
    Transaction transaction(db.connection());
    try {
        // New numbers cannot help here, because the clash is on the payment and comes back with
        // each draw; the error has to reach the caller.
        service.createConfirmedOrderInExecutor(transaction, drafts({{1, 1000}}), QStringLiteral("PAY-1"), tableId, 7);
        QFAIL("a second order for one payment must fail");
    } catch (const DatabaseError &error) {
        QVERIFY(error.isUniqueViolation());
    }
    // Ends the failed transaction first, so the count sees only what was committed.
    transaction.rollback();
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("orders")), 1);
}

void TestOrderService::numberClashGivesUpWhenEveryNumberIsTaken()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Table 1"));
    const ScopedFixedClock clock(kOrderNow);
    {
        Transaction transaction(db.connection());
        // Takes all 9000 suffixes from 1000 to 9999 for this one second, so whatever the service
        // draws is already in use.
        for (int digits = 1000; digits <= 9999; ++digits) {
            transaction.insert(QStringLiteral("INSERT INTO orders (order_number, table_id, order_date, service_status, "
                                              "payment_status) VALUES (?, ?, ?, 'served', 'accepted')"),
                {QStringLiteral("CMD-20261214-180509-%1").arg(digits), tableId,
                    QStringLiteral("2026-12-14T18:05:09.000")});
        }
        // Committed first, so that the rollback at the end removes only the failed confirmation.
        transaction.commit();
    }
    OrderService service(db.helper());
    Transaction transaction(db.connection());
    try {
        // Retries must be bounded: with no free number left, an endless loop would hang the test
        // instead of throwing.
        service.createConfirmedOrderInExecutor(transaction, drafts({{1, 1000}}), QStringLiteral("PAY-1"), tableId);
        QFAIL("a confirmation with no free number must fail");
    } catch (const DatabaseError &error) {
        QVERIFY(error.isUniqueViolation());
    }
    // Giving up leaves the transaction open, since ending it is the caller's decision.
    QVERIFY(transaction.isOpen());
    transaction.rollback();
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("order_items")), 0);
}

void TestOrderService::listOrdersFiltersAndOrders_data()
{
    QTest::addColumn<OrderListOptions>("options");
    QTest::addColumn<QList<int>>("expected"); // positions in the seeded list below

    // The fourth option is the sort direction: true, as in the default options, puts the newest
    // first and false the oldest.
    QTest::addRow("no option: all, newest first") << OrderListOptions {} << QList<int> {3, 2, 1, 0};
    QTest::addRow("oldest first") << OrderListOptions {{}, {}, {}, false} << QList<int> {0, 1, 2, 3};
    QTest::addRow("pending") << OrderListOptions {QStringLiteral("pending"), {}, {}, true} << QList<int> {3, 1};
    // The 2 is a table id written as a literal, because data rows are built before the test
    // creates its database.
    QTest::addRow("second table") << OrderListOptions {{}, 2, {}, true} << QList<int> {3, 2};
    // Position 2 is dated exactly 2026-12-12 09:00, so it appears only if the lower bound is
    // inclusive.
    QTest::addRow("from a date, inclusive")
        << OrderListOptions {{}, {}, QDateTime(QDate(2026, 12, 12), QTime(9, 0)), true} << QList<int> {3, 2};
    // Pending keeps 3 and 1, table 1 keeps 1 and 0, and the date keeps 3, 2 and 1; only position 1
    // meets all three.
    QTest::addRow("all three filters") << OrderListOptions {QStringLiteral("pending"), 1,
        QDateTime(QDate(2026, 12, 11), QTime(0, 0)), true}
                                       << QList<int> {1};
}

void TestOrderService::listOrdersFiltersAndOrders()
{
    QFETCH(OrderListOptions, options);
    QFETCH(QList<int>, expected);

    TestDatabase db;
    const qint64 table1 = fixture::table(db.connection(), QStringLiteral("Table 1"));
    const qint64 table2 = fixture::table(db.connection(), QStringLiteral("Table 2"));
    // Guards the literal ids used in the data rows: if ids stopped starting at 1, this fails first
    // and shows why.
    QCOMPARE(table2, 2);
    const qint64 gone = fixture::table(db.connection(), QStringLiteral("Supprimee"));
    // Index in this list is the position used by the expected column. Dates rise with it, and the
    // orders given no status count as pending.
    const QList<qint64> seeded = {
        fixture::order(db.connection(), table1, QStringLiteral("2026-12-10T12:00:00.000"), {{"A", 1, 100}},
            QStringLiteral("served")),
        fixture::order(db.connection(), table1, QStringLiteral("2026-12-11T12:00:00.000"), {{"B", 1, 100}}),
        fixture::order(db.connection(), table2, QStringLiteral("2026-12-12T09:00:00.000"), {{"C", 1, 100}},
            QStringLiteral("served")),
        fixture::order(db.connection(), table2, QStringLiteral("2026-12-13T12:00:00.000"), {{"D", 1, 100}}),
    };
    // This order is the newest and pending, so it would lead several of the lists if orders of a
    // deleted table were still shown.
    fixture::order(db.connection(), gone, QStringLiteral("2026-12-14T12:00:00.000"), {{"E", 1, 100}});
    db.connection().execute(QStringLiteral("DELETE FROM tables WHERE id = ?"), {gone});

    // Turns positions into the ids this database gave out, keeping their order.
    QList<qint64> expectedIds;
    for (int position : expected)
        expectedIds << seeded[position];
    QCOMPARE(ids(OrderService(db.helper()).listOrders(options)), expectedIds);
}

void TestOrderService::listOrdersKeepsLinesWithTheirOrder()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Terrasse"));
    const ScopedFixedClock clock(kOrderNow);
    OrderService service(db.helper());
    const qint64 older = confirm(db, service, tableId, drafts({{2, 3500}, {1, 4000}}), QStringLiteral("PAY-A"));
    // Moves the fixed clock by 1000 milliseconds, so the two orders have different dates and their
    // place in the list is certain.
    Clock::advance(1000);
    const qint64 newer = confirm(db, service, tableId, drafts({{3, 1000}}), QStringLiteral("PAY-B"));

    const QList<OrderDetails> orders = service.listOrders();
    QCOMPARE(ids(orders), (QList<qint64> {newer, older}));
    // Newest comes first, so index 1 is the order created first, the one with two lines.
    const OrderDetails &first = orders[1];
    QCOMPARE(first.tableName, QStringLiteral("Terrasse"));
    // The date must survive being stored as text and parsed back, milliseconds included.
    QCOMPARE(first.orderDate, kOrderNow);
    QCOMPARE(first.serviceStatus, QStringLiteral("pending"));
    QCOMPARE(first.paymentStatus, QStringLiteral("accepted"));
    QCOMPARE(first.paymentReference, std::optional(QStringLiteral("PAY-A")));
    QVERIFY(first.receiptNumber && first.receiptNumber->startsWith(QStringLiteral("RCP-20261214-")));
    QCOMPARE(first.total, 11000.0);
    QCOMPARE(first.items.size(), 2);
    QCOMPARE(first.items[0].productName, QStringLiteral("Produit 1"));
    QCOMPARE(first.items[0].quantity, 2.0);
    QCOMPARE(first.items[0].unitPrice, 3500.0);
    QCOMPARE(first.items[0].total, 7000.0);
    QCOMPARE(first.items[1].total, 4000.0);
    // The newer order has just its own line, 3 × 1000 = 3000; lines grouped under the wrong order
    // would change these sizes.
    QCOMPARE(orders[0].items.size(), 1);
    QCOMPARE(orders[0].items[0].total, 3000.0);
}

void TestOrderService::servedOrdersWindowAppliesToTheOrderDate()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Table 1"));
    const ScopedFixedClock clock(kOrderNow);
    // Writes a moment before the fixed time in the text form the database stores; 86400 seconds
    // make a day.
    const auto at = [&](qint64 secondsAgo) {
        return kOrderNow.addSecs(-secondsAgo).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    };
    const qint64 eightDays = fixture::order(db.connection(), tableId, at(8 * 86400), {{"A", 1, 1}});
    // Sits exactly on the edge of the seven-day window and must still be included.
    const qint64 exactlySeven = fixture::order(db.connection(), tableId, at(7 * 86400), {{"B", 1, 1}});
    const qint64 yesterday = fixture::order(db.connection(), tableId, at(86400), {{"C", 1, 1}});
    const qint64 pendingOld = fixture::order(db.connection(), tableId, at(10 * 86400), {{"D", 1, 1}});
    const qint64 pendingNew = fixture::order(db.connection(), tableId, at(3600), {{"E", 1, 1}});

    OrderService service(db.helper());
    ServiceDashboardSyncService changes;
    for (qint64 id : {eightDays, exactlySeven, yesterday})
        service.markOrderServed(id, changes); // served today, whatever the order date

    // The eight-day-old order is missing although it was served just now: the window looks at the
    // order date, not at served_at. Newest first.
    QCOMPARE(ids(service.servedOrders()), (QList<qint64> {yesterday, exactlySeven}));
    // Pending orders run the other way, oldest first, and have no window: the ten-day-old one is
    // still listed.
    QCOMPARE(ids(service.pendingOrders()), (QList<qint64> {pendingOld, pendingNew}));
}

void TestOrderService::orderById()
{
    TestDatabase db;
    const qint64 kept = fixture::table(db.connection(), QStringLiteral("Table 1"));
    const qint64 gone = fixture::table(db.connection(), QStringLiteral("Table 2"));
    const qint64 id = fixture::order(
        db.connection(), kept, QStringLiteral("2026-12-14T12:00:00.000"), {{"A", 2, 100}, {"B", 1, 50}});
    const qint64 orphan
        = fixture::order(db.connection(), gone, QStringLiteral("2026-12-14T13:00:00.000"), {{"C", 1, 1}});
    // Removing the table after its order was placed makes that order unreachable by id, matching
    // what the lists do.
    db.connection().execute(QStringLiteral("DELETE FROM tables WHERE id = ?"), {gone});

    OrderService service(db.helper());
    const std::optional<OrderDetails> found = service.orderById(id);
    QVERIFY(found);
    QCOMPARE(found->id, id);
    QCOMPARE(found->tableName, QStringLiteral("Table 1"));
    QCOMPARE(found->items.size(), 2);
    // This fixture order was given no payment reference, which must read as no value rather than
    // as an empty text.
    QCOMPARE(found->paymentReference, std::nullopt);
    QVERIFY(!service.orderById(orphan));
    // An id that was never used gives an empty result, not an exception.
    QVERIFY(!service.orderById(12345));
}

void TestOrderService::markOrderServed()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Table 1"));
    const ScopedFixedClock clock(kOrderNow);
    OrderService service(db.helper());
    const qint64 id = confirm(db, service, tableId, drafts({{1, 100}, {2, 200}}));
    // A second order that is never served, to show that marking touches one order only.
    const qint64 other = confirm(db, service, tableId, drafts({{1, 100}}));
    ServiceDashboardSyncService changes;

    // 18:05:09.042 plus 90 seconds is 18:06:39.042, the stamp expected on the lines below.
    Clock::advance(90 * 1000);
    service.markOrderServed(id, changes);
    // One call raises the revision by one, even though the order has two lines.
    QCOMPARE(changes.revision(), 1);

    QCOMPARE(service.orderById(id)->serviceStatus, QStringLiteral("served"));
    QCOMPARE(service.orderById(other)->serviceStatus, QStringLiteral("pending"));
    const Rows lines = db.connection().query(
        QStringLiteral("SELECT order_id, service_status, served_at FROM order_items ORDER BY id"));
    QCOMPARE(lines.size(), size_t(3));
    for (const Row &line : lines) {
        const bool served = line.value(0).toLongLong() == id;
        QCOMPARE(line.value(1).toString(), served ? QStringLiteral("served") : QStringLiteral("pending"));
        // A null served_at reads as an empty string, which compares equal to QString().
        QCOMPARE(line.value(2).toString(), served ? QStringLiteral("2026-12-14T18:06:39.042") : QString());
    }

    // Serving again rewrites the timestamps.
    Clock::advance(60 * 1000);
    service.markOrderServed(id, changes);
    // DISTINCT folds both lines into one value, now 60 seconds after the first stamp.
    QCOMPARE(fixture::scalar(
                 db.connection(), QStringLiteral("SELECT DISTINCT served_at FROM order_items WHERE order_id = ?"), {id})
                 .toString(),
        QStringLiteral("2026-12-14T18:07:39.042"));
}

void TestOrderService::markUnknownOrderStillSignals()
{
    TestDatabase db;
    ServiceDashboardSyncService changes;
    // No order 404 exists in the empty database. The call must neither throw nor skip the signal,
    // so the revision rises whether or not a row was changed.
    OrderService(db.helper()).markOrderServed(404, changes);
    QCOMPARE(changes.revision(), 1);
}

void TestOrderService::unparsableOrderDateFails()
{
    TestDatabase db;
    const qint64 tableId = fixture::table(db.connection(), QStringLiteral("Table 1"));
    fixture::order(db.connection(), tableId, QStringLiteral("hier soir"), {{"A", 1, 1}});
    // One unreadable date makes the whole list fail, rather than dropping that order or giving it
    // an invalid date.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, OrderService(db.helper()).listOrders());
}

void TestOrderService::tableFilterOptionsOfferEveryTableByName()
{
    TestDatabase db;
    // Without tables the list is empty, so the service itself adds no entry such as "all tables".
    QVERIFY(OrderService(db.helper()).tableFilterOptions().isEmpty());

    // Created in reverse alphabetical order, so a list sorted by id would not match the expected
    // one.
    const qint64 terrace = fixture::table(db.connection(), QStringLiteral("Terrasse"));
    const qint64 garden = fixture::table(db.connection(), QStringLiteral("Jardin"));
    const qint64 bar = fixture::table(db.connection(), QStringLiteral("Bar"));
    // An inactive table still names past orders: it stays a choice.
    db.connection().execute(QStringLiteral("UPDATE tables SET is_active = 0 WHERE id = ?"), {garden});

    // Read after the garden table was made inactive, so its presence shows that the query does not
    // filter on is_active.
    const QList<TableFilterOption> options = OrderService(db.helper()).tableFilterOptions();
    QList<std::pair<qint64, QString>> got;
    for (const TableFilterOption &option : options)
        got.append({option.id, option.name});
    // Pairs each id with its name, so a right order of names with mixed-up ids fails too.
    const QList<std::pair<qint64, QString>> expected
        = {{bar, QStringLiteral("Bar")}, {garden, QStringLiteral("Jardin")}, {terrace, QStringLiteral("Terrasse")}};
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestOrderService)
#include "tst_order_service.moc"
