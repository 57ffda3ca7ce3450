// SQLite's data version read at most once per turn of the event loop: what another process commits shows
// once the loop has waited for something, and at once when no loop runs.
#include "server/data_version_per_turn.h"
#include "support/test_database.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

class TestDataVersionPerTurn : public QObject {
    Q_OBJECT

    // A commit through a connection of its own, as another process on the same file makes it.
    static void commitElsewhere(const QString &path)
    {
        SqliteConnection other(path);
        other.execute(QStringLiteral("INSERT INTO app_settings (setting_key, setting_value, updated_at) "
                                     "VALUES ('probe', 'x', '2026-12-16T12:00:00.000') ON CONFLICT(setting_key) "
                                     "DO UPDATE SET setting_value = setting_value || 'x'"));
    }

private Q_SLOTS:
    void withoutALoopEveryReadIsFresh()
    {
        TestDatabase db;
        const qint64 before = DataVersionPerTurn::of(db.connection());
        commitElsewhere(db.filePath());
        QVERIFY(DataVersionPerTurn::of(db.connection()) != before);
    }

    void aCommitMadeWhileTheLoopWaitsShowsAfterTheWait()
    {
        TestDatabase db;
        QEventLoop loop;
        qint64 before = 0;
        qint64 after = 0;
        std::thread writer;
        std::atomic<bool> committed = false;
        // Read first from a posted call; the commit lands while the loop waits for the timer, which
        // looks again until the writer has committed, however slow the machine.
        std::function<void()> readOnceCommitted = [&] {
            if (!committed) {
                QTimer::singleShot(20ms, &loop, readOnceCommitted);
                return;
            }
            after = DataVersionPerTurn::of(db.connection());
            loop.quit();
        };
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                before = DataVersionPerTurn::of(db.connection());
                writer = std::thread([path = db.filePath(), &committed] {
                    std::this_thread::sleep_for(20ms);
                    commitElsewhere(path);
                    committed = true;
                });
                QTimer::singleShot(50ms, &loop, readOnceCommitted);
            },
            Qt::QueuedConnection);
        loop.exec();
        writer.join();
        QVERIFY(after != before);
    }
};

QTEST_GUILESS_MAIN(TestDataVersionPerTurn)
#include "tst_data_version_per_turn.moc"
