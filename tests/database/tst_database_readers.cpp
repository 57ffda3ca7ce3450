// The workers that read the database off the event loop: answers come back on the loop thread, never
// to an object that is gone, failures come back as errors, and a worker's connection reads what is
// committed without waiting for the writer and refuses to write.
#include "common/errors.h"
#include "database/database_helper.h"
#include "database/database_readers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

#include <sqlite3.h>

namespace {

// What a read gave back, as the loop saw it.
struct Answer {
    // While done and failed are both false, nothing has reached the loop; a test that expects
    // silence must check both.
    bool done = false;
    bool failed = false;
    QString error;
    QThread *thread = nullptr;
};

// A query without a value gives -1, which no count can equal, so it cannot pass for an empty
// table.
qint64 countCategories(DatabaseHelper &reader)
{
    return firstIntValueFromQueryResult(reader.database().query(QStringLiteral("SELECT COUNT(*) FROM categories")))
        .value_or(-1);
}

// Taking a SqlExecutor lets the same insert run on the bare connection, as init() does, or inside
// an open Transaction, where it stays uncommitted until the commit.
void addCategory(SqlExecutor &executor, const QString &name)
{
    executor.execute(QStringLiteral("INSERT INTO categories (name, display_order, is_active, created_at, updated_at) "
                                    "VALUES (?, 1, 1, '2026-01-01T00:00:00.000', '2026-01-01T00:00:00.000')"),
        {name});
}

} // namespace

// Each test starts from a new file with one category, so 1 is the count to expect until a test
// commits more. Tests queue reads, then spin the event loop until the pool has nothing pending,
// and only then look at what the callbacks stored.
class TestDatabaseReaders : public QObject {
    Q_OBJECT

private:
    // Declared before the database so that the folder outlives it: members are destroyed in
    // reverse order, and the file must be closed before its folder is removed.
    std::optional<QTemporaryDir> m_dir;
    std::optional<DatabaseHelper> m_database;

    // Reads the number of categories on a worker; the answer lands in `answer`.
    void countOnWorker(QObject *context, Answer &answer, std::optional<qint64> &count)
    {
        // Both callbacks keep references to the caller's locals. The caller must therefore stay in
        // scope until the pool has nothing pending, or until the context is gone or the readers
        // are stopped.
        m_database->readers().read<qint64>(
            context, [](DatabaseHelper &reader) { return countCategories(reader); },
            [&answer, &count](qint64 value) {
                answer.done = true;
                answer.thread = QThread::currentThread();
                count = value;
            },
            [&answer](const std::exception &error) {
                answer.failed = true;
                answer.error = describeError(error);
            });
    }

    WorkerPool &workers() { return m_database->readers().workers(); }

private Q_SLOTS:
    void init()
    {
        m_dir.emplace();
        // Opening the file is enough to get the categories table: the insert follows with no other
        // setup.
        m_database.emplace(m_dir->filePath(QStringLiteral("servora.db")));
        addCategory(m_database->database(), QStringLiteral("Boissons"));
    }
    void cleanup()
    {
        // The database goes first, so that no connection still has the file open when the folder
        // is deleted.
        m_database.reset();
        m_dir.reset();
    }

    void answerComesBackOnTheLoopThread()
    {
        QObject context;
        Answer answer;
        std::optional<qint64> count;
        // Only compared with the loop's thread, not dereferenced, so it does not matter whether
        // that thread still runs.
        QThread *worker = nullptr;
        m_database->readers().read<QThread *>(
            &context, [](DatabaseHelper &) { return QThread::currentThread(); },
            [&worker](QThread *thread) { worker = thread; }, [](const std::exception &) { QFAIL("no failure"); });
        countOnWorker(&context, answer, count);
        QVERIFY(!answer.done); // never at once: on a later turn of the loop
        // done is checked right after this wait, with no further turn of the loop, so the tests
        // rely on pendingCount() reaching zero only once the callbacks have run.
        QTRY_COMPARE_WITH_TIMEOUT(workers().pendingCount(), 0, 5000);
        QVERIFY(answer.done);
        QCOMPARE(answer.thread, QCoreApplication::instance()->thread());
        QCOMPARE(count, std::optional<qint64>(1));
        // Without this check an unanswered first read would leave a null pointer, which also
        // differs from the loop's thread and would pass the next line.
        QVERIFY(worker);
        QVERIFY(worker != QCoreApplication::instance()->thread());
    }

    void answerToAnObjectGoneIsDropped()
    {
        // On the heap, so that it can be destroyed while its read is still pending.
        auto *context = new QObject;
        Answer answer;
        std::optional<qint64> count;
        // The hold has to be taken before the read is queued. Otherwise the read could finish
        // before the context is deleted, and the test would no longer cover an object that
        // disappears during the work.
        auto hold = workers().holdNextJob();
        countOnWorker(context, answer, count);
        delete context;
        hold->release();
        QTRY_COMPARE_WITH_TIMEOUT(workers().pendingCount(), 0, 5000);
        QVERIFY(!answer.done);
        QVERIFY(!answer.failed);
    }

