#pragma once

#include "database/sqlite_connection.h"

// An immediate transaction on the shared connection (RAII). Commit explicitly; leaving the scope
// without commit rolls back. Operations named "...InExecutor" receive it and issue every statement
// through it. Never co_await while one is open.
class Transaction : public SqlExecutor {
public:
    enum class Mode { Immediate, Exclusive };

    explicit Transaction(SqliteConnection &connection, Mode mode = Mode::Immediate);
    ~Transaction() override;
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isOpen() const { return m_open; }

    int execute(const QString &sql, const Params &params = {}) override;
    qint64 insert(const QString &sql, const Params &params = {}) override;
    Rows query(const QString &sql, const Params &params = {}) override;
    Statement &cached(const QString &sql) override;

    SqliteConnection &connection() { return m_connection; }

private:
    void requireOpen() const;

    SqliteConnection &m_connection;
    bool m_open = false;
};
