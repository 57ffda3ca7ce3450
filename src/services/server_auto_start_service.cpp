/*
 * Stores one on/off choice as the text 1 or 0 in the application settings and reads it again at
 * each call.
 */
#include "services/server_auto_start_service.h"

#include "database/app_settings.h"

ServerAutoStartService::ServerAutoStartService(DatabaseHelper &database)
    : m_database(database)
{
}

bool ServerAutoStartService::isEnabled()
{
    const auto value = AppSettings::read(m_database.database(), QString::fromLatin1(AppSettings::kServerAutoStart));
    // A missing setting, or any text other than 1 after trimming, means off.
    return value && value->trimmed() == QLatin1String("1");
}

void ServerAutoStartService::setEnabled(bool enabled)
{
    AppSettings::write(m_database.database(), QString::fromLatin1(AppSettings::kServerAutoStart),
        enabled ? QStringLiteral("1") : QStringLiteral("0"));
}
