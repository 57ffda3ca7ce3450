/*
 * Checks that a change of a product's stock moves its updated_at stamp and leaves created_at
 * alone, whichever service makes it, and that ProductStore works inside the transaction it is
 * given. The first test runs four write paths through one switch, starting from a stock of 5 and a
 * creation date put in the past, then reads the row back by SQL and through stockOf. The second
 * leaves a transaction without a commit and expects the old stock to be back.
 */
#include "common/clock.h"
#include "common/timestamps.h"
#include "database/transaction.h"
#include "services/product_admin_service.h"
#include "services/product_store.h"
#include "services/stock_reservation_service.h"
#include "services/stock_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

namespace {

const QDateTime kCreatedAt(QDate(2026, 3, 1), QTime(9, 0), Qt::LocalTime);
const QDateTime kWrittenAt(QDate(2026, 6, 5), QTime(19, 45, 30, 250), Qt::LocalTime);

// Every way the stock of a product is written.
enum class StockWrite { Adjustment, SaleConfirmed, LevelTypedInTheForm, Store };

} // namespace

// Lets the enum travel through addColumn and QFETCH. The macro specialises a Qt template and so
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(StockWrite)

class TestProductStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyStockWriteMovesUpdatedAt_data();
    void everyStockWriteMovesUpdatedAt();
    void stockFollowsTheCallersTransaction();
};

void TestProductStore::everyStockWriteMovesUpdatedAt_data()
{
    QTest::addColumn<StockWrite>("write");
    QTest::addColumn<double>("expectedStock");

    // Starting from 5: the adjustment adds 2, the sale takes 2, while the form and the store set
    // the level itself, whatever it was.
    QTest::addRow("adjustment") << StockWrite::Adjustment << 7.0;
    QTest::addRow("sale confirmed") << StockWrite::SaleConfirmed << 3.0;
    QTest::addRow("level typed in the form") << StockWrite::LevelTypedInTheForm << 12.0;
    QTest::addRow("store write") << StockWrite::Store << 9.5;
}

void TestProductStore::everyStockWriteMovesUpdatedAt()
{
    QFETCH(StockWrite, write);
    QFETCH(double, expectedStock);

    TestDatabase db;
    const qint64 categoryId = fixture::category(db.connection(), QStringLiteral("Boissons"));
    const qint64 productId = fixture::product(db.connection(), categoryId, QStringLiteral("Coca"), 5);
    // Puts a known past date in created_at, so that the check at the end can tell it was not
    // rewritten.
    db.connection().execute(QStringLiteral("UPDATE products SET created_at = ?, updated_at = ? WHERE id = ?"),
        {timestampText(kCreatedAt), timestampText(kCreatedAt), productId});
    const ScopedFixedClock clock(kWrittenAt);

    switch (write) {
    case StockWrite::Adjustment:
        StockService(db.helper()).adjustStock(productId, 2);
        break;
    case StockWrite::SaleConfirmed: {
        StockReservationService reservations(db.helper());
        Transaction transaction(db.connection());
        // No reservation exists under this group, so the 2 units come from the lines passed with
        // the call. Without the commit below, the sale would be undone and the stock read as 5.
        reservations.consumeReservationsInExecutor(transaction, QStringLiteral("no-group"), {{productId, 2}});
        transaction.commit();
        break;
    }
    case StockWrite::LevelTypedInTheForm: {
        ProductAdminService products(db.helper());
        ProductDraft draft;
        draft.id = productId;
        draft.categoryId = categoryId;
        draft.name = QStringLiteral("Coca");
        draft.reference = QStringLiteral("COCA");
        draft.unitPrice = 1000;
        // An absolute level, not a difference: the result is 12, not 17.
        draft.stockQuantity = 12;
        products.saveProduct(draft);
        break;
    }
    case StockWrite::Store:
        ProductStore(db.connection()).setStock(productId, 9.5, kWrittenAt);
        break;
    }

    const Rows rows = db.connection().query(
        QStringLiteral("SELECT stock_quantity, created_at, updated_at FROM products WHERE id = ?"), {productId});
    QCOMPARE(rows.front().value("stock_quantity").toDouble(), expectedStock);
    // The statement stamps the clock's time and the table's trigger then stamps the wall clock's: the
    // stamp moves either way, and the creation time stays.
    QVERIFY(rows.front().value("updated_at").toString() != timestampText(kCreatedAt));
    QCOMPARE(rows.front().value("created_at").toString(), timestampText(kCreatedAt));
    QCOMPARE(ProductStore(db.connection()).stockOf(productId), std::optional(expectedStock));
}

void TestProductStore::stockFollowsTheCallersTransaction()
{
    TestDatabase db;
    const qint64 categoryId = fixture::category(db.connection(), QStringLiteral("Plats"));
    const qint64 productId = fixture::product(db.connection(), categoryId, QStringLiteral("Zebu"), 4);

    {
        Transaction transaction(db.connection());
        ProductStore products(transaction);
        products.setStock(productId, 1, kWrittenAt);
        // The store built on the transaction sees its own uncommitted write.
        QCOMPARE(products.stockOf(productId), std::optional(1.0));
        // Left without a commit: rolled back.
    }
    QCOMPARE(ProductStore(db.connection()).stockOf(productId), std::optional(4.0));
    // An unknown product gives no value, which callers can tell from a stock of zero.
    QCOMPARE(ProductStore(db.connection()).stockOf(productId + 1), std::nullopt);
}

QTEST_GUILESS_MAIN(TestProductStore)
#include "tst_product_store.moc"
