#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Money in ariary: rounded half away from zero, French grouping with U+202F, then U+00A0 and "MGA ".
QString formatMoney(double amount);

// An amount to the hundredth, for the figures of a cash count (counted, expected, difference) that must
// add up on screen: a whole amount as formatMoney writes it, one with a fraction with its two decimals
// after a comma ("12 500,50 MGA", as the manager types it).
QString formatMoneyExact(double amount);

// Quantities in the pages: a whole value without decimals ("3"), any other with two decimals ("2.50").
QString formatQuantity(double quantity);
// Quantities written back into form fields: whole without decimals ("3"), any other in its shortest
// decimal form ("2.5").
QString formatQuantityValue(double quantity);
// Quantities on the desktop screens: rounded to a whole number.
QString formatWholeQuantity(double quantity);
// A product's stock level on the products screen and in its form: as it is, up to two decimals, without
// trailing zeros ("24.4", "2.25", "24"), so that a fractional stock is never rounded away.
QString formatStockQuantity(double quantity);

// Date patterns, all local time with numeric fields.
inline constexpr const char *kDayPattern = "dd/MM/yyyy";
inline constexpr const char *kDayTimePattern = "dd/MM/yyyy HH:mm";
inline constexpr const char *kFileDayPattern = "yyyyMMdd";

QString formatDay(const QDate &day);
QString formatDay(const QDateTime &dateTime);
QString formatDayTime(const QDateTime &dateTime);
QString formatFileDay(const QDate &day);

// A product's initials, shown where it has no image: "P" for a blank name, the first two characters of
// a one-word name, else the first characters of its first and last words, in upper case.
QString productInitials(const QString &name);

// Every text value written into a page: & < > " ' in that order.
QString escapeHtml(const QString &text);
// Appends the escaped text without an intermediate string (page generators build in one pass).
void appendEscapedHtml(QString &out, const QString &text);
