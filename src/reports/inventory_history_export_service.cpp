/*
 * Writes stock movements as CSV, one line per entry, with a dash where a value is missing.
 * buildCsvExport purges expired entries and then follows the same path as readCsvExport, which
 * only reads. formatAdjustment is also used by the day closing export for its cash difference.
 */
#include "reports/inventory_history_export_service.h"

#include "common/formats.h"
#include "reports/csv_text.h"

#include <cmath>

namespace {

QString optionalNumber(const std::optional<double> &value)
{
    // A missing quantity shows as "-", so it stays distinct from a real zero.
    return value ? CsvText::number(*value) : QStringLiteral("-");
}

} // namespace

InventoryHistoryExportService::InventoryHistoryExportService(DatabaseHelper &database)
    : m_history(database)
{
}

QString InventoryHistoryExportService::formatAdjustment(double adjustment)
{
    // The sign comes from the test alone; without fabs a negative number would bring a second
    // minus.
    return (adjustment >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + CsvText::number(std::fabs(adjustment));
}

QString InventoryHistoryExportService::buildCsv(const QList<InventoryHistoryEntry> &entries)
{
    QString csv;
    csv.reserve(128 + entries.size() * 90);
    CsvText::appendLine(
        csv, {u"Date", u"Heure", u"Categorie", u"Item", u"Ajustement", u"Ancienne valeur", u"Nouvelle valeur"});
    for (const InventoryHistoryEntry &entry : entries) {
        // Both branches are made views so that they share one type; the category text itself is
        // not copied.
        CsvText::appendLine(csv,
            {CsvText::isoDayText(entry.recordedAt.date()), CsvText::hourMinuteText(entry.recordedAt.time()),
                entry.categoryName.isEmpty() ? QStringView(u"-") : QStringView(entry.categoryName), entry.itemName,
                formatAdjustment(entry.adjustment), optionalNumber(entry.previousQuantity),
                optionalNumber(entry.newQuantity)});
    }
    return csv;
}

InventoryHistoryCsvExport InventoryHistoryExportService::buildCsvExport(const QDate &from, const QDate &to)
{
    // A reversed range skips the purge and goes on to the read, which raises the error, so a
    // refused export deletes nothing.
    if (from <= to)
        m_history.cleanupExpiredEntries();
    return readCsvExport(from, to);
}

InventoryHistoryCsvExport InventoryHistoryExportService::readCsvExport(const QDate &from, const QDate &to)
{
    const QList<InventoryHistoryEntry> entries = m_history.readEntries(from, to);
    InventoryHistoryCsvExport result;
    result.fileName = QStringLiteral("historique-inventaire-") + formatFileDay(from) + u'-' + formatFileDay(to)
        + QStringLiteral(".csv");
    result.csvContent = buildCsv(entries);
    result.rowCount = int(entries.size());
    return result;
}
