/*
 * Exports ordered products over a range of days, one CSV line per order item. listRows reads the
 * items through a cached statement into plain rows, buildCsv turns such rows into text without
 * touching the database, and buildCsvExport runs one after the other and adds the file name.
 * Missing values stay empty in the rows and become dashes only in the CSV.
 */
#include "reports/order_history_export_service.h"

#include "common/errors.h"
#include "common/formats.h"
#include "common/timestamps.h"
#include "reports/csv_text.h"

#include <QScopeGuard>

namespace {

// The inner join on items means an order without items gives no line. Products and categories are
// left joined, so an item whose product no longer exists is still exported, under the name kept on
// the item and with an empty category. The two ids in the sort keep the lines of an order together
// when several orders share a date.
const QString kRowsSql = QStringLiteral(
    "SELECT o.order_date, t.name AS table_name, COALESCE(c.name, '') AS category_name, oi.product_name, "
    "oi.quantity, oi.unit_price, oi.total, COALESCE(o.payment_reference, '') AS payment_reference, oi.note "
    "FROM orders o "
    "INNER JOIN order_items oi ON oi.order_id = o.id "
    "INNER JOIN tables t ON t.id = o.table_id "
    "LEFT JOIN products p ON p.id = oi.product_id "
    "LEFT JOIN categories c ON c.id = p.category_id "
    "WHERE o.order_date >= ? AND o.order_date < ? "
    "ORDER BY o.order_date ASC, o.id ASC, oi.id ASC");

// A guest's words, written by anyone at a table: a spreadsheet must not take them for a formula.
QString guestText(const QString &text)
{
    // The first character decides: "=2+3" becomes "'=2+3", while "sans sel" is unchanged. The
    // quote makes a spreadsheet read the cell as text.
    if (!text.isEmpty() && QStringView(u"=+-@").contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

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
    if (from > to)
        throw ArgumentError(QStringLiteral("to"),
            QStringLiteral("La date de fin doit etre posterieure ou egale a la date de debut."),
            to.toString(Qt::ISODate));
    // The window ends at the midnight after `to`, excluded by the query, so orders made late on
    // the last day are kept.
    const DayWindow window = dayWindow(from, to);
    // Read column by column from the statement: a month of lines is tens of thousands of rows.
    Statement &statement = m_database.database().cached(kRowsSql);
    statement.bindAll({window.startText(), window.endText()});
    // The statement is cached and outlives this call, so it is reset on every way out, exceptions
    // included; otherwise it would stay in the middle of its read for the next user.
    const auto resetStatement = qScopeGuard([&statement] { statement.reset(); });

    // Column positions are looked up once here, so the loop does no search by name.
    const auto column = [&statement](const char *name) {
        return statement.columnIndex(QLatin1String(name));
    };
    const int dateColumn = column("order_date");
    const int tableColumn = column("table_name");
    const int categoryColumn = column("category_name");
    const int productColumn = column("product_name");
    const int quantityColumn = column("quantity");
    const int unitPriceColumn = column("unit_price");
    const int totalColumn = column("total");
    const int referenceColumn = column("payment_reference");
    const int noteColumn = column("note");

    QList<OrderHistoryExportRow> result;
    QString lastDateText;
    QDateTime lastDate;
    while (statement.step()) {
        OrderHistoryExportRow line;
        const QString dateText = statement.columnText(dateColumn);
        // Parsing is repeated only when the text changes: an order with five items has its date
        // parsed once. This relies on the sort by date, which puts equal texts next to each other.
        if (dateText != lastDateText) { // an order's lines share its date
            lastDate = parseTimestamp(dateText);
            lastDateText = dateText;
        }
        line.orderDate = lastDate;
        line.tableName = statement.columnText(tableColumn);
        // Trimmed so that a category of spaces alone is empty, and thus shown as a dash by
        // buildCsv.
        line.categoryName = statement.columnText(categoryColumn).trimmed();
        line.productName = statement.columnText(productColumn);
        line.quantity = statement.columnDouble(quantityColumn);
        line.unitPrice = statement.columnDouble(unitPriceColumn);
        line.lineTotal = statement.columnDouble(totalColumn);
        line.paymentReference = statement.columnText(referenceColumn).trimmed();
        // A null note leaves the field at its default.
        if (!statement.columnIsNull(noteColumn))
            line.note = statement.columnText(noteColumn);
        result.append(std::move(line));
    }
    return result;
}

QString OrderHistoryExportService::buildCsv(const QList<OrderHistoryExportRow> &rows)
{
    QString csv;
    csv.reserve(128 + rows.size() * 110);
    CsvText::appendLine(csv,
        {u"Date", u"Heure", u"Table", u"Categorie", u"Produit", u"Quantite", u"Prix Unitaire", u"Prix",
            u"Reference paiement", u"Note"});
    for (const OrderHistoryExportRow &row : rows) {
        const QDate day = row.orderDate.date();
        const QTime time = row.orderDate.time();
        // The values follow the order of the headings above, which are matched by position only.
        CsvText::appendLine(csv,
            {CsvText::dayText(day), CsvText::hourMinuteText(time), row.tableName, dashWhenEmpty(row.categoryName),
                row.productName, CsvText::number(row.quantity), CsvText::number(row.unitPrice),
                CsvText::number(row.lineTotal), dashWhenEmpty(row.paymentReference), guestText(row.note)});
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
    // Counts item lines, not orders: one order of three products adds 3.
    result.rowCount = int(rows.size());
    return result;
}
