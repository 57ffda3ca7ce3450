/*
 * Runs StockService and InventoryHistoryService against a database and checks both what they
 * return and the rows they leave behind. The tests each build their own TestDatabase, seed
 * categories and products through the fixture helpers, call a service, then compare its results or
 * read the tables back with plain SQL. Refusals are compared as text: fixture::stateErrorOf runs a
 * lambda and yields the error message, which is expected to be empty when the call succeeds. Where
 * a result depends on the current time, ScopedFixedClock pins it before the service is called, so
 * that literal timestamps can be compared.
 */
#include "common/clock.h"
#include "database/transaction.h"
#include "services/inventory_history_service.h"
#include "services/stock_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

// Qt Test runs the private slots as test cases in declaration order. A slot ending in _data is not
// a case of its own: it fills the table for the slot whose name precedes the suffix, which then
// runs once per row.
class TestStockService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void adjustStock_data();
    void adjustStock();
    void adjustStockOfUnknownProductWritesNothing();
    void historyRowCopiesNamesAtTheTimeOfTheMovement();
    void historyRowOfAProductWithoutCategory();
    void historyFollowsTheCallersTransaction();
    void availableQuantityCountsOnlyLiveReservations();
    void availableQuantityOfUnknownProduct();
    void inventoryRowsListEveryProductWithItsLiveReservations();
};

void TestStockService::adjustStock_data()
{
    // adjustStock() fetches these columns by name and type, so a change here must be made there
    // too. An empty error stands for a call that succeeds.
    QTest::addColumn<double>("initial");
    QTest::addColumn<double>("change");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("expectedStock");
    QTest::addColumn<bool>("logged");

    // The boundary of the rule: 2.0 - 2.0 leaves exactly 0.0, which is allowed. QCOMPARE on
    // doubles uses a relative tolerance, so an expected 0.0 admits no rounding residue.
    QTest::addRow("down to exactly zero") << 2.0 << -2.0 << QString() << 0.0 << true;
    // 2.0 - 3.0 would give -1.0, so the call is refused, the stock stays at 2.0 and no history row
    // is written.
    QTest::addRow("below zero is refused")
        << 2.0 << -3.0 << QStringLiteral("Stock cannot become negative") << 2.0 << false;
    QTest::addRow("fractional increase") << 1.5 << 0.25 << QString() << 1.75 << true;
    // A change of zero is not an error, yet it must leave no row in the history.
    QTest::addRow("zero change logs nothing") << 2.0 << 0.0 << QString() << 2.0 << false;
}

void TestStockService::adjustStock()
{
    QFETCH(double, initial);
    QFETCH(double, change);
    QFETCH(QString, error);
    QFETCH(double, expectedStock);
    QFETCH(bool, logged);

    TestDatabase db;
    const qint64 categoryId = fixture::category(db.connection(), QStringLiteral("Boissons"));
    const qint64 productId = fixture::product(db.connection(), categoryId, QStringLiteral("Coca"), initial);
    // The 125 milliseconds are there to show that the stored text keeps the fraction of a second.
    // The clock must be pinned before adjustStock() reads the time.
    const ScopedFixedClock clock(QDateTime(QDate(2026, 6, 5), QTime(18, 30, 0, 125)));

    StockService service(db.helper());
    QCOMPARE(fixture::stateErrorOf([&] { service.adjustStock(productId, change); }), error);

    // Read from the table rather than through the service, so the check covers what was really
    // stored, also after a refusal.
    QCOMPARE(fixture::scalar(
                 db.connection(), QStringLiteral("SELECT stock_quantity FROM products WHERE id = ?"), {productId})
                 .toDouble(),
        expectedStock);
    // Holds for the refused rows as well: an error must not leave a transaction open on the shared
    // connection.
    QVERIFY(!db.connection().inTransaction());

    // No WHERE clause is needed because the database is new for each data row. The value() indexes
    // below follow the order of this column list.
    const Rows history
        = db.connection().query(QStringLiteral("SELECT product_id, adjustment, previous_quantity, new_quantity, "
                                               "recorded_at, created_at FROM inventory_history"));
    QCOMPARE(history.size(), logged ? size_t(1) : size_t(0));
    if (logged) {
        const Row &row = history.front();
        QCOMPARE(row.value(0).toLongLong(), productId);
        QCOMPARE(row.value(1).toDouble(), change);
        QCOMPARE(row.value(2).toDouble(), initial);
        QCOMPARE(row.value(3).toDouble(), expectedStock);
        QCOMPARE(row.value(4).toString(), QStringLiteral("2026-06-05T18:30:00.125"));
        // Both timestamps of a row must carry the same instant.
        QCOMPARE(row.value(5).toString(), row.value(4).toString());
    }
}

