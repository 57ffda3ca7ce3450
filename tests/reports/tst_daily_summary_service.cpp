/*
 * Checks the figures DailySummaryService gives for one calendar day, 1 March 2026, against orders
 * written straight into a fresh test database. The tests fill the tables through the fixture
 * helpers, ask for a summary and compare its fields with totals worked out by hand. The seeded
 * test runs once per data row, so the same orders are read both through an explicit date and
 * through a fixed clock. Orders on either side of midnight pin down where the day starts and ends.
 */
#include "common/clock.h"
#include "reports/daily_summary_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

namespace {

// Gives a timestamp of the tested day. Keep the milliseconds in the argument, as the tests rely on
// 23:59:59.999 falling inside the day.
QString day(const QString &time)
{
    return QStringLiteral("2026-03-01T") + time;
}

} // namespace

class TestDailySummaryService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyDay();
    void seededDay_data();
    void seededDay();
    void preparationTimesPerStation();
};

void TestDailySummaryService::emptyDay()
{
    TestDatabase db;
    const qint64 categoryId = fixture::category(db.connection(), QStringLiteral("Carte"));
    // Stocks of 0 and -1 count as out of stock while 0.5 does not, so Coca must be absent from the
    // list checked last.
    fixture::product(db.connection(), categoryId, QStringLiteral("Zebu"), 0);
    fixture::product(db.connection(), categoryId, QStringLiteral("Coca"), 0.5);
    fixture::product(db.connection(), categoryId, QStringLiteral("Ananas"), -1);

    const DailySummary summary
        = DailySummaryService(db.helper()).getSummaryForDate(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    QCOMPARE(summary.paidOrderCount, 0);
    QCOMPARE(summary.totalRevenue, 0.0);
    // With no paid order the average must come out as 0, not as the result of 0 / 0, which would
    // be NaN.
    QCOMPARE(summary.averageTicket, 0.0);
    QCOMPARE(summary.pendingCount, 0);
    QCOMPARE(summary.servedCount, 0);
    QCOMPARE(summary.itemsSold, 0.0);
    QCOMPARE(summary.activeTableCount, 0);
    QVERIFY(summary.topProducts.isEmpty());
    QVERIFY(summary.tableSales.isEmpty());
    QCOMPARE(summary.outOfStockProducts, (QStringList {QStringLiteral("Ananas"), QStringLiteral("Zebu")}));
}

void TestDailySummaryService::seededDay_data()
{
    // The rows differ only in the moment asked and the call used. All three fall on 1 March, so
    // the time of day must not change the figures.
    QTest::addColumn<QDateTime>("asked");
    QTest::addColumn<bool>("today");
    QTest::addRow("start of the day") << QDateTime(QDate(2026, 3, 1), QTime(0, 0)) << false;
    QTest::addRow("last millisecond of the day") << QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 999)) << false;
    QTest::addRow("today") << QDateTime(QDate(2026, 3, 1), QTime(18, 30)) << true;
}

void TestDailySummaryService::seededDay()
{
    QFETCH(QDateTime, asked);
    QFETCH(bool, today);

    TestDatabase db;
    SqliteConnection &c = db.connection();
    const qint64 t1 = fixture::table(c, QStringLiteral("Table 1"));
    const qint64 t2 = fixture::table(c, QStringLiteral("Table 2"));
    const qint64 bar1 = fixture::table(c, QStringLiteral("Bar"), QStringLiteral("B1"));
    const qint64 bar2
        = db.connection().insert(QStringLiteral("INSERT INTO tables (name, qr_token) VALUES ('Bar', 'token-bar-2')"));
    const qint64 gone = fixture::table(c, QStringLiteral("Ancienne"));
    const QString served = QStringLiteral("served");
    const QString pending = QStringLiteral("pending");

    fixture::order(c, t1, day("00:00:00.000"), {{"A", 4, 1000}, {"B", 5, 500}}, pending);
    fixture::order(c, t2, day("23:59:59.999"), {{"A", 2, 1000}, {"C", 4, 250}}, served);
    fixture::order(c, bar1, day("12:00:00.000"), {{"D", 3, 100}, {"E", 2, 100}}, served);
    fixture::order(c, bar2, day("13:00:00.000"), {{"F", 1, 1000}}, pending);
    // Refused, so its 10 A and its 10000 stay out of revenue, items sold and top products. It does
    // still add one to the pending count.
    fixture::order(c, t1, day("14:00:00.000"), {{"A", 10, 1000}}, pending, QStringLiteral("refused"));
    fixture::order(c, gone, day("15:00:00.000"), {{"B", 0.5, 1000}}, served);
    c.execute(QStringLiteral("DELETE FROM tables WHERE id = ?"), {gone});
    // These two lie just outside the day, one on each side. Their quantity of 100 would push A far
    // above 6 if either slipped in.
    fixture::order(c, t1, QStringLiteral("2026-03-02T00:00:00.000"), {{"A", 100, 1}}, served);
    fixture::order(c, t1, QStringLiteral("2026-02-28T23:59:59.999"), {{"A", 100, 1}}, served);

    DailySummaryService service(db.helper());
    DailySummary summary;
    if (today) {
        // The fixed clock must still be in force during the next call, because
        // getSummaryForToday() takes no date.
        const ScopedFixedClock clock(asked);
        summary = service.getSummaryForToday();
    } else {
        summary = service.getSummaryForDate(asked);
    }

    QCOMPARE(summary.paidOrderCount, 5);
    // 6500 + 3000 + 500 + 1000 + 500 = 11500 over five orders, hence an average ticket of 2300.
    QCOMPARE(summary.totalRevenue, 11500.0);
    QCOMPARE(summary.averageTicket, 2300.0);
    QCOMPARE(summary.pendingCount, 3); // any payment status
    QCOMPARE(summary.servedCount, 3);
    QCOMPARE(summary.itemsSold, 21.5);

    QStringList top;
    for (const ProductSalesSummary &product : summary.topProducts)
        top << QStringLiteral("%1=%2").arg(product.productName).arg(product.totalQuantity);
    // The list stops at five products: F sold 1 and would come sixth. Quantities are summed across
    // orders, so A is 4 + 2 and B is 5 + 0.5.
    QCOMPARE(top,
        (QStringList {QStringLiteral("A=6"), QStringLiteral("B=5.5"), QStringLiteral("C=4"), QStringLiteral("D=3"),
            QStringLiteral("E=2")}));

    QStringList tables;
    for (const TableSalesSummary &table : summary.tableSales)
        tables << QStringLiteral("%1:%2:%3").arg(table.tableName).arg(table.orderCount).arg(table.totalSales);
    // Two tables named "Bar" are one entry; the deleted table's order is only in the totals.
    QCOMPARE(tables,
        (QStringList {
            QStringLiteral("Table 1:1:6500"), QStringLiteral("Table 2:1:3000"), QStringLiteral("Bar:2:1500")}));
    // Four existing tables have paid orders, but the two named Bar count once here too.
    QCOMPARE(summary.activeTableCount, 3);
}

