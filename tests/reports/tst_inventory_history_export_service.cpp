/*
 * Checks the CSV export of stock adjustments: which rows a date range takes in, how cells are
 * written and what an empty or inverted range gives. Rows go straight into inventory_history
 * through insertHistory(), and the export is compared as a whole with the expected header and
 * lines. The number format for adjustments is also tested alone, through a static method that
 * needs no database.
 */
#include "common/clock.h"
#include "common/errors.h"
#include "reports/inventory_history_export_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

namespace {

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");
const QString kHeader = QStringLiteral(
    "\"Date\";\"Heure\";\"Categorie\";\"Item\";\"Ajustement\";\"Ancienne valeur\";\"Nouvelle valeur\"\n");

void insertHistory(SqlExecutor &db, const QString &recordedAt, const QString &category, const QString &item,
    double adjustment, const QVariant &previous, const QVariant &updated)
{
    // recordedAt fills both time columns and product_id is fixed at 1, so rows differ only by what
    // the caller passes. A null quantity is allowed and comes out of the export as a dash.
    db.insert(
        QStringLiteral("INSERT INTO inventory_history (product_id, category_name, item_name, adjustment, "
                       "previous_quantity, new_quantity, recorded_at, created_at) VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
        {category, item, adjustment, previous, updated, recordedAt, recordedAt});
}

} // namespace

class TestInventoryHistoryExportService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatAdjustment_data();
    void formatAdjustment();
    void exportOfARange();
    void emptyExportIsBomAndHeader();
    void invertedRangeIsRefused();
};

void TestInventoryHistoryExportService::formatAdjustment_data()
{
    QTest::addColumn<double>("adjustment");
    QTest::addColumn<QString>("text");
    QTest::addRow("decrease") << -4.0 << QStringLiteral("-4");
    QTest::addRow("increase") << 24.0 << QStringLiteral("+24");
    // Zero takes the plus sign, since only values below zero get a minus.
    QTest::addRow("zero has a plus") << 0.0 << QStringLiteral("+0");
    QTest::addRow("quarter") << 0.25 << QStringLiteral("+0.25");
    // Whole numbers print without decimals and the others with two, so 0.5 gives +0.50 and -1.333
    // becomes -1.33.
    QTest::addRow("half keeps two decimals") << 0.5 << QStringLiteral("+0.50");
    QTest::addRow("negative fraction") << -1.333 << QStringLiteral("-1.33");
}

void TestInventoryHistoryExportService::formatAdjustment()
{
    QFETCH(double, adjustment);
    QFETCH(QString, text);
    QCOMPARE(InventoryHistoryExportService::formatAdjustment(adjustment), text);
}

void TestInventoryHistoryExportService::exportOfARange()
{
    TestDatabase db;
    const ScopedFixedClock clock(QDateTime(QDate(2026, 6, 20), QTime(12, 0)));
    SqliteConnection &c = db.connection();
    // Inserted before the 4 June row although it is later, so the expected text also proves the
    // sorting by time.
    insertHistory(c, QStringLiteral("2026-06-05T18:05:09.000"), QStringLiteral("Boissons"),
        QStringLiteral("Coca \"33cl\""), -4, 24.0, 20.0);
    insertHistory(c, QStringLiteral("2026-06-04T00:00:00.000"), QString(), QString(), 0.25, QVariant(), QVariant());
    // Midnight on 6 June and the last millisecond of 3 June lie just outside the range, while
    // midnight on 4 June is inside. Both days given to the export are included.
    insertHistory(
        c, QStringLiteral("2026-06-06T00:00:00.000"), QStringLiteral("Plats"), QStringLiteral("Zebu"), 2, 1.5, 3.5);
    insertHistory(
        c, QStringLiteral("2026-06-03T23:59:59.999"), QStringLiteral("Plats"), QStringLiteral("Hier"), 1, 0.0, 1.0);

    const InventoryHistoryCsvExport result
        = InventoryHistoryExportService(db.helper()).buildCsvExport(QDate(2026, 6, 4), QDate(2026, 6, 5));
    QCOMPARE(result.fileName, QStringLiteral("historique-inventaire-20260604-20260605.csv"));
    QCOMPARE(result.rowCount, 2);
    // A missing category or quantity becomes a dash, but a missing item name stays an empty cell.
    // The seconds of 18:05:09 are dropped.
    const QString expected = kHeader
        + QStringLiteral("\"2026-06-04\";\"00:00\";\"-\";\"\";\"+0.25\";\"-\";\"-\"\n"
                         "\"2026-06-05\";\"18:05\";\"Boissons\";\"Coca \"\"33cl\"\"\";\"-4\";\"24\";\"20\"\n");
    QCOMPARE(result.csvContent, expected);
    QCOMPARE(result.utf8Bytes(), kBom + expected.toUtf8());
}

void TestInventoryHistoryExportService::emptyExportIsBomAndHeader()
{
    TestDatabase db;
    const InventoryHistoryCsvExport result
        = InventoryHistoryExportService(db.helper()).buildCsvExport(QDate(2026, 6, 1), QDate(2026, 6, 1));
    QCOMPARE(result.rowCount, 0);
    QCOMPARE(result.utf8Bytes(), kBom + kHeader.toUtf8());
}

void TestInventoryHistoryExportService::invertedRangeIsRefused()
{
    TestDatabase db;
    QVERIFY_THROWS_EXCEPTION(
        ArgumentError, InventoryHistoryExportService(db.helper()).buildCsvExport(QDate(2026, 6, 6), QDate(2026, 6, 5)));
}

QTEST_GUILESS_MAIN(TestInventoryHistoryExportService)
#include "tst_inventory_history_export_service.moc"
