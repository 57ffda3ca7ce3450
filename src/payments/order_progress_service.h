#pragma once

#include "database/database_helper.h"
#include "models/order_progress.h"

#include <QString>

#include <optional>

// Reads where a guest's order stands from its payment attempt token: the attempt's payment outcome, then
// the order made from it and whether the waiters served it. One cached statement, nothing written.
class OrderProgressService {
public:
    static constexpr qsizetype kMaxTokenLength = 128;

    explicit OrderProgressService(DatabaseHelper &database);

    // Nothing for an unknown token, and without a database read for one that cannot be a token (blank, too
    // long, or other characters than letters, digits, "-" and "_"). The token is compared exactly, after
    // trimming.
    std::optional<OrderProgress> progressOf(const QString &attemptToken);

    static bool isWellFormedToken(const QString &token);

private:
    DatabaseHelper &m_database;
};
