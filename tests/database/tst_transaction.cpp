// The transaction guard: a read snapshot that cannot commit says so and frees the connection, and a part
// of a transaction can be undone alone.
#include "common/errors.h"
#include "database/transaction.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sqlite3.h>

namespace {

// A missing value gives -1, so a failed count cannot be taken for an empty table.
qint64 count(SqliteConnection &connection)
{
    return firstIntValueFromQueryResult(connection.query(QStringLiteral("SELECT COUNT(*) FROM notes"))).value_or(-1);
}

// Accepts a transaction or a bare connection; on a bare connection outside a transaction SQLite
// commits the insert at once.
void insertNote(SqlExecutor &executor, const QString &text)
{
    executor.execute(QStringLiteral("INSERT INTO notes (text) VALUES (?)"), {text});
}

} // namespace

class TestTransaction : public QObject {
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_dir;
    // Kept as a path because the tests open two connections to the same file.
    QString m_path;

private Q_SLOTS:
    void init()
    {
        m_dir.emplace();
        m_path = m_dir->filePath(QStringLiteral("notes.db"));
        // The temporary connection closes at the end of this statement, so each test begins with
        // the table in place and no connection left open.
        SqliteConnection(m_path).executeScript(QStringLiteral("CREATE TABLE notes (text TEXT NOT NULL)"));
    }

    void aReadSnapshotThatCannotCommitSaysSoAndFreesTheConnection()
    {
        // A file in the rollback journal (where the write-ahead log cannot be used): committing a snapshot
        // that wrote needs every other reader gone. Another process keeps reading.
        SqliteConnection connection(m_path);
        SqliteConnection reader(m_path);
        // BEGIN alone takes no lock; the SELECT takes the shared lock, which then lasts until the
        // COMMIT further down.
        reader.executeScript(QStringLiteral("BEGIN; SELECT COUNT(*) FROM notes;"));
        // The reader lives on this same thread and cannot finish while the commit waits, so
        // waiting would be pointless: the commit has to fail at once.
        sqlite3_busy_timeout(connection.handle(), 0);

        // A copy that outlives the try block, so that the checks run after the guard has been
        // destroyed.
        std::optional<DatabaseError> failure;
        try {
            Transaction snapshot(connection, Transaction::Mode::ReadSnapshot);
            QCOMPARE(count(connection), 0);
            insertNote(snapshot, QStringLiteral("written under a snapshot"));
            snapshot.commit();
        } catch (const DatabaseError &error) {
            failure = error;
        }
        QVERIFY2(failure, "the commit failure was swallowed");
        // The low byte is the primary result code. An extended code such as SQLITE_BUSY_SNAPSHOT,
        // 517, gives 517 & 0xff = 5, which is SQLITE_BUSY.
        QCOMPARE(failure->code() & 0xff, SQLITE_BUSY);
        QVERIFY(!connection.inTransaction());

        // Releases the shared lock that would block the next commit as well.
        reader.executeScript(QStringLiteral("COMMIT"));
        QCOMPARE(count(connection), 0);
        Transaction next(connection);
        insertNote(next, QStringLiteral("after"));
        next.commit();
        // Counted through the other connection, which shows that the note was really committed to
        // the file.
        QCOMPARE(count(reader), 1);
    }

    void aReadSnapshotReadsOneStateOfTheFile()
    {
        SqliteConnection connection(m_path);
        // The mode is stored in the file, so the writer opened next uses the log too. With a
        // rollback journal its commit would be blocked by the snapshot's shared lock.
        connection.executeScript(QStringLiteral("PRAGMA journal_mode = WAL"));
        SqliteConnection writer(m_path);
        Transaction snapshot(connection, Transaction::Mode::ReadSnapshot);
        // SQLite fixes a snapshot at the first read, so this count also pins the state that the
        // next one must repeat.
        QCOMPARE(count(connection), 0);
        insertNote(writer, QStringLiteral("committed meanwhile")); // a snapshot never blocks a writer
        QCOMPARE(count(connection), 0);
        snapshot.commit();
        // Once the snapshot has ended, a new read sees the writer's note.
        QCOMPARE(count(connection), 1);
    }

    void aPartUndoneAloneLeavesTheRestToCommit()
    {
        SqliteConnection connection(m_path);
        {
            Transaction transaction(connection);
            insertNote(transaction, QStringLiteral("before"));
            // The exception has to come through to the caller, while the transaction stays open
            // with "before" still in it.
            QVERIFY_THROWS_EXCEPTION(StateError, transaction.undoOnFailure([&] {
                insertNote(transaction, QStringLiteral("undone"));
                throw StateError(QStringLiteral("refused"));
            }));
            // When nothing is thrown, the callable's result is handed back and its insert stays
            // part of the transaction.
            const QString kept = transaction.undoOnFailure([&] {
                insertNote(transaction, QStringLiteral("kept"));
                return QStringLiteral("value");
            });
            QCOMPARE(kept, QStringLiteral("value"));
            transaction.commit();
        }
        QStringList texts;
        for (const Row &row : connection.query(QStringLiteral("SELECT text FROM notes ORDER BY rowid")))
            texts << row.value(QStringLiteral("text")).toString();
        QCOMPARE(texts, QStringList({QStringLiteral("before"), QStringLiteral("kept")}));
    }
};

QTEST_GUILESS_MAIN(TestTransaction)

#include "tst_transaction.moc"
