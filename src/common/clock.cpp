#include "common/clock.h"

#include <optional>

namespace {

std::optional<QDateTime> &fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}

} // namespace

QDateTime Clock::now()
{
    if (fixedNow())
        return *fixedNow();
    return QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &now)
{
    fixedNow() = now.toLocalTime();
}

void Clock::advance(qint64 milliseconds)
{
    if (!fixedNow())
        fixedNow() = QDateTime::currentDateTime();
    fixedNow() = fixedNow()->addMSecs(milliseconds);
}

void Clock::reset()
{
    fixedNow().reset();
}

bool Clock::isFixed()
{
    return fixedNow().has_value();
}
