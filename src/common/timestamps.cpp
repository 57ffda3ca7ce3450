/*
 * Turns moments into the stored local-time text and back, and computes the bounds of day ranges.
 * Writing uses one fixed form; reading goes through tryParseTimestamp(), which checks characters
 * at fixed positions and leaves impossible dates and times to QDate and QTime. parseTimestamp()
 * wraps it for callers that want an exception instead of an empty optional.
 */
#include "common/timestamps.h"

#include "common/clock.h"

#include <stdexcept>

namespace {

constexpr qint64 kDayMilliseconds = 24LL * 60 * 60 * 1000;

// Reads exactly `count` ASCII digits at `pos`; -1 when they are not there.
int readDigits(const QString &text, qsizetype pos, int count)
{
    // Tested before any at(), so a text that is too short gives -1 rather than an index out of
    // range.
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(pos + i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QString timestampText(const QDateTime &dateTime)
{
    // Converted first, so a UTC value is written with the local clock's hour; the text itself
    // carries no zone.
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString nowTimestampText()
{
    return timestampText(Clock::now());
}

std::optional<QDateTime> tryParseTimestamp(const QString &raw)
{
    const QString text = raw.trimmed();
    // yyyy-MM-dd
    const int year = readDigits(text, 0, 4);
    const int month = readDigits(text, 5, 2);
    const int day = readDigits(text, 8, 2);
    // A text under ten characters has already failed on a digit count or the size before at(4) and
    // at(7) are evaluated.
    if (year < 0 || month < 0 || day < 0 || text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (text.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);

    const QChar separator = text.at(10);
    if (separator != u'T' && separator != u' ')
        return std::nullopt;
    const int hour = readDigits(text, 11, 2);
    const int minute = readDigits(text, 14, 2);
    if (hour < 0 || minute < 0 || text.size() < 16 || text.at(13) != u':')
        return std::nullopt;
    qsizetype pos = 16;
    int second = 0;
    int millisecond = 0;
    if (pos < text.size() && text.at(pos) == u':') {
        second = readDigits(text, pos + 1, 2);
        if (second < 0)
            return std::nullopt;
        pos += 3;
        if (pos < text.size() && text.at(pos) == u'.') {
            ++pos;
            int digits = 0;
            int fraction = 0;
            while (pos < text.size() && text.at(pos).isDigit()) {
                // Digits past the third are passed over: ".123456" gives 123 ms, cut and not
                // rounded.
                if (digits < 3)
                    fraction = fraction * 10 + (text.at(pos).unicode() - u'0');
                ++digits;
                ++pos;
            }
            if (digits == 0)
                return std::nullopt;
            // Pads a short fraction: ".5" leaves 5 in `fraction`, which becomes 500 ms.
            for (int i = digits; i < 3; ++i)
                fraction *= 10;
            millisecond = fraction;
        }
    }
    // Anything left over, such as a zone suffix "Z", makes the whole text invalid.
    if (pos != text.size())
        return std::nullopt;
    const QTime time(hour, minute, second, millisecond);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::LocalTime);
}

QDateTime parseTimestamp(const QString &text)
{
    if (auto parsed = tryParseTimestamp(text))
        return *parsed;
    throw std::runtime_error(("Invalid date format: " + text).toStdString());
}

QDateTime localMidnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

DayWindow dayWindow(const QDate &first, const QDate &last)
{
    return DayWindow {localMidnight(first), localMidnight(last).addMSecs(kDayMilliseconds)};
}
