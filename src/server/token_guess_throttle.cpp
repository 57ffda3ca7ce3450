/*
 * Delays token checks per pair of kind and client address, using one entry for each pair. A caller
 * awaits its turn, checks the token, then reports a failure or a success, and those reports set
 * how long later turns take. Entries are created only by a failure, so a client without one passes
 * straight through.
 */
#include "server/token_guess_throttle.h"

#include <QCoroTimer>

#include <algorithm>

namespace {

// Entries kept before idle ones are swept.
constexpr qsizetype kSweepThreshold = 256;

} // namespace

TokenGuessThrottle::TokenGuessThrottle()
    : TokenGuessThrottle(Policy {})
{
}

TokenGuessThrottle::TokenGuessThrottle(Policy policy)
    : m_policy(policy)
{
}

QString TokenGuessThrottle::keyOf(const QString &kind, const QHostAddress &address)
{
    // An IPv4 client reached through an IPv6 socket counts as the same address.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return kind + u' ' + (isV4 ? QHostAddress(v4).toString() : address.toString());
}

std::chrono::milliseconds TokenGuessThrottle::delayAfter(int failures) const
{
    // With the default policy, 5 failures give 500 ms, 6 give 1000, 7 give 2000 and 8 or more give
    // 4000. The clamp keeps the shift within range however many failures pile up.
    const int doublings = std::clamp(failures - m_policy.freeFailures, 0, 20);
    const auto delay = m_policy.firstDelay * (qint64(1) << doublings);
    return std::min<std::chrono::milliseconds>(delay, m_policy.maxDelay);
}

std::chrono::milliseconds TokenGuessThrottle::currentWait(const QString &kind, const QHostAddress &address) const
{
    const auto found = m_entries.constFind(keyOf(kind, address));
    if (found == m_entries.constEnd() || found->failures < m_policy.freeFailures)
        return std::chrono::milliseconds(0);
    const auto now = Clock::now();
    if (found->nextTurn <= now)
        return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(found->nextTurn - now);
}

QCoro::Task<bool> TokenGuessThrottle::awaitTurn(QString kind, QHostAddress address)
{
    const QString key = keyOf(kind, address);
    const auto now = Clock::now();
    auto found = m_entries.find(key);
    if (found == m_entries.end() || found->failures < m_policy.freeFailures)
        co_return true;
    // Refused before a turn is booked, so a refusal does not push back the turns of later checks.
    if (found->waiting >= m_policy.maxWaiting)
        co_return false;
    // With 5 failures and no turn pending, the first of two simultaneous checks goes at once and
    // books the next turn 500 ms later; the second sleeps until then and books 1000 ms.
    const Clock::time_point turn = std::max(now, found->nextTurn);
    // The turn after this one: a burst of parallel guesses is spread out as a sequence would be.
    found->nextTurn = turn + delayAfter(found->failures);
    if (turn <= now)
        co_return true;
    // A non-zero count keeps recordSuccess and the sweep from erasing this entry during the sleep.
    ++found->waiting;
    co_await QCoro::sleepFor(std::chrono::ceil<std::chrono::milliseconds>(turn - now));
    // The entry may have been forgotten (a right token) meanwhile: look it up again.
    found = m_entries.find(key);
    if (found != m_entries.end() && found->waiting > 0)
        --found->waiting;
    co_return true;
}

void TokenGuessThrottle::recordFailure(const QString &kind, const QHostAddress &address)
{
    const auto now = Clock::now();
    // Sweep before the lookup below: removing entries afterwards could invalidate the reference it
    // returns.
    if (m_entries.size() >= kSweepThreshold)
        forgetIdleEntries(now);
    Entry &entry = m_entries[keyOf(kind, address)];
    if (entry.failures > 0 && now - entry.lastFailure > m_policy.forgetAfter)
        entry.failures = 0;
    ++entry.failures;
    entry.lastFailure = now;
    // The fifth failure already sets a delay, so the sixth check is the first to wait. Taking the
    // maximum never shortens turns already booked by waiting checks.
    if (entry.failures >= m_policy.freeFailures)
        entry.nextTurn = std::max(entry.nextTurn, now + delayAfter(entry.failures));
}

void TokenGuessThrottle::recordSuccess(const QString &kind, const QHostAddress &address)
{
    const auto found = m_entries.find(keyOf(kind, address));
    if (found == m_entries.end())
        return;
    // With checks still asleep the entry stays, to keep their count, and only its penalty is
    // reset; they finish the sleep they began.
    if (found->waiting == 0) {
        m_entries.erase(found);
        return;
    }
    found->failures = 0;
    found->nextTurn = Clock::now();
}

void TokenGuessThrottle::forgetIdleEntries(Clock::time_point now)
{
    m_entries.removeIf([&](const QHash<QString, Entry>::iterator &it) {
        return it->waiting == 0 && now - it->lastFailure > m_policy.forgetAfter;
    });
}
