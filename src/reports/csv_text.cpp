/*
 * Writes CSV cells and lines by appending to a text the caller owns, and formats numbers, dates
 * and times for them. The formatters return bare text without quotes; appendCell() adds these, so
 * a value passes through it once.
 */
#include "reports/csv_text.h"

#include "common/formats.h"

namespace CsvText {

namespace {

void appendDigits(QString &out, int value, int width)
{
    char16_t digits[8];
    // Fills from the last digit backwards, which pads with zeros: 7 in width 2 gives "07". The
    // width must not exceed the buffer's 8; callers here pass 2 or 4.
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out.append(reinterpret_cast<const QChar *>(digits), width);
}

} // namespace

void appendCell(QString &out, QStringView text)
{
    out += u'"';
    // Separators and line breaks inside a cell are copied as they are, since the surrounding
    // quotes protect them.
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

QString escapeCell(QStringView text)
{
    QString cell;
    // Room for the two outer quotes; doubled inner quotes may still make the text grow.
    cell.reserve(text.size() + 2);
    appendCell(cell, text);
    return cell;
}

void appendLine(QString &out, std::initializer_list<QStringView> cells)
{
    bool first = true;
    for (const QStringView cell : cells) {
        if (!first)
            out += u';';
        first = false;
        appendCell(out, cell);
    }
    out += u'\n';
}

QString number(double value)
{
    return formatQuantity(value);
}

QString dayText(const QDate &day)
{
    QString text;
    text.reserve(10);
    appendDigits(text, day.day(), 2);
    text += u'/';
    appendDigits(text, day.month(), 2);
    text += u'/';
    appendDigits(text, day.year(), 4);
    return text;
}

QString isoDayText(const QDate &day)
{
    QString text;
    text.reserve(10);
    appendDigits(text, day.year(), 4);
    text += u'-';
    appendDigits(text, day.month(), 2);
    text += u'-';
    appendDigits(text, day.day(), 2);
    return text;
}

QString hourMinuteText(const QTime &time)
{
    QString text;
    text.reserve(5);
    appendDigits(text, time.hour(), 2);
    text += u':';
    appendDigits(text, time.minute(), 2);
    return text;
}

} // namespace CsvText
