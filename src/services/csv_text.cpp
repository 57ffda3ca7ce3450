/*
 * Builds semicolon-separated export lines in memory: each cell passes through the quoting step
 * before it is joined, so a separator or line break inside a cell stays part of that cell.
 */
#include "services/csv_text.h"

#include "common/formats.h"

namespace CsvText {

QString escapeCell(const QString &text)
{
    QString cell;
    cell.reserve(text.size() + 2);
    cell += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            cell += u'"';
        cell += c;
    }
    cell += u'"';
    return cell;
}

void appendLine(QString &out, const QStringList &cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += u';';
        out += escapeCell(cells.at(i));
    }
    out += u'\n';
}

QString number(double value)
{
    return formatQuantity(value);
}

} // namespace CsvText
