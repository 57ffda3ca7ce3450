#pragma once

#include "database/sqlite_connection.h"

#include <QHash>
#include <QString>

#include <optional>

// The key/value table `app_settings`. Values are text; writers store the key with updated_at = now
// by insert-or-replace.
namespace AppSettings {

inline constexpr const char *kInventoryHistoryRetentionMonths = "inventory_history_retention_months";
inline constexpr const char *kCashierAccessToken = "cashier_access_token";
inline constexpr const char *kServiceAccessToken = "service_access_token";
inline constexpr const char *kPapiApiKey = "papi_api_key";
inline constexpr const char *kPapiProvider = "papi_provider";
inline constexpr const char *kPapiTestReason = "papi_test_reason";
inline constexpr const char *kPapiIsTestMode = "papi_is_test_mode";
inline constexpr const char *kMobileMoneyEnabled = "mobile_money_enabled";
inline constexpr const char *kPapiWebhookSiteUrl = "papi_webhook_site_url";
inline constexpr const char *kPapiWebhookSiteProxyUrl = "papi_webhook_site_proxy_url";
inline constexpr const char *kPapiWebhookSiteApiKey = "papi_webhook_site_api_key";
inline constexpr const char *kPapiClientName = "papi_client_name";
// "1" when the desktop application starts the local server right after start-up.
inline constexpr const char *kServerAutoStart = "server_auto_start";
// The most of one product a customer basket may hold (whole number, at least 1; 20 when unset).
inline constexpr const char *kMaxQuantityPerLine = "max_quantity_per_line";
// The most unpaid attempts still holding stock that one client address may have at once (at least 1;
// 5 when unset).
inline constexpr const char *kMaxOpenAttemptsPerClient = "max_open_attempts_per_client";
// The most units that the unpaid attempts of one client address may hold at once, all baskets together
// (a number above 0; 20 when unset).
inline constexpr const char *kMaxHeldUnitsPerClient = "max_held_units_per_client";
// Minutes after which a mobile-money payment without answer is flagged to the cashier (1 to 240; 5
// when unset).
inline constexpr const char *kSilentPaymentAlertMinutes = "silent_payment_alert_minutes";

std::optional<QString> read(SqlExecutor &executor, const QString &key);
QHash<QString, QString> readAll(SqlExecutor &executor);
void write(SqlExecutor &executor, const QString &key, const QString &value);
// Stores the value only when the key has none yet: a value another writer stored first stays.
void writeIfMissing(SqlExecutor &executor, const QString &key, const QString &value);

} // namespace AppSettings
