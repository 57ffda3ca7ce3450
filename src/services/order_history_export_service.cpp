/*
 * Exports the order lines of a range of days as CSV text. buildCsvExport() reads the rows through
 * listRows(), passes them to buildCsv() and adds a file name and a row count. Each row is one
 * order line, so an order with three products fills three rows that repeat its date, table and
 * payment reference.
 */
#include "services/order_history_export_service.h"

#include "common/errors.h"
#include "common/formats.h"
#include "common/timestamps.h"
#include "services/csv_text.h"

namespace {

// listRows() reads these columns by position, so a change of order here must be made there too.
// The left joins keep lines whose product or category no longer exists, and an order without lines
// yields no row.
const QString kRowsSql = QStringLiteral(
    "SELECT o.order_date, t.name AS table_name, COALESCE(c.name, '') AS category_name, oi.product_name, "
    "oi.quantity, oi.unit_price, oi.total, COALESCE(o.payment_reference, '') AS payment_reference "
    "FROM orders o "
    "INNER JOIN order_items oi ON oi.order_id = o.id "
    "INNER JOIN tables t ON t.id = o.table_id "
    "LEFT JOIN products p ON p.id = oi.product_id "
    "LEFT JOIN categories c ON c.id = p.category_id "
    "WHERE o.order_date >= ? AND o.order_date < ? "
    "ORDER BY o.order_date ASC, o.id ASC, oi.id ASC");

// The titles stand in the same order as the values buildCsv() appends for each row.
const QStringList kHeader = {
    QStringLiteral("Date"),
    QStringLiteral("Heure"),
    QStringLiteral("Table"),
    QStringLiteral("Categorie"),
    QStringLiteral("Produit"),
    QStringLiteral("Quantite"),
    QStringLiteral("Prix Unitaire"),
    QStringLiteral("Prix"),
    QStringLiteral("Reference paiement"),
};

QString dashWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

OrderHistoryExportService::OrderHistoryExportService(DatabaseHelper &database)
    : m_database(database)
{
}

QList<OrderHistoryExportRow> OrderHistoryExportService::listRows(const QDate &from, const QDate &to)
{
    // Equal dates pass and export a single day.
    if (from > to)
        throw ArgumentError(QStringLiteral("to"),
            QStringLiteral("La date de fin doit etre posterieure ou egale a la date de debut."),
            to.toString(Qt::ISODate));
    // The start is inclusive and the end exclusive, as the two comparisons in the query expect.
    const DayWindow window = dayWindow(from, to);
    const Rows rows = m_database.database().query(kRowsSql, {window.startText(), window.endText()});
    QList<OrderHistoryExportRow> result;
    result.reserve(qsizetype(rows.size()));
    for (const Row &row : rows) {
        OrderHistoryExportRow line;
        line.orderDate = parseTimestamp(row.value(0).toString());
        line.tableName = row.value(1).toString();
        // Trimmed so that a name made of blanks counts as empty and is exported as a dash.
        line.categoryName = row.value(2).toString().trimmed();
        line.productName = row.value(3).toString();
        line.quantity = row.value(4).toDouble();
        line.unitPrice = row.value(5).toDouble();
        line.lineTotal = row.value(6).toDouble();
        line.paymentReference = row.value(7).toString().trimmed();
        result.append(std::move(line));
    }
    return result;
}

QString OrderHistoryExportService::buildCsv(const QList<OrderHistoryExportRow> &rows)
{
    QString csv;
    // An estimate that spares reallocations, not a limit: ten rows reserve 128 + 960 = 1088
    // characters.
    csv.reserve(128 + rows.size() * 96);
    CsvText::appendLine(csv, kHeader);
    for (const OrderHistoryExportRow &row : rows) {
        CsvText::appendLine(csv,
            {formatDay(row.orderDate), row.orderDate.toString(QStringLiteral("HH:mm")), row.tableName,
                dashWhenEmpty(row.categoryName), row.productName, CsvText::number(row.quantity),
                CsvText::number(row.unitPrice), CsvText::number(row.lineTotal), dashWhenEmpty(row.paymentReference)});
    }
    return csv;
}

OrderHistoryCsvExport OrderHistoryExportService::buildCsvExport(const QDate &from, const QDate &to)
{
    const QList<OrderHistoryExportRow> rows = listRows(from, to);
    OrderHistoryCsvExport result;
    result.fileName = QStringLiteral("historique-commandes-") + formatFileDay(from) + u'-' + formatFileDay(to)
        + QStringLiteral(".csv");
    result.csvContent = buildCsv(rows);
    // Counts order lines, without the header and not as distinct orders.
    result.rowCount = int(rows.size());
    return result;
}
