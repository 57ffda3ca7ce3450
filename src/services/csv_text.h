#pragma once

#include <QString>
#include <QStringList>

// The CSV dialect of the exports: ";" between cells, every cell quoted with inner quotes doubled,
// every line ended by "\n".
namespace CsvText {

// "a" -> "\"a\"", "say \"hi\"" -> "\"say \"\"hi\"\"\"".
QString escapeCell(const QString &text);
// Appends the cells, quoted and joined with ";", and the line feed.
void appendLine(QString &out, const QStringList &cells);
// Whole values without decimals ("3500"), any other with exactly two ("2.50").
QString number(double value);

} // namespace CsvText
