/*
 * Checks how rows given as QVariantMap become Product, Category, AppTable and ProductListItem
 * values. The tests start from one shared row, change or drop single columns, pass it to the
 * static fromMap functions and compare the resulting fields or expect a std::runtime_error. No
 * database is involved, so column names and stored value types are all that link these tests to
 * real rows.
 */
#include "models/app_table.h"
#include "models/category.h"
#include "models/product.h"
#include "models/product_list_item.h"

#include <QtTest>

class TestCatalogueRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void flagsAreTrueOnlyForOne_data();
    void flagsAreTrueOnlyForOne();
    void productOptionalColumns();
    void tableWithoutReference();
    void unparsableTimestampFails();
};

namespace {

// Holds the columns of several record types at once, so the same row can feed all four fromMap
// functions. It is returned by value, so a test can edit its copy without affecting others. The
// two timestamps differ on purpose in separator (T or space) and in number of fraction digits.
QVariantMap productRow()
{
    return {{QStringLiteral("id"), 7}, {QStringLiteral("category_id"), 2},
        {QStringLiteral("name"), QStringLiteral("Coca")}, {QStringLiteral("reference"), QStringLiteral("COCA")},
        {QStringLiteral("description"), QVariant()},
        {QStringLiteral("image_uri"), QStringLiteral("https://example.org/c.png")},
        {QStringLiteral("unit_price"), 3500.0}, {QStringLiteral("unit"), QVariant()},
        {QStringLiteral("stock_quantity"), 2.5}, {QStringLiteral("is_active"), 1}, {QStringLiteral("show_in_menu"), 0},
        {QStringLiteral("created_at"), QStringLiteral("2026-06-05T10:00:00.000")},
        {QStringLiteral("updated_at"), QStringLiteral("2026-06-05 10:00:01.5")},
        {QStringLiteral("category_name"), QStringLiteral("Boissons")}};
}

} // namespace

void TestCatalogueRecords::flagsAreTrueOnlyForOne_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::addRow("1") << QVariant(1) << true;
    QTest::addRow("0") << QVariant(0) << false;
    // This row separates "equals 1" from plain truthiness: QVariant(2).toBool() would give true,
    // but the flag must be false.
    QTest::addRow("2") << QVariant(2) << false;
    QTest::addRow("null") << QVariant() << false;
}

void TestCatalogueRecords::flagsAreTrueOnlyForOne()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    QVariantMap row = productRow();
    row[QStringLiteral("is_active")] = stored;
    row[QStringLiteral("show_in_menu")] = stored;
    QCOMPARE(Product::fromMap(row).isActive, expected);
    QCOMPARE(Product::fromMap(row).showInMenu, expected);
    QCOMPARE(Category::fromMap(row).isActive, expected);
    QCOMPARE(AppTable::fromMap(row).isActive, expected);
}

void TestCatalogueRecords::productOptionalColumns()
{
    const ProductListItem item = ProductListItem::fromMap(productRow());
    QCOMPARE(item.categoryName, QStringLiteral("Boissons"));
    QCOMPARE(item.product.id, std::optional<qint64>(7));
    QCOMPARE(item.product.description, std::nullopt);
    QCOMPARE(item.product.unit, std::nullopt);
    QCOMPARE(item.product.imageUri, std::optional(QStringLiteral("https://example.org/c.png")));
    QCOMPARE(item.product.stockQuantity, 2.5);
    // The stored text ends in "10:00:01.5", and the fraction must be read as half a second, giving
    // 500 ms rather than 5.
    QCOMPARE(item.product.updatedAt, QDateTime(QDate(2026, 6, 5), QTime(10, 0, 1, 500)));
}

void TestCatalogueRecords::tableWithoutReference()
{
    QVariantMap row = productRow();
    // Covers two kinds of absence: reference is present but null, while id has no key at all. Both
    // must end as std::nullopt.
    row[QStringLiteral("reference")] = QVariant();
    row.remove(QStringLiteral("id"));
    const AppTable table = AppTable::fromMap(row);
    QCOMPARE(table.reference, std::nullopt);
    QCOMPARE(table.id, std::nullopt);
}

void TestCatalogueRecords::unparsableTimestampFails()
{
    QVariantMap row = productRow();
    // Only created_at changes, to a day-first date, so the exception can be traced to that column;
    // the other tests show that the unchanged row converts.
    row[QStringLiteral("created_at")] = QStringLiteral("05/06/2026");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Product::fromMap(row));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Category::fromMap(row));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppTable::fromMap(row));
}

QTEST_GUILESS_MAIN(TestCatalogueRecords)
#include "tst_catalogue_records.moc"
