/*
 * Answers the time from one process-wide value when it is set, else from the system clock. A mutex
 * guards each use of that value, so threads can read it while another sets, moves or clears it.
 */
#include "common/clock.h"

#include <mutex>
#include <optional>

namespace {

// Workers read the time too (a summary of "today" read off the loop): the pinned value is shared.
struct FixedNow {
    std::mutex mutex;
    std::optional<QDateTime> value;
};

FixedNow &fixedNow()
{
    // Built on first use, which C++ makes thread-safe, so it is ready even for callers running
    // during static initialisation.
    static FixedNow fixed;
    return fixed;
}

} // namespace

QDateTime Clock::now()
{
    FixedNow &fixed = fixedNow();
    {
        std::lock_guard lock(fixed.mutex);
        if (fixed.value)
            return *fixed.value;
    }
    return QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &now)
{
    FixedNow &fixed = fixedNow();
    std::lock_guard lock(fixed.mutex);
    fixed.value = now.toLocalTime();
}

void Clock::advance(qint64 milliseconds)
{
    FixedNow &fixed = fixedNow();
    std::lock_guard lock(fixed.mutex);
    // Advancing an unpinned clock pins it: time then stands still until moved or reset.
    if (!fixed.value)
        fixed.value = QDateTime::currentDateTime();
    fixed.value = fixed.value->addMSecs(milliseconds);
}

void Clock::reset()
{
    FixedNow &fixed = fixedNow();
    std::lock_guard lock(fixed.mutex);
    fixed.value.reset();
}

bool Clock::isFixed()
{
    FixedNow &fixed = fixedNow();
    std::lock_guard lock(fixed.mutex);
    return fixed.value.has_value();
}
