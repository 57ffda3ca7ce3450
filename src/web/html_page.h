#pragma once

#include <QString>
#include <QStringView>

// Building blocks shared by every generated page. Each page is one self-contained document built in one
// pass into a single QString: the helpers append to it instead of returning pieces.

// Appends the document start: doctype, html lang "fr", UTF-8, the device-width viewport, the title, the inline
// style and the opening body tag. The title is fixed text of the page; the style is raw CSS.
void appendPageStart(QString &out, QStringView title, QStringView style);
// Same, with the style in two parts (a shared base, then the page's own rules).
void appendPageStart(QString &out, QStringView title, QStringView baseStyle, QStringView pageStyle);
void appendPageEnd(QString &out);

// A value written into a query string: UTF-8, everything but A-Z a-z 0-9 and - _ . ! ~ * ' ( ) percent-encoded
// (a space is "%20", so the value decodes the same whether or not the reader maps "+" to a space).
void appendQueryComponent(QString &out, const QString &value);
QString queryComponent(const QString &value);

// The text of a single-quoted JavaScript string: "\" doubled, then "'" preceded by "\". Line breaks and "<" are
// written as escapes too, which keeps the same string value but can never end the string or the script element.
QString escapeJsSingleQuotedString(const QString &text);

// A real number written into a data attribute: always with a point, a whole value with ".0" (1500 → "1500.0",
// 2.5 → "2.5").
QString decimalAttributeValue(double value);

// "1 commande", "2 commandes": the number and the word, "s" from 2 on.
QString countLabel(qint64 count, QStringView singular);
