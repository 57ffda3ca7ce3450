#pragma once

#include "database/database_helper.h"
#include "services/order_number_service.h"

#include <QString>

#include <optional>

// One staff access token kept in `app_settings` under a fixed key. The service and cashier tokens are
// two instances of this (ServiceAccessTokenService, CashierAccessTokenService).
class AccessTokenService {
public:
    // The stored token; the first call on a database without one creates it. Two first calls that
    // race (two processes on one file) both end with the one token that was stored. Kept in memory and
    // read again only after a write to the settings, here or by another process on the same file.
    QString getOrCreateToken();
    // Replaces the token: every link that carried the previous one stops working at once.
    QString regenerateToken();
    // Absent or blank → false; else the trimmed candidate must equal the stored token exactly.
    bool isValidToken(const std::optional<QString> &candidate);

    const QString &settingKey() const { return m_settingKey; }

protected:
    AccessTokenService(DatabaseHelper &database, QString settingKey, QString tokenPrefix);

private:
    // What the settings looked like when the token was last read.
    struct Stamp {
        quint64 connection = 0;
        qint64 dataVersion = 0;
        quint64 writes = 0;
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampOf(SqliteConnection &connection);

    DatabaseHelper &m_database;
    OrderNumberService m_numbers;
    QString m_settingKey;
    QString m_tokenPrefix;
    std::optional<QString> m_known;
    Stamp m_knownAt;
};
