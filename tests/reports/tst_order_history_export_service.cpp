/*
 * Checks the CSV export of order lines, from date filtering and sorting to the quoting of cells.
 * The main test stores orders with awkward names, missing products and a deleted table, then
 * compares the full text and its UTF-8 bytes. Quoting is also tested on its own by handing a row
 * made in memory to buildCsv(), which needs no stored orders.
 */
#include "common/errors.h"
#include "reports/order_history_export_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

namespace {

const QByteArray kOrderBom = QByteArrayLiteral("\xEF\xBB\xBF");
const QString kOrderHeader
    = QStringLiteral("\"Date\";\"Heure\";\"Table\";\"Categorie\";\"Produit\";\"Quantite\";\"Prix Unitaire\";\"Prix\";"
                     "\"Reference paiement\";\"Note\"\n");

} // namespace

class TestOrderHistoryExportService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportOfOneDay();
    void emptyExportIsBomAndHeader();
    void invertedRangeIsRefused();
    void escapeCell_data();
    void escapeCell();
};

void TestOrderHistoryExportService::exportOfOneDay()
{
    TestDatabase db;
    SqliteConnection &c = db.connection();
    // The spaces around the name must be gone in the export, as must those around the payment
    // reference below.
    const qint64 drinks = fixture::category(c, QStringLiteral(" Boissons "));
    const qint64 coca = fixture::product(c, drinks, QStringLiteral("Coca"), 10);
    // No category 999 is created here, so this product's line shows a dash for its category, like
    // the lines that have no product at all.
    const qint64 orphan = fixture::product(c, 999, QStringLiteral("Orphelin"), 10);
    const qint64 terrace = fixture::table(c, QStringLiteral("Terrasse; Nord"));
    const qint64 gone = fixture::table(c, QStringLiteral("Ancienne"));

    // Inserted out of date order: the export sorts by date, then order, then line.
    fixture::order(c, terrace, QStringLiteral("2026-03-01T23:59:59.999"),
        {{QStringLiteral("Menu \"Zebu\"; frites"), 1.5, 3500}}, QStringLiteral("served"), QStringLiteral("accepted"),
        QStringLiteral("  PAY-235959-123456 "));
    // Stored after the 23:59 order but expected first. Its three lines share one date, so their
    // own order has to be kept.
    fixture::order(c, terrace, QStringLiteral("2026-03-01T00:00:00.000"),
        {{QStringLiteral("Coca"), 1, 3500, coca}, {QStringLiteral("Vieux produit"), 2, 0.5, orphan},
            {QStringLiteral("Sans produit"), 0.333, 1000}});
    // This order falls inside the day, yet once its table is deleted its line is not exported: the
    // day gives 3 + 1 = 4 rows without it.
    fixture::order(c, gone, QStringLiteral("2026-03-01T12:00:00.000"), {{QStringLiteral("Perdu"), 1, 1}});
    c.execute(QStringLiteral("DELETE FROM tables WHERE id = ?"), {gone});
    fixture::order(c, terrace, QStringLiteral("2026-03-02T00:00:00.000"), {{QStringLiteral("Demain"), 1, 1}});
    fixture::order(c, terrace, QStringLiteral("2026-02-28T23:59:59.999"), {{QStringLiteral("Hier"), 1, 1}});
    // A guest's note, last column: quoted like any cell, and never read as a formula.
    c.execute(QStringLiteral("UPDATE order_items SET note = ? WHERE product_name = 'Coca'"),
        {QStringLiteral("=HYPERLINK(\"http://x\"); sans glaçons")});
    c.execute(QStringLiteral("UPDATE order_items SET note = 'bien cuit' WHERE product_name = 'Sans produit'"));

    const OrderHistoryCsvExport result
        = OrderHistoryExportService(db.helper()).buildCsvExport(QDate(2026, 3, 1), QDate(2026, 3, 1));
    QCOMPARE(result.fileName, QStringLiteral("historique-commandes-20260301-20260301.csv"));
    QCOMPARE(result.rowCount, 4);
    // Prices come from the unrounded quantity: 0.333 x 1000 = 333, although the quantity prints as
    // 0.33. Likewise 1.5 x 3500 = 5250. The note that starts with an equals sign gets an
    // apostrophe in front, inside the quotes.
    const QString expected = kOrderHeader
        + QStringLiteral(
            "\"01/03/2026\";\"00:00\";\"Terrasse; Nord\";\"Boissons\";\"Coca\";\"1\";\"3500\";\"3500\";\"-\";"
            "\"'=HYPERLINK(\"\"http://x\"\"); sans glaçons\"\n"
            "\"01/03/2026\";\"00:00\";\"Terrasse; Nord\";\"-\";\"Vieux produit\";\"2\";\"0.50\";\"1\";\"-\";\"\"\n"
            "\"01/03/2026\";\"00:00\";\"Terrasse; Nord\";\"-\";\"Sans produit\";\"0.33\";\"1000\";\"333\";\"-\";"
            "\"bien cuit\"\n"
            "\"01/03/2026\";\"23:59\";\"Terrasse; Nord\";\"-\";\"Menu \"\"Zebu\"\"; frites\";\"1.50\";"
            "\"3500\";\"5250\";\"PAY-235959-123456\";\"\"\n");
    QCOMPARE(result.csvContent, expected);
    QCOMPARE(result.utf8Bytes(), kOrderBom + expected.toUtf8());
}

