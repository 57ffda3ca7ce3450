/*
 * Binds the shared token logic to the cashier's settings key and token prefix.
 */
#include "server/cashier_access_token_service.h"

#include "database/app_settings.h"

CashierAccessTokenService::CashierAccessTokenService(DatabaseHelper &database)
    : AccessTokenService(database, QString::fromLatin1(AppSettings::kCashierAccessToken), QStringLiteral("cashier"))
{
}
