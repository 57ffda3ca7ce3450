#pragma once

#include <QDateTime>

// Every "now" of the system comes from here. Tests pin or move the time instead of sleeping.
class Clock {
public:
    static QDateTime now();

    // Test hooks: pin the time (local), move a pinned time, or return to the real clock.
    static void setFixed(const QDateTime &now);
    static void advance(qint64 milliseconds);
    static void reset();
    static bool isFixed();
};

// Pins the clock for the life of a scope (tests).
class ScopedFixedClock {
public:
    explicit ScopedFixedClock(const QDateTime &now) { Clock::setFixed(now); }
    ~ScopedFixedClock() { Clock::reset(); }
    ScopedFixedClock(const ScopedFixedClock &) = delete;
    ScopedFixedClock &operator=(const ScopedFixedClock &) = delete;
};
