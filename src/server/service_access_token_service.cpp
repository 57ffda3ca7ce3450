/*
 * Binds the shared token logic to the service token's own setting key and prefix.
 */
#include "server/service_access_token_service.h"

#include "database/app_settings.h"

ServiceAccessTokenService::ServiceAccessTokenService(DatabaseHelper &database)
    : AccessTokenService(database, QString::fromLatin1(AppSettings::kServiceAccessToken), QStringLiteral("service"))
{
}
