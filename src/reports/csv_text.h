#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <initializer_list>

// The CSV dialect of the exports: ";" between cells, every cell quoted with inner quotes doubled,
// every line ended by "\n". Lines are appended to one growing text (exports run to tens of thousands
// of lines).
namespace CsvText {

// "a" -> "\"a\"", "say \"hi\"" -> "\"say \"\"hi\"\"\"".
QString escapeCell(QStringView text);
void appendCell(QString &out, QStringView text);
// Appends the cells, quoted and joined with ";", and the line feed.
void appendLine(QString &out, std::initializer_list<QStringView> cells);
// Whole values without decimals ("3500"), any other with exactly two ("2.50").
QString number(double value);
// "dd/MM/yyyy", "yyyy-MM-dd" and "HH:mm" without going through the locale-aware formatter.
QString dayText(const QDate &day);
QString isoDayText(const QDate &day);
QString hourMinuteText(const QTime &time);

} // namespace CsvText
