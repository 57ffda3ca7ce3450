/*
 * Gives the page builders their shared pieces: the document's start and end, and the conversions
 * that fit a value to the place it is written to. The conversions are not interchangeable: a query
 * component set inside a script string needs both, query encoding first and string escaping
 * second.
 */
#include "web/html_page.h"

#include <QLocale>

#include <cmath>

void appendPageStart(QString &out, QStringView title, QStringView style)
{
    appendPageStart(out, title, style, {});
}

void appendPageStart(QString &out, QStringView title, QStringView baseStyle, QStringView pageStyle)
{
    out += QLatin1String("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
                         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    // The title and styles are written without escaping, so a caller whose title contains data has
    // to escape it beforehand.
    out += title;
    out += QLatin1String("</title>\n<style>");
    out += baseStyle;
    out += pageStyle;
    out += QLatin1String("</style>\n</head>\n<body>\n");
}

void appendPageEnd(QString &out)
{
    out += QLatin1String("</body>\n</html>\n");
}

void appendQueryComponent(QString &out, const QString &value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    for (const char byte : utf8) {
        // A plain char may be signed: without the cast a byte such as 0xC3 could be negative and c
        // >> 4 would index outside kHex. "é" is the two bytes C3 A9 and comes out as "%C3%A9".
        const auto c = static_cast<unsigned char>(byte);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
        if (kept) {
            out += QLatin1Char(static_cast<char>(c));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[c >> 4]);
            out += QLatin1Char(kHex[c & 0x0F]);
        }
    }
}

QString queryComponent(const QString &value)
{
    QString out;
    out.reserve(value.size() * 3);
    appendQueryComponent(out, value);
    return out;
}

QString escapeJsSingleQuotedString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\'':
            out += QLatin1String("\\'");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\u2028':
            out += QLatin1String("\\u2028");
            break;
        case u'\u2029':
            out += QLatin1String("\\u2029");
            break;
        case u'<':
            out += QLatin1String("\\x3C");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString decimalAttributeValue(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Below 1e15 a whole value is printed without decimals and completed with ".0"; larger whole
    // values take the shortest form below, which has no point either, and get their ".0" there.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 0) + QLatin1String(".0");
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

QString countLabel(qint64 count, QStringView singular)
{
    QString out = QString::number(count);
    out += QLatin1Char(' ');
    out += singular;
    // Zero stays singular, as French wants: "0 commande". Only words whose plural is a plain "s"
    // fit here.
    if (count >= 2)
        out += QLatin1Char('s');
    return out;
}
