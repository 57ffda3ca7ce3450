/*
 * Checks the life of a stock reservation: created as active, then consumed by a sale, released, or
 * marked expired. ReservationCatalogue gives a test its own database with two products, and a
 * fixed clock moved by hand makes the 300-second hold exact. A hold counts against what others may
 * reserve but leaves stock_quantity alone; the shelf goes down when consumeReservationsInExecutor
 * runs inside the caller's transaction, which also writes inventory_history. That caller has to
 * commit, or the sale is undone. Statuses are read back in id order, so expected lists follow the
 * order of creation.
 */
#include "common/clock.h"
#include "database/transaction.h"
#include "services/stock_reservation_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

const QDateTime kStart(QDate(2026, 6, 5), QTime(12, 0), Qt::LocalTime);

// Two products in one category, Coca and Zebu, with a stock chosen by the test. The ids are filled
// in by the constructor body, after the database member is ready.
struct ReservationCatalogue {
    TestDatabase db;
    qint64 coca = 0;
    qint64 zebu = 0;

    ReservationCatalogue(double cocaStock = 5, double zebuStock = 2)
    {
        const qint64 categoryId = fixture::category(db.connection(), QStringLiteral("Carte"));
        coca = fixture::product(db.connection(), categoryId, QStringLiteral("Coca"), cocaStock);
        zebu = fixture::product(db.connection(), categoryId, QStringLiteral("Zebu"), zebuStock);
    }

    // Reads the column itself, with no reservations taken off, so tests can tell the shelf from
    // what is still available.
    double stock(qint64 productId)
    {
        return fixture::scalar(
            db.connection(), QStringLiteral("SELECT stock_quantity FROM products WHERE id = ?"), {productId})
            .toDouble();
    }

    // One status per reservation row in creation order, across groups: a group of two products
    // gives two entries.
    QStringList statuses()
    {
        QStringList out;
        for (const Row &row :
            db.connection().query(QStringLiteral("SELECT status FROM stock_reservations ORDER BY id")))
            out << row.value(0).toString();
        return out;
    }
};

} // namespace

class TestStockReservationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createWritesOneRowPerProduct();
    void lastUnitIsTakenOnce();
    void refusals_data();
    void refusals();
    void failureOnSecondLineLeavesNothing();
    void expiredReservationsStopCountingAndAreMarked();
    void releaseChangesOnlyActiveRows();
    void consumeDecreasesStockAndLogs();
    void consumeOfFinishedGroupChangesNothing_data();
    void consumeOfFinishedGroupChangesNothing();
    void aSaleLeavesTheShelfOnceAndNeverBelowZero_data();
    void aSaleLeavesTheShelfOnceAndNeverBelowZero();
    void formatAvailable_data();
    void formatAvailable();
};

void TestStockReservationService::createWritesOneRowPerProduct()
{
    ReservationCatalogue catalogue;
    const ScopedFixedClock clock(kStart);
    StockReservationService service(catalogue.db.helper());

    // Zebu is asked for first although it was created second, which shows that rows follow the
    // request and not the product ids.
    const QString group = service.createReservations({{catalogue.zebu, 2}, {catalogue.coca, 1.5}});
    // Several groups can be made at one frozen instant, as in the release test, so the
    // milliseconds alone would not tell them apart; the forty digits after them do.
    QVERIFY2(QRegularExpression(QStringLiteral("^reservation-%1-\\d{40}$").arg(kStart.toMSecsSinceEpoch()))
                 .match(group)
                 .hasMatch(),
        qPrintable(group));

    const Rows rows = catalogue.db.connection().query(QStringLiteral(
        "SELECT reservation_token, product_id, quantity, status, expires_at, created_at FROM stock_reservations "
        "ORDER BY id"));
    QCOMPARE(rows.size(), size_t(2));
    const QList<std::pair<qint64, double>> expected = {{catalogue.zebu, 2}, {catalogue.coca, 1.5}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        // A row's token starts with its group and product id. The group is escaped so that its
        // characters are matched as they are.
        const QRegularExpression token(QStringLiteral("^%1:%2:line-\\d{13}-\\d{40}$")
                                           .arg(QRegularExpression::escape(group))
                                           .arg(expected[qsizetype(i)].first));
        QVERIFY2(token.match(row.value(0).toString()).hasMatch(), qPrintable(row.value(0).toString()));
        QCOMPARE(row.value(1).toLongLong(), expected[qsizetype(i)].first);
        QCOMPARE(row.value(2).toDouble(), expected[qsizetype(i)].second);
        QCOMPARE(row.value(3).toString(), QStringLiteral("active"));
        // Noon plus the hold of 300 seconds.
        QCOMPARE(row.value(4).toString(), QStringLiteral("2026-06-05T12:05:00.000"));
        QCOMPARE(row.value(5).toString(), QStringLiteral("2026-06-05T12:00:00.000"));
    }
    // Reserving does not touch the physical stock.
    QCOMPARE(catalogue.stock(catalogue.coca), 5.0);
}