void TestStockService::adjustStockOfUnknownProductWritesNothing()
{
    TestDatabase db;
    StockService service(db.helper());
    // The database has no seeded product, so the id 42 matches nothing. The call must fail before
    // a history row is written and with no transaction left open.
    QCOMPARE(fixture::stateErrorOf([&] { service.adjustStock(42, 1); }), QStringLiteral("Product 42 not found"));
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("inventory_history")), 0);
    QVERIFY(!db.connection().inTransaction());
}

void TestStockService::historyRowCopiesNamesAtTheTimeOfTheMovement()
{
    TestDatabase db;
    // The padding around both names is deliberate: the log is expected to hold them trimmed, as
    // "Boissons" and "Coca 33cl".
    const qint64 categoryId = fixture::category(db.connection(), QStringLiteral("  Boissons "));
    const qint64 productId = fixture::product(db.connection(), categoryId, QStringLiteral(" Coca 33cl "), 10);
    StockService service(db.helper());
    service.adjustStock(productId, -4);

    // Renaming afterwards must not rewrite the log.
    db.connection().execute(QStringLiteral("UPDATE products SET name = 'Coca' WHERE id = ?"), {productId});
    db.connection().execute(QStringLiteral("UPDATE categories SET name = 'Softs' WHERE id = ?"), {categoryId});

    const Rows rows = db.connection().query(QStringLiteral("SELECT category_name, item_name FROM inventory_history"));
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows.front().value(0).toString(), QStringLiteral("Boissons"));
    QCOMPARE(rows.front().value(1).toString(), QStringLiteral("Coca 33cl"));
}

void TestStockService::historyRowOfAProductWithoutCategory()
{
    TestDatabase db;
    // No category 999 is created, so the name lookup finds nothing. The movement must still be
    // logged, with a category name that reads as empty; QCOMPARE treats a null and an empty
    // QString as equal.
    const qint64 productId = fixture::product(db.connection(), 999, QStringLiteral("Orphelin"), 3);
    StockService service(db.helper());
    service.adjustStock(productId, 1);
    QCOMPARE(fixture::scalar(db.connection(), QStringLiteral("SELECT category_name FROM inventory_history")).toString(),
        QString());
}

void TestStockService::historyFollowsTheCallersTransaction()
{
    TestDatabase db;
    const qint64 categoryId = fixture::category(db.connection(), QStringLiteral("Plats"));
    const qint64 productId = fixture::product(db.connection(), categoryId, QStringLiteral("Zebu"), 5);
    // The history service is called directly here, without StockService, so the test alone decides
    // when the transaction ends.
    InventoryHistoryService history(db.helper());
    const QDateTime at(QDate(2026, 6, 5), QTime(12, 0));
    {
        Transaction transaction(db.connection());
        // The figures match the seeded stock: 5 on hand, a change of -1, 4 left.
        history.recordProductDeltaInExecutor(transaction, productId, at, -1, 4, 5);
        // Not committed: the row goes with the transaction.
    }
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("inventory_history")), 0);

    {
        Transaction transaction(db.connection());
        // The failure for the unknown product 77 must leave the transaction usable, since the next
        // call records a valid row through it and commits. The final count of 1 shows that only
        // the valid row was kept.
        QCOMPARE(fixture::stateErrorOf([&] { history.recordProductDeltaInExecutor(transaction, 77, at, 1, 1, 0); }),
            QStringLiteral("Produit 77 introuvable pour historiser le stock."));
        history.recordProductDeltaInExecutor(transaction, productId, at, -1, 4, 5);
        transaction.commit();
    }
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("inventory_history")), 1);
}