void TestOrderHistoryExportService::emptyExportIsBomAndHeader()
{
    TestDatabase db;
    const OrderHistoryCsvExport result
        = OrderHistoryExportService(db.helper()).buildCsvExport(QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(result.fileName, QStringLiteral("historique-commandes-20260301-20260331.csv"));
    QCOMPARE(result.rowCount, 0);
    QCOMPARE(result.utf8Bytes(), kOrderBom + kOrderHeader.toUtf8());
}

void TestOrderHistoryExportService::invertedRangeIsRefused()
{
    TestDatabase db;
    try {
        OrderHistoryExportService(db.helper()).buildCsvExport(QDate(2026, 3, 2), QDate(2026, 3, 1));
        QFAIL("an inverted range must be refused");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.argumentName(), QStringLiteral("to"));
        QCOMPARE(error.message(), QStringLiteral("La date de fin doit etre posterieure ou egale a la date de debut."));
    }
}

void TestOrderHistoryExportService::escapeCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::addRow("plain") << QStringLiteral("Coca") << QStringLiteral("\"Coca\"");
    QTest::addRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::addRow("quotes doubled") << QStringLiteral("say \"hi\"") << QStringLiteral("\"say \"\"hi\"\"\"");
    QTest::addRow("only a quote") << QStringLiteral("\"") << QStringLiteral("\"\"\"\"");
    // The surrounding quotes are enough for a semicolon or a line feed, so both stay in the cell
    // unchanged.
    QTest::addRow("separator and line feed kept") << QStringLiteral("a;b\nc") << QStringLiteral("\"a;b\nc\"");
}

void TestOrderHistoryExportService::escapeCell()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    OrderHistoryExportRow row;
    row.productName = text;
    row.orderDate = QDateTime(QDate(2026, 3, 1), QTime(9, 5));
    // The temporary TestDatabase lives until the end of this statement, so the service is built
    // and used within it and only the text is kept.
    const QString csv = OrderHistoryExportService(TestDatabase().helper()).buildCsv({row});
    // Skips the header by its length, which works because buildCsv() puts no byte order mark in
    // front.
    const QString line = csv.mid(kOrderHeader.size());
    // Fields left at their defaults show three forms: empty cells for table and note, dashes for
    // category and reference, and 0 for the numbers.
    QCOMPARE(line,
        QStringLiteral("\"01/03/2026\";\"09:05\";\"\";\"-\";") + cell
            + QStringLiteral(";\"0\";\"0\";\"0\";\"-\";\"\"\n"));
}

QTEST_GUILESS_MAIN(TestOrderHistoryExportService)
#include "tst_order_history_export_service.moc"
