// The slowdown of repeated wrong staff tokens: free mistakes, turns spread over time, a bounded queue,
// and which checks share one penalty.
#include "server/token_guess_throttle.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>

#include <vector>

namespace {

using namespace std::chrono_literals;

const QString kCashier = QStringLiteral("cashier_access_token");
const QHostAddress kPhone(QStringLiteral("192.168.1.23"));

// Limits short enough for a test to sit through. As the cases below show, the first failure costs
// nothing, the second starts a wait of about 100 ms, and no wait exceeds 400 ms.
TokenGuessThrottle::Policy quickPolicy()
{
    TokenGuessThrottle::Policy policy;
    policy.freeFailures = 2;
    policy.firstDelay = 100ms;
    policy.maxDelay = 400ms;
    policy.maxWaiting = 3;
    return policy;
}

// The -1 stays until the turn is over, which tells a finished check from one still waiting.
struct Check {
    bool allowed = false;
    qint64 elapsed = -1;
};

// The coroutine keeps references to its arguments while it is suspended, so throttle, clock and
// check must outlive the task.
QCoro::Task<void> timedTurn(TokenGuessThrottle &throttle, const QElapsedTimer &clock, Check &check)
{
    check.allowed = co_await throttle.awaitTurn(kCashier, kPhone);
    check.elapsed = clock.elapsed();
}

} // namespace

class TestTokenGuessThrottle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mistakesBelowTheAllowanceCostNothing()
    {
        TokenGuessThrottle throttle(quickPolicy());
        throttle.recordFailure(kCashier, kPhone);
        QCOMPARE(throttle.currentWait(kCashier, kPhone).count(), 0);
        throttle.recordFailure(kCashier, kPhone);
        // Half of the 100 ms delay, to leave room for the time that passes between the two calls.
        QVERIFY(throttle.currentWait(kCashier, kPhone) > 50ms);
        throttle.recordSuccess(kCashier, kPhone);
        QCOMPARE(throttle.currentWait(kCashier, kPhone).count(), 0);
    }

    void aBurstOfGuessesTakesTurnsAndTheQueueIsBounded()
    {
        TokenGuessThrottle throttle(quickPolicy());
        throttle.recordFailure(kCashier, kPhone);
        throttle.recordFailure(kCashier, kPhone);
        QElapsedTimer clock;
        clock.start();
        // Sized once and not grown afterwards, because each running coroutine holds a reference to
        // its element.
        std::vector<Check> checks(4);
        std::vector<QCoro::Task<void>> tasks;
        for (Check &check : checks)
            tasks.push_back(timedTurn(throttle, clock, check));
        // The fourth finds three already waiting: refused at once, unchecked.
        QCOMPARE(checks[3].elapsed >= 0, true);
        // The event loop has not run since the tasks were started, so a result at this point was
        // given without waiting for a timer.
        QVERIFY(!checks[3].allowed);
        for (QCoro::Task<void> &task : tasks)
            QCoro::waitFor(task);
        // Each turn waits its 100 ms after the one before; Qt's timers may fire up to 5 % early.
        for (int i = 0; i < 3; ++i) {
            // The floors are 90, 180 and 270 ms for turns due at 100, 200 and 300 ms.
            QVERIFY(checks[size_t(i)].allowed);
            QVERIFY2(checks[size_t(i)].elapsed >= 90 * (i + 1), qPrintable(QString::number(checks[size_t(i)].elapsed)));
        }
    }

    void whichChecksShareAPenalty_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("waits");
        QTest::addRow("same address, same token") << kCashier << "192.168.1.23" << true;
        // The same IPv4 address in its IPv6-mapped form must not get an allowance of its own.
        QTest::addRow("same address seen through IPv6") << kCashier << "::ffff:192.168.1.23" << true;
        QTest::addRow("another phone") << kCashier << "192.168.1.24" << false;
        QTest::addRow("the other staff token") << "service_access_token"
                                               << "192.168.1.23" << false;
    }

    void whichChecksShareAPenalty()
    {
        QFETCH(QString, kind);
        QFETCH(QString, address);
        QFETCH(bool, waits);
        TokenGuessThrottle throttle(quickPolicy());
        // Four failures go past the allowance of two, so a zero wait below can only mean a
        // separate penalty.
        for (int i = 0; i < 4; ++i)
            throttle.recordFailure(kCashier, kPhone);
        QCOMPARE(throttle.currentWait(kind, QHostAddress(address)) > 0ms, waits);
    }

    void theWaitGrowsUpToItsCeiling()
    {
        TokenGuessThrottle throttle(quickPolicy());
        std::chrono::milliseconds previous {0};
        for (int i = 0; i < 12; ++i) {
            throttle.recordFailure(kCashier, kPhone);
            const std::chrono::milliseconds wait = throttle.currentWait(kCashier, kPhone);
            QVERIFY(wait <= 400ms);
            // Strict growth is asked of the second, third and fourth failures only. After that the
            // wait may already sit at its ceiling, where two readings can be equal.
            if (i >= 1 && i < 4)
                QVERIFY2(wait > previous, qPrintable(QString::number(wait.count())));
            previous = wait;
        }
        // The last wait must be near the 400 ms ceiling; the margin absorbs the time spent since
        // the failure was recorded.
        QVERIFY(previous > 300ms);
    }
};

QTEST_GUILESS_MAIN(TestTokenGuessThrottle)
#include "tst_token_guess_throttle.moc"
