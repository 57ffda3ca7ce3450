// What the connection counts as written to a table, and that counting never changes what a statement
// does: emptied tables are counted row by row, and dropped tables, triggers and indexes stay dropped.
#include "database/sqlite_connection.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Three items are the starting point for the expected numbers below. The trigger writes to notes
// for each updated item, which shows whether writes to another table leak into the count for
// items.
const QString kSchema = QStringLiteral(
    "PRAGMA foreign_keys = ON;"
    "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
    "CREATE TABLE notes (id INTEGER PRIMARY KEY, item_id INTEGER REFERENCES items(id), text TEXT);"
    "CREATE INDEX notes_by_item ON notes (item_id);"
    "CREATE TRIGGER items_named AFTER UPDATE ON items BEGIN INSERT INTO notes (text) VALUES ('renamed'); END;"
    "INSERT INTO items (name) VALUES ('a'), ('b'), ('c');");

qint64 countOf(SqliteConnection &connection, const QString &sql)
{
    return firstIntValueFromQueryResult(connection.query(sql)).value_or(-1);
}

} // namespace

// Every case opens a new file, takes the write counter before and after the statement, and
// compares the difference.
class TestSqliteConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statementsDoWhatTheySayAndAreCounted_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("check"); // a query of one number after the statement
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("itemWrites"); // -1: at least one
        const QString itemsLeft = QStringLiteral("SELECT COUNT(*) FROM items");
        // %1 receives the name of the dropped object; a count of 0 means that it is gone from the
        // schema.
        const QString schemaObjects = QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE name = '%1'");
        QTest::newRow("insert") << QStringLiteral("INSERT INTO items (name) VALUES ('d')") << itemsLeft << 4LL << 1LL;
        // The trigger adds three notes at the same time; the count for items must still be 3, not
        // 6.
        QTest::newRow("update of every row")
            << QStringLiteral("UPDATE items SET name = name || '!'") << itemsLeft << 3LL << 3LL;
        QTest::newRow("delete with where")
            << QStringLiteral("DELETE FROM items WHERE id = 2") << itemsLeft << 2LL << 1LL;
        // SQLite can empty a table without visiting its rows, and then reports no single deletes.
        // Expecting 3 requires that this shortcut is not taken.
        QTest::newRow("delete without where") << QStringLiteral("DELETE FROM items") << itemsLeft << 0LL << 3LL;
        // The table itself is gone, so its count cannot be queried; the check looks in the schema
        // instead, and the number of writes is only required to be above zero.
        QTest::newRow("drop table") << QStringLiteral("DROP TABLE items") << schemaObjects.arg("items") << 0LL << -1LL;
        // Dropping a trigger or an index changes the schema but no row of items, hence 0 writes.
        QTest::newRow("drop trigger") << QStringLiteral("DROP TRIGGER items_named") << schemaObjects.arg("items_named")
                                      << 0LL << 0LL;
        QTest::newRow("drop index") << QStringLiteral("DROP INDEX notes_by_item") << schemaObjects.arg("notes_by_item")
                                    << 0LL << 0LL;
    }

    void statementsDoWhatTheySayAndAreCounted()
    {
        QFETCH(QString, statement);
        QFETCH(QString, check);
        QFETCH(qint64, expected);
        QFETCH(qint64, itemWrites);
        QTemporaryDir dir;
        SqliteConnection connection(dir.filePath(QStringLiteral("items.db")));
        connection.executeScript(kSchema);
        // The script has just inserted three items, so only the difference from here on belongs to
        // the statement under test.
        const quint64 before = connection.writeCount("items");
        connection.executeScript(statement);
        QCOMPARE(countOf(connection, check), expected);
        // The counters are unsigned; the difference is made signed to be compared with itemWrites,
        // where -1 has its own meaning.
        const qint64 writes = qint64(connection.writeCount("items") - before);
        if (itemWrites < 0)
            QVERIFY(writes > 0);
        else
            QCOMPARE(writes, itemWrites);
    }

    void aDroppedTableOnceSeenLeavesLaterDeletesCounted()
    {
        // The drop of one table must not let a later DELETE without WHERE of another take the shortcut.
        QTemporaryDir dir;
        SqliteConnection connection(dir.filePath(QStringLiteral("items.db")));
        // The two notes give the table rows of its own before it is dropped.
        connection.executeScript(kSchema + QStringLiteral("INSERT INTO notes (text) VALUES ('x'), ('y');"));
        connection.executeScript(QStringLiteral("DROP TABLE notes"));
        // Taken after the drop, so that whatever the drop counted stays out of the result.
        const quint64 before = connection.writeCount("items");
        connection.executeScript(QStringLiteral("DELETE FROM items"));
        QCOMPARE(countOf(connection, QStringLiteral("SELECT COUNT(*) FROM items")), 0);
        // One write for each of a, b and c; a delete that skipped the rows would leave 0 here
        // although the table is empty.
        QCOMPARE(connection.writeCount("items") - before, 3u);
    }
};

QTEST_GUILESS_MAIN(TestSqliteConnection)
#include "tst_sqlite_connection.moc"
