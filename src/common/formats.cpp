/*
 * Turns amounts, quantities, dates and names into display text, and escapes text for HTML. Both
 * money formats share one digit-grouping helper and differ in how they treat hundredths. The
 * quantity formats differ in rounding and in the decimals they keep.
 */
#include "common/formats.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

constexpr char16_t kNarrowNoBreakSpace = u'\u202F';
constexpr char16_t kNoBreakSpace = u'\u00A0';

QString groupedDigits(double wholeValue)
{
    const bool negative = wholeValue < 0;
    const QString digits = QString::number(std::fabs(wholeValue), 'f', 0);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative)
        out += u'-';
    // The first group takes the digits left over from groups of three: 12500 has five digits, so
    // it is 2 long and the separator falls before index 2. When it is 3, index 0 would also pass
    // the modulo test below, hence the i > 0 check.
    const qsizetype firstGroup = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (i - firstGroup) % 3 == 0)
            out += kNarrowNoBreakSpace;
        out += digits.at(i);
    }
    return out;
}

// The first `count` characters, a surrogate pair counting as one.
QString leadingCharacters(const QString &text, int count)
{
    qsizetype end = 0;
    // A high surrogate ending the text counts as a single unit, so end can't pass the text's size.
    for (int i = 0; i < count && end < text.size(); ++i)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    return text.left(end);
}

bool isWhole(double value)
{
    return std::isfinite(value) && value == std::trunc(value);
}

} // namespace

QString formatMoney(double amount)
{
    double rounded = std::round(amount); // half away from zero
    if (rounded == 0)
        rounded = 0; // no "-0"
    return groupedDigits(rounded) + kNoBreakSpace + QStringLiteral("MGA ");
}

QString formatMoneyExact(double amount)
{
    const double cents = std::round(amount * 100); // half away from zero
    // Tested after rounding, so 12.999 becomes 1300 cents and is written as the whole amount 13.
    if (std::fmod(cents, 100) == 0)
        return formatMoney(cents / 100);
    // The sign is set apart because the whole part can lose it: -0.5 gives -50 cents, whose whole
    // part is 0, and must still read "-0,50". The padding keeps 5 cents as "05".
    const double magnitude = std::fabs(cents);
    const QString fraction = QString::number(std::fmod(magnitude, 100), 'f', 0).rightJustified(2, u'0');
    return (cents < 0 ? QStringLiteral("-") : QString()) + groupedDigits(std::trunc(magnitude / 100)) + u',' + fraction
        + kNoBreakSpace + QStringLiteral("MGA ");
}

QString formatQuantity(double quantity)
{
    if (isWhole(quantity))
        return QString::number(quantity, 'f', 0);
    return QString::number(quantity, 'f', 2);
}

QString formatQuantityValue(double quantity)
{
    if (isWhole(quantity))
        return QString::number(quantity, 'f', 0);
    return QString::number(quantity, 'g', QLocale::FloatingPointShortest);
}

QString formatWholeQuantity(double quantity)
{
    double rounded = std::round(quantity);
    // A small negative such as -0.4 rounds to negative zero, which equals 0; assigning plain 0
    // drops its sign.
    if (rounded == 0)
        rounded = 0;
    return QString::number(rounded, 'f', 0);
}

QString formatStockQuantity(double quantity)
{
    double hundredths = std::round(quantity * 100);
    if (hundredths == 0)
        hundredths = 0;
    QString text = QString::number(hundredths / 100, 'f', 2);
    // With two decimals always present, the loop stops at the point at the latest, so zeros of the
    // whole part survive: "100.00" becomes "100." and then "100", while "24.40" becomes "24.4".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString formatDay(const QDate &day)
{
    return day.toString(QLatin1String(kDayPattern));
}

QString formatDay(const QDateTime &dateTime)
{
    // Converted to local time first, since a UTC time near midnight can belong to another local
    // day.
    return dateTime.toLocalTime().toString(QLatin1String(kDayPattern));
}

QString formatDayTime(const QDateTime &dateTime)
{
    return dateTime.toLocalTime().toString(QLatin1String(kDayTimePattern));
}

QString formatFileDay(const QDate &day)
{
    return day.toString(QLatin1String(kFileDayPattern));
}

QString productInitials(const QString &name)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList pieces = name.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("P");
    if (pieces.size() == 1)
        return leadingCharacters(pieces.first(), 2).toUpper();
    // Words in between are ignored: "jus de fruit" gives "JF".
    return (leadingCharacters(pieces.first(), 1) + leadingCharacters(pieces.last(), 1)).toUpper();
}

// The source is read through a raw pointer while out grows, so text must not be the same string as
// out.
void appendEscapedHtml(QString &out, const QString &text)
{
    // Copies the runs between the characters to replace in one go: product images are data URIs of
    // tens of kilobytes that hold none of them.
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        // The five replaced characters all lie at or below '>', so one comparison dismisses
        // letters, accented ones included.
        if (c > u'>' || (c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\''))
            continue;
        out.append(data + runStart, i - runStart);
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += QLatin1String("&#39;");
        }
        // The next run begins after the replaced character: for "a<b", "a" and "&lt;" are written
        // here and "b" by the append after the loop.
        runStart = i + 1;
    }
    out.append(data + runStart, size - runStart);
}

QString escapeHtml(const QString &text)
{
    QString out;
    // The extra eighth is only a guess at the room the entities need; the string still grows
    // beyond it.
    out.reserve(text.size() + text.size() / 8 + 8);
    appendEscapedHtml(out, text);
    return out;
}
