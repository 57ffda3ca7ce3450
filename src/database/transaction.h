#pragma once

#include "database/sqlite_connection.h"

#include <type_traits>
#include <utility>

// A transaction on the shared connection (RAII). Commit explicitly; leaving the scope without a commit,
// or after a failed one, rolls back. Operations named "...InExecutor" receive it and issue every statement
// through it. Never co_await while one is open.
class Transaction : public SqlExecutor {
public:
    enum class Mode {
        // Takes the write lock at once: what it reads stays true until it commits.
        Immediate,
        Exclusive,
        // Reads several statements from one consistent state of the file under one lock instead of
        // taking and releasing it for each (each costs a few system calls). Writes nothing.
        ReadSnapshot,
    };

    explicit Transaction(SqliteConnection &connection, Mode mode = Mode::Immediate);
    ~Transaction() override;
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Raises when SQLite refuses the commit; the transaction is then rolled back when the guard goes.
    void commit();
    void rollback();
    bool isOpen() const { return m_open; }

    int execute(const QString &sql, const Params &params = {}) override;
    qint64 insert(const QString &sql, const Params &params = {}) override;
    Rows query(const QString &sql, const Params &params = {}) override;
    Statement &cached(const QString &sql) override;

    SqliteConnection &connection() { return m_connection; }

    // Runs `work` inside the transaction; when it raises, only what `work` wrote is undone, the
    // transaction stays open for the rest and the failure propagates.
    template <typename Work> auto undoOnFailure(Work &&work) -> std::invoke_result_t<Work>
    {
        beginPart();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
                std::forward<Work>(work)();
                keepPart();
            } else {
                auto result = std::forward<Work>(work)();
                keepPart();
                return result;
            }
        } catch (...) {
            undoPart();
            throw;
        }
    }

private:
    void requireOpen() const;
    void beginPart();
    void keepPart();
    // Undoes the part; when even that fails, rolls back the whole transaction so nothing of it commits.
    void undoPart() noexcept;

    SqliteConnection &m_connection;
    bool m_open = false;
};
