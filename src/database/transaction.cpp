#include "database/transaction.h"

#include <QtGlobal>

Transaction::Transaction(SqliteConnection &connection, Mode mode)
    : m_connection(connection)
{
    if (connection.inTransaction())
        throw DatabaseError(1, QStringLiteral("cannot start a transaction within a transaction"));
    connection.executeScript(
        mode == Mode::Exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open) {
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
        throw DatabaseError(1, QStringLiteral("transaction already closed"));
}

void Transaction::commit()
{
    requireOpen();
    m_connection.executeScript(QStringLiteral("COMMIT"));
    m_open = false;
}

void Transaction::rollback()
{
    requireOpen();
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