void TestStockService::availableQuantityCountsOnlyLiveReservations()
{
    TestDatabase db;
    const qint64 categoryId = fixture::category(db.connection(), QStringLiteral("Plats"));
    const qint64 productId = fixture::product(db.connection(), categoryId, QStringLiteral("Zebu"), 10);
    const qint64 otherId = fixture::product(db.connection(), categoryId, QStringLiteral("Poulet"), 10);
    // Noon is the reference for the expiry times below, so moving it changes which reservations
    // count as live.
    const ScopedFixedClock clock(QDateTime(QDate(2026, 6, 5), QTime(12, 0)));

    // Inserts rows directly, which allows states such as an expired reservation still marked
    // active. The static counter survives between calls and gives each row a different token, even
    // for the same product.
    const auto reserve = [&](qint64 product, double quantity, const QString &status, const QString &expiresAt) {
        static int line = 0;
        db.connection().insert(QStringLiteral("INSERT INTO stock_reservations (reservation_token, product_id, "
                                              "quantity, status, expires_at) VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("group:%1:%2").arg(product).arg(++line), product, quantity, status, expiresAt});
    };
    // The one reservation of this product that counts: active, and expiring four minutes after the
    // pinned time.
    reserve(productId, 3, QStringLiteral("active"), QStringLiteral("2026-06-05T12:04:00.000"));
    reserve(productId, 4, QStringLiteral("active"), QStringLiteral("2026-06-05T11:59:00.000")); // ran out, unmarked
    reserve(productId, 5, QStringLiteral("active"), QStringLiteral("2026-06-05T12:00:00.000")); // runs out now
    reserve(productId, 2, QStringLiteral("released"), QStringLiteral("2026-06-05T12:04:00.000"));
    reserve(productId, 1, QStringLiteral("consumed"), QStringLiteral("2026-06-05T12:04:00.000"));
    // Another product's live reservation, which would push the total to 9 if the query did not
    // filter by product.
    reserve(otherId, 6, QStringLiteral("active"), QStringLiteral("2026-06-05T12:04:00.000"));

    StockService service(db.helper());
    // Of 3, 4, 5, 2 and 1 only the 3 is live. That leaves 10 - 3 = 7 available.
    QCOMPARE(service.reservedQuantityForProduct(productId), 3.0);
    QCOMPARE(service.availableQuantityForProduct(productId), 7.0);

    // Stock lowered below what is held: the available quantity goes negative.
    db.connection().execute(QStringLiteral("UPDATE products SET stock_quantity = 1 WHERE id = ?"), {productId});
    // 1 in stock less 3 held gives -2. The result is not clamped at zero, so callers must expect
    // negative values.
    QCOMPARE(service.availableQuantityForProduct(productId), -2.0);
}

void TestStockService::availableQuantityOfUnknownProduct()
{
    TestDatabase db;
    StockService service(db.helper());
    // The two methods differ for an unknown product: the reserved quantity is simply 0, while the
    // available quantity raises an error.
    QCOMPARE(service.reservedQuantityForProduct(5), 0.0);
    QCOMPARE(
        fixture::stateErrorOf([&] { service.availableQuantityForProduct(5); }), QStringLiteral("Product 5 not found"));
}

void TestStockService::inventoryRowsListEveryProductWithItsLiveReservations()
{
    TestDatabase db;
    StockService service(db.helper());
    // With no products the result is an empty list, not an error.
    QVERIFY(service.inventoryRows().isEmpty());

    const qint64 plats = fixture::category(db.connection(), QStringLiteral("Plats"));
    const qint64 closed = fixture::category(db.connection(), QStringLiteral("Fermée"), 1, false);
    // Products are created as Zebu, Achards, Bouillon but expected as Achards, Bouillon, Zebu, so
    // a list in insertion order would fail.
    const qint64 zebu
        = fixture::product(db.connection(), plats, QStringLiteral("Zebu"), 10, 1000, QStringLiteral("ZB"));
    const qint64 achards = fixture::product(db.connection(), closed, QStringLiteral("Achards"), 2.6);
    const qint64 bouillon = fixture::product(db.connection(), plats, QStringLiteral("Bouillon"), 1);
    // Achards is now inactive and also sits in the closed category, so filtering on either one
    // would drop it from the list.
    db.connection().execute(QStringLiteral("UPDATE products SET is_active = 0 WHERE id = ?"), {achards});
    const ScopedFixedClock clock(QDateTime(QDate(2026, 6, 5), QTime(12, 0)));

    const auto reserve = [&](qint64 product, double quantity, const QString &status, const QString &expiresAt) {
        static int line = 0;
        db.connection().insert(QStringLiteral("INSERT INTO stock_reservations (reservation_token, product_id, "
                                              "quantity, status, expires_at) VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("group:%1:%2").arg(product).arg(++line), product, quantity, status, expiresAt});
    };
    reserve(zebu, 3, QStringLiteral("active"), QStringLiteral("2026-06-05T12:04:00.000"));
    reserve(zebu, 4, QStringLiteral("active"), QStringLiteral("2026-06-05T11:59:00.000")); // ran out, unmarked
    reserve(zebu, 5, QStringLiteral("active"), QStringLiteral("2026-06-05T12:00:00.000")); // runs out now
    reserve(zebu, 2, QStringLiteral("released"), QStringLiteral("2026-06-05T12:04:00.000"));
    reserve(zebu, 1, QStringLiteral("consumed"), QStringLiteral("2026-06-05T12:04:00.000"));
    // Holds 3 of a stock of 1, so this row must show -2 available.
    reserve(bouillon, 3, QStringLiteral("active"), QStringLiteral("2026-06-05T12:01:00.000")); // above the stock

    const QList<InventoryRow> rows = service.inventoryRows();
    // Every product, inactive ones and those of inactive categories included, by name.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).productId, achards);
    QCOMPARE(rows.at(1).productId, bouillon);
    QCOMPARE(rows.at(2).productId, zebu);

    QCOMPARE(rows.at(0).stockQuantity, 2.6);
    // A product without any reservation still gets a row, with 0 reserved.
    QCOMPARE(rows.at(0).reservedQuantity, 0.0);
    QCOMPARE(rows.at(1).availableQuantity(), -2.0);
    const InventoryRow &row = rows.at(2);
    QCOMPARE(row.name, QStringLiteral("Zebu"));
    QCOMPARE(row.reference, QStringLiteral("ZB"));
    QCOMPARE(row.stockQuantity, 10.0);
    // The same mix as in the single-product test: expired, expiring now, released and consumed
    // rows are left out, so only the 3 remains.
    QCOMPARE(row.reservedQuantity, 3.0);
    QCOMPARE(row.availableQuantity(), 7.0);
    // The same rule as the per-product figure.
    for (const InventoryRow &each : rows)
        QCOMPARE(each.reservedQuantity, service.reservedQuantityForProduct(each.productId));

    // Four minutes later the last live reservation of the zebu has run out as well.
    Clock::advance(4 * 60 * 1000);
    // The clock now reads 12:04:00.000, exactly the expiry of that reservation. One that expires
    // at the current instant no longer counts, so the total falls to 0. Zebu is still at index 2
    // because products stay listed without live reservations.
    QCOMPARE(service.inventoryRows().at(2).reservedQuantity, 0.0);
}

// Supplies a main() that needs no display. The moc include after it is required because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestStockService)
#include "tst_stock_service.moc"
