/*
 * Reads and writes rows of the app_settings table through the executor it is given, keeping no
 * copy of the values between calls. The two writers differ on a key that exists: write() replaces
 * its row, writeIfMissing() leaves it as it is.
 */
#include "database/app_settings.h"

#include "common/timestamps.h"

namespace AppSettings {

std::optional<QString> read(SqlExecutor &executor, const QString &key)
{
    static const QString sql = QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = ? LIMIT 1");
    Statement &statement = executor.cached(sql);
    statement.bindAll({key});
    // An absent key gives nullopt, while a stored empty text comes back as a value, so callers can
    // tell the two apart.
    if (!statement.step())
        return std::nullopt;
    const QString value = statement.columnText(statement.columnIndex(QStringLiteral("setting_value")));
    statement.reset();
    return value;
}

QHash<QString, QString> readAll(SqlExecutor &executor)
{
    QHash<QString, QString> settings;
    for (const Row &row : executor.query(QStringLiteral("SELECT setting_key, setting_value FROM app_settings")))
        settings.insert(row.value("setting_key").toString(), row.value("setting_value").toString());
    return settings;
}

void write(SqlExecutor &executor, const QString &key, const QString &value)
{
    static const QString sql = QStringLiteral(
        "INSERT OR REPLACE INTO app_settings (setting_key, setting_value, updated_at) VALUES (?, ?, ?)");
    executor.execute(sql, {key, value, nowTimestampText()});
}

void writeIfMissing(SqlExecutor &executor, const QString &key, const QString &value)
{
    // The conflict is settled inside the one statement, so no separate read has to come before it.
    static const QString sql
        = QStringLiteral("INSERT INTO app_settings (setting_key, setting_value, updated_at) VALUES (?, ?, ?) "
                         "ON CONFLICT(setting_key) DO NOTHING");
    executor.execute(sql, {key, value, nowTimestampText()});
}

} // namespace AppSettings
