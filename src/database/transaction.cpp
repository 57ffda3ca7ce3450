/*
 * Wraps a connection's transaction in an object that rolls back on destruction unless it was
 * committed or rolled back before. Statements pass through to the connection after a check that
 * the transaction is open, and savepoints allow one part of the work to be undone while the rest
 * is kept.
 */
#include "database/transaction.h"

#include <QtGlobal>

#include <sqlite3.h>

namespace {

QString beginStatement(Transaction::Mode mode)
{
    switch (mode) {
    case Transaction::Mode::Exclusive:
        return QStringLiteral("BEGIN EXCLUSIVE");
    case Transaction::Mode::ReadSnapshot:
        return QStringLiteral("BEGIN DEFERRED");
    // Immediate takes the write lock at BEGIN, so a wait for another writer happens there; a
    // deferred transaction takes its snapshot at its first read.
    case Transaction::Mode::Immediate:
        break;
    }
    return QStringLiteral("BEGIN IMMEDIATE");
}

} // namespace

Transaction::Transaction(SqliteConnection &connection, Mode mode)
    : m_connection(connection)
{
    if (connection.inTransaction())
        throw DatabaseError(SQLITE_ERROR, QStringLiteral("cannot start a transaction within a transaction"));
    connection.executeScript(beginStatement(mode));
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open) {
        // An exception leaving a destructor would end the program.
        try {
            rollback();
        } catch (...) {
            qWarning("rollback failed");
        }
    }
}

void Transaction::requireOpen() const
{
    if (!m_open)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("transaction already closed"));
}

void Transaction::commit()
{
    requireOpen();
    m_connection.executeScript(QStringLiteral("COMMIT"));
    // Cleared only after COMMIT succeeds: if it fails, the transaction can still be retried or
    // rolled back.
    m_open = false;
}

void Transaction::rollback()
{
    requireOpen();
    // Cleared first, so the destructor does not repeat a failed rollback. SQLite may also have
    // ended the transaction itself, which the next check covers.
    m_open = false;
    if (m_connection.inTransaction())
        m_connection.executeScript(QStringLiteral("ROLLBACK"));
}

int Transaction::execute(const QString &sql, const Params &params)
{
    requireOpen();
    return m_connection.execute(sql, params);
}

qint64 Transaction::insert(const QString &sql, const Params &params)
{
    requireOpen();
    return m_connection.insert(sql, params);
}

Rows Transaction::query(const QString &sql, const Params &params)
{
    requireOpen();
    return m_connection.query(sql, params);
}

Statement &Transaction::cached(const QString &sql)
{
    requireOpen();
    return m_connection.cached(sql);
}

void Transaction::beginPart()
{
    requireOpen();
    m_connection.executeScript(QStringLiteral("SAVEPOINT part"));
}

void Transaction::keepPart()
{
    // A failure that SQLite answers by rolling back the whole transaction (a full disk, an I/O error)
    // leaves no savepoint: the commit then reports it.
    if (m_connection.inTransaction())
        m_connection.executeScript(QStringLiteral("RELEASE part"));
}

void Transaction::undoPart() noexcept
{
    try {
        // ROLLBACK TO undoes the changes but keeps the savepoint, so RELEASE must remove it. If
        // this fails, the whole transaction is rolled back and a later commit() throws.
        if (m_connection.inTransaction())
            m_connection.executeScript(QStringLiteral("ROLLBACK TO part; RELEASE part"));
    } catch (...) {
        try {
            rollback();
        } catch (...) {
            qWarning("rollback failed");
        }
    }
}
