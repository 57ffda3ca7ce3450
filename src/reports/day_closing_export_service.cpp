/*
 * Turns the saved closings of a range of days into CSV text with a file name and a row count.
 * buildCsvExport reads the closings through the closing service, which refuses a reversed range,
 * then passes them to buildCsv, which works only on the list it is given. The amounts are those
 * saved at closing time; the last column alone depends on orders counted when the closings are
 * read.
 */
#include "reports/day_closing_export_service.h"

#include "common/formats.h"
#include "reports/csv_text.h"
#include "reports/inventory_history_export_service.h"

DayClosingExportService::DayClosingExportService(DatabaseHelper &database)
    : m_closings(database)
{
}

QString DayClosingExportService::buildCsv(const QList<DayClosing> &closings)
{
    QString csv;
    // An estimate that spares regrowth: 30 closings reserve 256 + 30 * 200 = 6256 characters, and
    // longer text still fits.
    csv.reserve(256 + closings.size() * 200);
    // Headings and values are matched by position alone, so a column is added or moved in both
    // lists.
    CsvText::appendLine(csv,
        {u"Date", u"Commandes payees", u"Total encaisse", u"Especes attendues", u"Mobile money declare", u"MVola",
            u"Orange Money", u"Airtel Money", u"Autres", u"Especes comptees", u"Ecart", u"Note", u"Cloture le",
            u"A rembourser", u"Apres la cloture"});
    for (const DayClosing &closing : closings) {
        const DayClosingTotals &t = closing.totals;
        const QDateTime closedAt = closing.closedAt;
        // One line per day: the line breaks of a note become spaces.
        CsvText::appendLine(csv,
            {CsvText::dayText(t.day), QString::number(t.paidOrderCount), CsvText::number(t.totalRevenue),
                CsvText::number(t.cashTotal), CsvText::number(t.declaredMobileTotal), CsvText::number(t.mvolaTotal),
                CsvText::number(t.orangeMoneyTotal), CsvText::number(t.airtelMoneyTotal), CsvText::number(t.otherTotal),
                CsvText::number(closing.countedCash),
                InventoryHistoryExportService::formatAdjustment(closing.cashDifference), closing.note.simplified(),
                CsvText::dayText(closedAt.date()) + u' ' + CsvText::hourMinuteText(closedAt.time()),
                CsvText::number(t.refundDueTotal),
                closing.ordersAfterClosing > 0 ? DayClosing::ordersAfterClosingText(closing.ordersAfterClosing)
                                               : QString()});
    }
    return csv;
}

CsvExport DayClosingExportService::buildCsvExport(const QDate &from, const QDate &to)
{
    const QList<DayClosing> closings = m_closings.listClosings(from, to);
    CsvExport result;
    result.fileName
        = QStringLiteral("clotures-") + formatFileDay(from) + u'-' + formatFileDay(to) + QStringLiteral(".csv");
    result.csvContent = buildCsv(closings);
    // The heading line is not counted: a range without closings gives 0.
    result.rowCount = int(closings.size());
    return result;
}