void TestStockReservationService::lastUnitIsTakenOnce()
{
    ReservationCatalogue catalogue;
    const ScopedFixedClock clock(kStart);
    StockReservationService service(catalogue.db.helper());

    service.createReservations({{catalogue.coca, 5}});
    // One second before the end the hold still counts: 5 in stock minus 5 held leaves 0.0.
    Clock::advance(299 * 1000);
    QCOMPARE(fixture::stateErrorOf([&] {
        service.createReservations({{catalogue.coca, 1}});
    }),
        QStringLiteral("Insufficient stock for product %1. Available: 0.0").arg(catalogue.coca));
    QCOMPARE(catalogue.statuses(), QStringList {QStringLiteral("active")});
}

void TestStockReservationService::refusals_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("knownProduct");
    QTest::addColumn<double>("alreadyReserved");
    QTest::addColumn<QString>("message"); // %1 = product identifier

    QTest::addRow("zero quantity") << 0.0 << true << 0.0 << QStringLiteral("Reservation quantity must be positive");
    QTest::addRow("negative quantity") << -1.0 << true << 0.0
                                       << QStringLiteral("Reservation quantity must be positive");
    // Both faults are present and the product one is reported, so the product is looked up before
    // the quantity is checked.
    QTest::addRow("unknown product before quantity") << 0.0 << false << 0.0 << QStringLiteral("Product %1 not found");
    QTest::addRow("more than the stock") << 6.0 << true << 0.0
                                         << QStringLiteral("Insufficient stock for product %1. Available: 5.0");
    // 5 in stock minus 4.5 held leaves 0.5, less than the 1 asked for.
    QTest::addRow("half a unit left") << 1.0 << true << 4.5
                                      << QStringLiteral("Insufficient stock for product %1. Available: 0.5");
}

void TestStockReservationService::refusals()
{
    QFETCH(double, quantity);
    QFETCH(bool, knownProduct);
    QFETCH(double, alreadyReserved);
    QFETCH(QString, message);

    ReservationCatalogue catalogue;
    const ScopedFixedClock clock(kStart);
    StockReservationService service(catalogue.db.helper());
    if (alreadyReserved > 0)
        service.createReservations({{catalogue.coca, alreadyReserved}});
    const qint64 productId = knownProduct ? catalogue.coca : 999;

    // Messages without a product id are compared as they are, since QString::arg prints a warning
    // when there is no place marker to fill.
    QCOMPARE(fixture::stateErrorOf([&] {
        service.createReservations({{productId, quantity}});
    }),
        message.contains(QLatin1String("%1")) ? message.arg(productId) : message);
    QCOMPARE(
        fixture::count(catalogue.db.connection(), QStringLiteral("stock_reservations")), alreadyReserved > 0 ? 1 : 0);
    QVERIFY(!catalogue.db.connection().inTransaction());
}

void TestStockReservationService::failureOnSecondLineLeavesNothing()
{
    ReservationCatalogue catalogue;
    StockReservationService service(catalogue.db.helper());
    QCOMPARE(fixture::stateErrorOf([&] {
        // The Coca line alone would pass and the Zebu line asks 3 of 2. The group is written whole
        // or not at all, so the good line goes too.
        service.createReservations({{catalogue.coca, 1}, {catalogue.zebu, 3}});
    }),
        QStringLiteral("Insufficient stock for product %1. Available: 2.0").arg(catalogue.zebu));
    QCOMPARE(fixture::count(catalogue.db.connection(), QStringLiteral("stock_reservations")), 0);
}

