/*
 * Keeps one access token in the settings table and a copy in memory. Each check compares a stamp
 * of the connection with the one kept at the last read, and goes back to the table only when they
 * differ. A regenerated token is not put in the copy: its write moves the stamp.
 */
#include "server/access_token_service.h"

#include "database/app_settings.h"
#include "server/data_version_per_turn.h"

AccessTokenService::AccessTokenService(DatabaseHelper &database, QString settingKey, QString tokenPrefix)
    : m_database(database)
    , m_settingKey(std::move(settingKey))
    , m_tokenPrefix(std::move(tokenPrefix))
{
}

AccessTokenService::Stamp AccessTokenService::stampOf(SqliteConnection &connection)
{
    return {connection.serial(), DataVersionPerTurn::of(connection), connection.writeCount("app_settings")};
}

QString AccessTokenService::getOrCreateToken()
{
    SqliteConnection &connection = m_database.database();
    const Stamp before = stampOf(connection);
    if (m_known && before == m_knownAt)
        return *m_known;
    m_known = AppSettings::read(connection, m_settingKey);
    if (!m_known) {
        // Another writer may have stored a token since the read: keep theirs and answer the stored one.
        AppSettings::writeIfMissing(connection, m_settingKey, m_numbers.nextToken(m_tokenPrefix));
        m_known = AppSettings::read(connection, m_settingKey).value_or(QString());
    }
    // The write count is taken afresh because writeIfMissing() may have raised it. The data
    // version stays the one from before the read, so a commit made by another process meanwhile
    // causes a new read.
    m_knownAt = {before.connection, before.dataVersion, connection.writeCount("app_settings")};
    return *m_known;
}

QString AccessTokenService::regenerateToken()
{
    const QString token = m_numbers.nextToken(m_tokenPrefix);
    AppSettings::write(m_database.database(), m_settingKey, token);
    return token;
}

bool AccessTokenService::isValidToken(const std::optional<QString> &candidate)
{
    if (!candidate)
        return false;
    const QString trimmed = candidate->trimmed();
    if (trimmed.isEmpty())
        return false;
    return getOrCreateToken() == trimmed;
}
