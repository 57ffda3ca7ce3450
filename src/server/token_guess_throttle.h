#pragma once

#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QString>

#include <chrono>

// Slows down the guessing of staff tokens. Each client address has a few wrong tokens of each kind for
// free (a mistyped or renewed link); past them, its checks of that kind take turns, one at a time, each
// turn longer than the last up to a ceiling, so that one address cannot try more than a handful of
// tokens per minute however many requests it sends at once. A right token ends the penalty of its
// kind; an address that stops guessing is forgotten after a while.
class TokenGuessThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Policy {
        int freeFailures = 5;
        std::chrono::milliseconds firstDelay {500};
        std::chrono::milliseconds maxDelay {4000};
        std::chrono::milliseconds forgetAfter {std::chrono::minutes(15)};
        // Checks of one address and kind that may wait at once; beyond, they are refused unchecked.
        int maxWaiting = 8;
    };

    TokenGuessThrottle();
    explicit TokenGuessThrottle(Policy policy);

    // Waits for this address's turn to check a token of this kind. False (at once) when too many of its
    // checks already wait: the caller refuses the request without checking it.
    QCoro::Task<bool> awaitTurn(QString kind, QHostAddress address);
    void recordFailure(const QString &kind, const QHostAddress &address);
    void recordSuccess(const QString &kind, const QHostAddress &address);

    // False while no address has a wrong token on record: every check may go ahead at once.
    bool remembersFailures() const { return !m_entries.isEmpty(); }

    // The wait a new check of this address and kind would have now.
    std::chrono::milliseconds currentWait(const QString &kind, const QHostAddress &address) const;

private:
    struct Entry {
        int failures = 0;
        int waiting = 0;
        Clock::time_point nextTurn {};
        Clock::time_point lastFailure {};
    };

    static QString keyOf(const QString &kind, const QHostAddress &address);
    std::chrono::milliseconds delayAfter(int failures) const;
    void forgetIdleEntries(Clock::time_point now);

    Policy m_policy;
    QHash<QString, Entry> m_entries;
};