void TestStockReservationService::expiredReservationsStopCountingAndAreMarked()
{
    ReservationCatalogue catalogue;
    const ScopedFixedClock clock(kStart);
    StockReservationService service(catalogue.db.helper());
    const QString first = service.createReservations({{catalogue.coca, 5}});

    // One second past the end. The second call needs the whole stock of 5, so it passes just
    // because the old hold no longer counts.
    Clock::advance(301 * 1000);
    const QString second = service.createReservations({{catalogue.coca, 5}});
    QVERIFY(first != second);
    // Nobody called the cleanup here: creating a reservation marks the outdated rows as well.
    QCOMPARE(catalogue.statuses(), (QStringList {QStringLiteral("expired"), QStringLiteral("active")}));

    // The hold ends exactly at expires_at.
    Clock::advance(299 * 1000);
    // The second hold began at 301 seconds and ends at 601. This is second 600, so it is kept; one
    // more second reaches the end and the row is marked.
    service.cleanupExpiredReservations();
    QCOMPARE(catalogue.statuses(), (QStringList {QStringLiteral("expired"), QStringLiteral("active")}));
    Clock::advance(1000);
    service.cleanupExpiredReservations();
    QCOMPARE(catalogue.statuses(), (QStringList {QStringLiteral("expired"), QStringLiteral("expired")}));
}

void TestStockReservationService::releaseChangesOnlyActiveRows()
{
    ReservationCatalogue catalogue;
    const ScopedFixedClock clock(kStart);
    StockReservationService service(catalogue.db.helper());
    const QString consumed = service.createReservations({{catalogue.coca, 1}});
    const QString released = service.createReservations({{catalogue.coca, 1}, {catalogue.zebu, 1}});
    const QString untouched = service.createReservations({{catalogue.coca, 1}});
    {
        Transaction transaction(catalogue.db.connection());
        service.consumeReservationsInExecutor(transaction, consumed);
        transaction.commit();
    }

    service.releaseReservations(released);
    service.releaseReservations(consumed);
    service.releaseReservations(QStringLiteral("reservation-unknown"));
    // Row 1 is the consumed group, rows 2 and 3 the released one, row 4 the group nobody touched.
    // Releasing a consumed or unknown group is silent and changes nothing.
    QCOMPARE(catalogue.statuses(),
        (QStringList {QStringLiteral("consumed"), QStringLiteral("released"), QStringLiteral("released"),
            QStringLiteral("active")}));
    Q_UNUSED(untouched);
}

void TestStockReservationService::consumeDecreasesStockAndLogs()
{
    ReservationCatalogue catalogue(5, 2);
    const ScopedFixedClock clock(kStart);
    StockReservationService service(catalogue.db.helper());
    const QString group = service.createReservations({{catalogue.coca, 1.5}, {catalogue.zebu, 2}});

    // Past the hold but not yet marked: still consumed.
    Clock::advance(400 * 1000);
    {
        Transaction transaction(catalogue.db.connection());
        // Status decides here, not expires_at; expiry takes effect once cleanup or a new
        // reservation has marked the row.
        service.consumeReservationsInExecutor(transaction, group);
        transaction.commit();
    }
    QCOMPARE(catalogue.stock(catalogue.coca), 3.5);
    QCOMPARE(catalogue.stock(catalogue.zebu), 0.0);
    QCOMPARE(catalogue.statuses(), (QStringList {QStringLiteral("consumed"), QStringLiteral("consumed")}));

    const Rows history = catalogue.db.connection().query(
        QStringLiteral("SELECT product_id, adjustment, previous_quantity, new_quantity, recorded_at FROM "
                       "inventory_history ORDER BY id"));
    QCOMPARE(history.size(), size_t(2));
    QCOMPARE(history[0].value(0).toLongLong(), catalogue.coca);
    QCOMPARE(history[0].value(1).toDouble(), -1.5);
    QCOMPARE(history[0].value(2).toDouble(), 5.0);
    QCOMPARE(history[0].value(3).toDouble(), 3.5);
    // The time of the sale, not of the reservation: noon plus 400 seconds is 12:06:40.
    QCOMPARE(history[0].value(4).toString(), QStringLiteral("2026-06-05T12:06:40.000"));
    QCOMPARE(history[1].value(0).toLongLong(), catalogue.zebu);
    QCOMPARE(history[1].value(1).toDouble(), -2.0);
}

