#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Timestamps are stored as local time without zone: "yyyy-MM-ddTHH:mm:ss.zzz". Both this form and the
// one SQLite writes sort correctly as text, and the services compare them as text in SQL.
QString timestampText(const QDateTime &dateTime);
QString nowTimestampText();

// Reads back a stored timestamp (milliseconds, optional microseconds, "T" or a space between date and
// time, seconds optional). The throwing form raises std::runtime_error on text that is not a timestamp.
std::optional<QDateTime> tryParseTimestamp(const QString &text);
QDateTime parseTimestamp(const QString &text);

// A day or a range of days: from local midnight of the first day (included) to local midnight of the
// last day plus 24 hours (excluded).
struct DayWindow {
    QDateTime start;
    QDateTime end;

    QString startText() const { return timestampText(start); }
    QString endText() const { return timestampText(end); }
};

DayWindow dayWindow(const QDate &first, const QDate &last);
inline DayWindow dayWindow(const QDate &day)
{
    return dayWindow(day, day);
}

// Local midnight of a day.
QDateTime localMidnight(const QDate &day);