    // kind picks what the job does on the worker; error is a fragment that the described failure
    // must contain.
    void failuresComeBackAsErrors_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        QTest::addRow("business refusal") << 0 << QStringLiteral("Bad state: Produit introuvable");
        QTest::addRow("invalid range") << 1 << QStringLiteral("to");
        QTest::addRow("database failure") << 2 << QStringLiteral("no such table: nowhere");
    }

    void failuresComeBackAsErrors()
    {
        QFETCH(int, kind);
        QFETCH(QString, error);
        QObject context;
        Answer answer;
        m_database->readers().read<int>(
            &context,
            [kind](DatabaseHelper &reader) -> int {
                if (kind == 0)
                    throw StateError(QStringLiteral("Produit introuvable"));
                if (kind == 1)
                    throw ArgumentError(QStringLiteral("to"), QStringLiteral("after from"));
                // The table does not exist, so the query throws and the return below is not
                // reached; if it were, done would be set and the test would fail.
                reader.database().query(QStringLiteral("SELECT * FROM nowhere"));
                return 0;
            },
            [&answer](int) { answer.done = true; },
            [&answer](const std::exception &failure) {
                answer.failed = true;
                answer.thread = QThread::currentThread();
                answer.error = describeError(failure);
            });
        QTRY_COMPARE_WITH_TIMEOUT(workers().pendingCount(), 0, 5000);
        QVERIFY(!answer.done);
        QVERIFY(answer.failed);
        QCOMPARE(answer.thread, QCoreApplication::instance()->thread());
        // Only a fragment is compared, which leaves room for the wording that the error type or
        // SQLite puts around it.
        QVERIFY2(answer.error.contains(error), qPrintable(answer.error));
    }

    // Rows, the schema and the version in the file header are different kinds of write, and the
    // worker's connection has to refuse each of them.
    void workerConnectionRefusesWrites_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addRow("insert") << QStringLiteral(
            "INSERT INTO categories (name, display_order, is_active, created_at, updated_at) "
            "VALUES ('Snacks', 2, 1, '2026-01-01T00:00:00.000', '2026-01-01T00:00:00.000')");
        QTest::addRow("update") << QStringLiteral("UPDATE categories SET name = 'Autre'");
        QTest::addRow("delete") << QStringLiteral("DELETE FROM categories");
        QTest::addRow("schema") << QStringLiteral("CREATE TABLE notes (text TEXT)");
        QTest::addRow("version") << QStringLiteral("PRAGMA user_version = 1");
    }

    void workerConnectionRefusesWrites()
    {
        QFETCH(QString, sql);
        QObject context;
        Answer answer;
        m_database->readers().read<int>(
            &context, [sql](DatabaseHelper &reader) { return reader.database().execute(sql); },
            [&answer](int) { answer.done = true; },
            [&answer](const std::exception &failure) {
                answer.failed = true;
                answer.error = describeError(failure);
            });
        QTRY_COMPARE_WITH_TIMEOUT(workers().pendingCount(), 0, 5000);
        QVERIFY2(answer.failed, qPrintable(sql));
        // SQLite's own message for a refused write contains this word, which tells the refusal
        // apart from a syntax or constraint error.
        QVERIFY2(answer.error.contains(QStringLiteral("readonly")), qPrintable(answer.error));
        // Read through the main connection: an insert that got through would give 2, a delete 0.
        QCOMPARE(countCategories(*m_database), 1);
        QCOMPARE(m_database->database().userVersion(), DatabaseHelper::kSchemaVersion);
    }

    void readerSeesCommittedDataWithoutWaitingForTheWriter()
    {
        QObject context;
        Transaction transaction(m_database->database());
        addCategory(transaction, QStringLiteral("Snacks"));

        // The writer holds its transaction open: the read neither waits for it nor sees its rows.
        Answer during;
        std::optional<qint64> countDuring;
        countOnWorker(&context, during, countDuring);
        QTRY_COMPARE_WITH_TIMEOUT(workers().pendingCount(), 0, 5000);
        QVERIFY(during.done);
        // Only the row from init() is counted; the uncommitted second one stays invisible to the
        // worker's connection.
        QCOMPARE(countDuring, std::optional<qint64>(1));

        transaction.commit();
        Answer after;
        std::optional<qint64> countAfter;
        countOnWorker(&context, after, countAfter);
        QTRY_COMPARE_WITH_TIMEOUT(workers().pendingCount(), 0, 5000);
        // 1 + 1 = 2: a worker must not keep the snapshot of an earlier read, or it would still
        // answer 1 here.
        QCOMPARE(countAfter, std::optional<qint64>(2));
    }

    void stoppingDropsEveryAnswerStillToCome()
    {
        QObject context;
        Answer running;
        Answer queued;
        std::optional<qint64> count;
        auto hold = workers().holdNextJob();
        countOnWorker(&context, running, count);
        // With the held read this makes one job more than there are threads: with 2 threads, 3
        // reads. Some may wait in the queue and others may finish on a free thread, but their
        // answers cannot be delivered, because the loop does not turn before the stop.
        for (int i = 0; i < workers().threadCount(); ++i)
            countOnWorker(&context, queued, count);
        // Stopping releases the held read and waits for it; nothing reaches the loop afterwards.
        m_database->stopReaders();
        // Gives any answer already posted to the loop the chance to arrive, so that the checks
        // below do not pass merely because the loop never ran.
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QVERIFY(!running.done && !running.failed);
        QVERIFY(!queued.done && !queued.failed);
        QVERIFY(!count);
        // The file's own connection is untouched.
        QCOMPARE(countCategories(*m_database), 1);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseReaders)

#include "tst_database_readers.moc"