void TestStockReservationService::consumeOfFinishedGroupChangesNothing_data()
{
    // The value doubles as the status expected at the end, so a row's text has to match what the
    // database stores.
    QTest::addColumn<QString>("finish");
    QTest::addRow("marked expired") << QStringLiteral("expired");
    QTest::addRow("released") << QStringLiteral("released");
    QTest::addRow("already consumed") << QStringLiteral("consumed");
}

void TestStockReservationService::consumeOfFinishedGroupChangesNothing()
{
    QFETCH(QString, finish);
    ReservationCatalogue catalogue;
    const ScopedFixedClock clock(kStart);
    StockReservationService service(catalogue.db.helper());
    const QString group = service.createReservations({{catalogue.coca, 2}});
    if (finish == QLatin1String("expired")) {
        Clock::advance(301 * 1000);
        service.cleanupExpiredReservations();
    } else if (finish == QLatin1String("released")) {
        service.releaseReservations(group);
    } else {
        Transaction transaction(catalogue.db.connection());
        service.consumeReservationsInExecutor(transaction, group);
        transaction.commit();
    }
    // Taken after the group is finished, since the consumed case has already lowered the stock to
    // 3 and written one history row.
    const double stockBefore = catalogue.stock(catalogue.coca);
    const qint64 historyBefore = fixture::count(catalogue.db.connection(), QStringLiteral("inventory_history"));

    Transaction transaction(catalogue.db.connection());
    // No sold lines are passed, so the units could come from the group alone, and it has nothing
    // active left.
    service.consumeReservationsInExecutor(transaction, group);
    transaction.commit();

    QCOMPARE(catalogue.stock(catalogue.coca), stockBefore);
    QCOMPARE(fixture::count(catalogue.db.connection(), QStringLiteral("inventory_history")), historyBefore);
    QCOMPARE(catalogue.statuses(), QStringList {finish});
}

void TestStockReservationService::aSaleLeavesTheShelfOnceAndNeverBelowZero_data()
{
    // Zebu: stock 4, reserved and sold 3. `before` happens between the reservation and the sale.
    QTest::addColumn<QString>("before");
    QTest::addColumn<double>("soldLine"); // the attempt's line; 0: no line given
    QTest::addColumn<double>("stock"); // after the sale
    QTest::addColumn<double>("adjustment"); // of the one history row
    QTest::addColumn<double>("previous");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("status"); // of the reservation after the sale
    // The line of 3 and the reservation of 3 are one sale: the shelf goes from 4 to 1, not to -2.
    QTest::addRow("active reservation") << "" << 3.0 << 1.0 << -3.0 << 4.0 << "Zebu"
                                        << "consumed";
    QTest::addRow("active reservation, no line given") << "" << 0.0 << 1.0 << -3.0 << 4.0 << "Zebu"
                                                       << "consumed";
    // The reservation gives nothing any more, so the 3 units come from the sold line, and its
    // status stays as it was.
    QTest::addRow("reservation marked expired") << "expire" << 3.0 << 1.0 << -3.0 << 4.0 << "Zebu"
                                                << "expired";
    QTest::addRow("reservation released") << "release" << 3.0 << 1.0 << -3.0 << 4.0 << "Zebu"
                                          << "released";
    // The shelf holds 1 when 3 are sold: 1 is taken, stock stops at 0, and the missing 3 - 1 = 2
    // is written into the item name.
    QTest::addRow("stock lowered below the reservation")
        << "lower:1" << 3.0 << 0.0 << -1.0 << 1.0 << "Zebu (vente de 3, manque 2 en stock)"
        << "consumed";
    QTest::addRow("expired and stock lowered")
        << "expire,lower:2" << 3.0 << 0.0 << -2.0 << 2.0 << "Zebu (vente de 3, manque 1 en stock)"
        << "expired";
    // Nothing can be taken, yet a history row with a zero adjustment still records the sale and
    // the 3 missing.
    QTest::addRow("shelf already empty") << "release,lower:0" << 3.0 << 0.0 << 0.0 << 0.0
                                         << "Zebu (vente de 3, manque 3 en stock)"
                                         << "released";
}

