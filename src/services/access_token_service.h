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
    // race (two processes on one file) both end with the one token that was stored.
    QString getOrCreateToken();
    // Replaces the token: every link that carried the previous one stops working at once.
    QString regenerateToken();
    // Absent or blank → false; else the trimmed candidate must equal the stored token exactly.
    bool isValidToken(const std::optional<QString> &candidate);

    const QString &settingKey() const { return m_settingKey; }

protected:
    AccessTokenService(DatabaseHelper &database, QString settingKey, QString tokenPrefix);

private:
    DatabaseHelper &m_database;
    OrderNumberService m_numbers;
    QString m_settingKey;
    QString m_tokenPrefix;
};
