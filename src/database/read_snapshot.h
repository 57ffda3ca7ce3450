#pragma once

#include "database/sqlite_connection.h"

// Reads several statements under one shared lock instead of taking and releasing it for each (each
// costs a few system calls). Only outside a transaction; never held across an await.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SqliteConnection &connection)
        : m_connection(connection)
        , m_open(!connection.inTransaction())
    {
        if (m_open)
            m_connection.execute(QStringLiteral("BEGIN DEFERRED"));
    }
    ~ReadSnapshot()
    {
        if (m_open) {
            try {
                m_connection.execute(QStringLiteral("COMMIT"));
            } catch (...) {
            }
        }
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    SqliteConnection &m_connection;
    bool m_open;
};