void TestStockReservationService::aSaleLeavesTheShelfOnceAndNeverBelowZero()
{
    QFETCH(QString, before);
    QFETCH(double, soldLine);
    QFETCH(double, stock);
    QFETCH(double, adjustment);
    QFETCH(double, previous);
    QFETCH(QString, itemName);
    QFETCH(QString, status);
    ReservationCatalogue catalogue(5, 4);
    const ScopedFixedClock clock(kStart);
    StockReservationService service(catalogue.db.helper());
    const QString group = service.createReservations({{catalogue.zebu, 3}});
    // Steps run from left to right, and an empty text gives no step. Anything other than expire or
    // release is read as a lower step, with the new level after the colon.
    for (const QString &step : before.split(u',', Qt::SkipEmptyParts)) {
        if (step == QLatin1String("expire")) {
            Clock::advance(301 * 1000);
            service.cleanupExpiredReservations();
        } else if (step == QLatin1String("release")) {
            service.releaseReservations(group);
        } else {
            // Written straight to the table, so that the stock falls below the hold without a
            // history row that would spoil the count of one.
            catalogue.db.connection().execute(QStringLiteral("UPDATE products SET stock_quantity = ? WHERE id = ?"),
                {step.section(u':', 1).toDouble(), catalogue.zebu});
        }
    }

    StockReservationService::Quantities sold;
    if (soldLine > 0)
        sold = {{catalogue.zebu, soldLine}};
    {
        Transaction transaction(catalogue.db.connection());
        service.consumeReservationsInExecutor(transaction, group, sold);
        transaction.commit();
    }
    QCOMPARE(catalogue.stock(catalogue.zebu), stock);
    QCOMPARE(catalogue.stock(catalogue.coca), 5.0);
    QCOMPARE(catalogue.statuses(), QStringList {status});
    const Rows history = catalogue.db.connection().query(QStringLiteral(
        "SELECT product_id, item_name, adjustment, previous_quantity, new_quantity FROM inventory_history"));
    QCOMPARE(history.size(), size_t(1));
    QCOMPARE(history[0].value(0).toLongLong(), catalogue.zebu);
    QCOMPARE(history[0].value(1).toString(), itemName);
    QCOMPARE(history[0].value(2).toDouble(), adjustment);
    QCOMPARE(history[0].value(3).toDouble(), previous);
    QCOMPARE(history[0].value(4).toDouble(), stock);

    // The same group consumed again takes nothing more from the shelf when nothing is left active.
    if (status != QLatin1String("consumed"))
        return;
    {
        Transaction transaction(catalogue.db.connection());
        // The sold lines are left out: with the reservation already consumed, this call has
        // nothing to take.
        service.consumeReservationsInExecutor(transaction, group);
        transaction.commit();
    }
    QCOMPARE(catalogue.stock(catalogue.zebu), stock);
    QCOMPARE(fixture::count(catalogue.db.connection(), QStringLiteral("inventory_history")), 1);
}

void TestStockReservationService::formatAvailable_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::addRow("whole") << 3.0 << QStringLiteral("3.0");
    QTest::addRow("zero") << 0.0 << QStringLiteral("0.0");
    QTest::addRow("half") << 0.5 << QStringLiteral("0.5");
    QTest::addRow("negative whole") << -2.0 << QStringLiteral("-2.0");
    // In doubles 0.1 + 0.2 is not exactly 0.3, so the shortest text that reads back as the same
    // value needs all these digits.
    QTest::addRow("shortest round trip") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
    // Large values stay in plain digits with one decimal, not in exponent form.
    QTest::addRow("large whole") << 1000000.0 << QStringLiteral("1000000.0");
}

void TestStockReservationService::formatAvailable()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    // Static, so it needs no service or database. The refusal messages above show the same form,
    // such as 5.0 and 0.5.
    QCOMPARE(StockReservationService::formatAvailable(value), expected);
}

QTEST_GUILESS_MAIN(TestStockReservationService)
#include "tst_stock_reservation_service.moc"