void TestDailySummaryService::preparationTimesPerStation()
{
    TestDatabase db;
    SqliteConnection &c = db.connection();
    const qint64 table = fixture::table(c, QStringLiteral("Table 1"));
    // Four dishes of the day in the kitchen (3, 5, 9 and 20 minutes), one drink at the bar (2 minutes), one
    // dish still cooking, and yesterday's slow dish: only the day's ready lines count.
    const qint64 today = fixture::order(c, table, day(QStringLiteral("12:00:00.000")),
        {{QStringLiteral("A"), 1, 1}, {QStringLiteral("B"), 1, 1}, {QStringLiteral("C"), 1, 1},
            {QStringLiteral("D"), 1, 1}, {QStringLiteral("Coca"), 1, 1}, {QStringLiteral("E"), 1, 1}});
    const qint64 yesterday
        = fixture::order(c, table, QStringLiteral("2026-02-28T12:00:00.000"), {{QStringLiteral("F"), 1, 1}});
    const auto ready = [&](qint64 order, const QString &name, const QString &at) {
        c.execute(QStringLiteral("UPDATE order_items SET prep_state = 'ready', ready_at = ? WHERE order_id = ? AND "
                                 "product_name = ?"),
            {at, order, name});
    };
    ready(today, QStringLiteral("A"), day(QStringLiteral("12:03:00.000")));
    ready(today, QStringLiteral("B"), day(QStringLiteral("12:05:00.000")));
    ready(today, QStringLiteral("C"), day(QStringLiteral("12:09:00.000")));
    ready(today, QStringLiteral("D"), day(QStringLiteral("12:20:00.000")));
    ready(today, QStringLiteral("Coca"), day(QStringLiteral("12:02:00.000")));
    ready(yesterday, QStringLiteral("F"), QStringLiteral("2026-02-28T14:00:00.000"));
    // Only the drink moves to the bar's station; the other lines keep their station and are
    // expected under Cuisine.
    c.execute(QStringLiteral("UPDATE order_items SET station_id = (SELECT id FROM stations WHERE name = 'Bar') WHERE "
                             "product_name = 'Coca'"));

    const DailySummary summary
        = DailySummaryService(db.helper()).getSummaryForDate(QDateTime(QDate(2026, 3, 1), QTime(23, 0)));
    QCOMPARE(summary.preparationTimes.size(), 2);
    QCOMPARE(summary.preparationTimes[0].stationName, QStringLiteral("Cuisine"));
    QCOMPARE(summary.preparationTimes[0].lineCount, 4);
    // With an even number of lines the median is the mean of the middle two, (5 + 9) / 2 = 7
    // minutes. Counting yesterday's two-hour dish would make it 9.
    QCOMPARE(summary.preparationTimes[0].medianSeconds, 7 * 60);
    QCOMPARE(summary.preparationTimes[0].slowestSeconds, 20 * 60);
    QCOMPARE(summary.preparationTimes[1].stationName, QStringLiteral("Bar"));
    QCOMPARE(summary.preparationTimes[1].medianSeconds, 2 * 60);
}

QTEST_GUILESS_MAIN(TestDailySummaryService)
#include "tst_daily_summary_service.moc"
