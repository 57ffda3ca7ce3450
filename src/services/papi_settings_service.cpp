/*
 * Converts a settings record to and from key/value text rows. Loading takes one snapshot of the
 * stored rows and fills the record from it, falling back where a row is missing; saving turns the
 * fields into text and replaces the rows together. Both directions share their keys and the
 * "1"/"0" spelling of flags, so a change on one side must be matched on the other.
 */
#include "services/papi_settings_service.h"

#include "common/timestamps.h"
#include "database/app_settings.h"

PapiSettingsService::PapiSettingsService(DatabaseHelper &database)
    : m_database(database)
{
}

PapiSettings PapiSettingsService::load()
{
    const QHash<QString, QString> stored = AppSettings::readAll(m_database.database());
    // The fallback covers a missing row, not an empty one: a provider saved as blank is read back
    // as blank, not as the default.
    const auto text = [&](const char *key, const QString &fallback) {
        const auto found = stored.constFind(QLatin1String(key));
        return found == stored.cend() ? fallback : *found;
    };
    const auto present = [&](const char *key) {
        return stored.contains(QLatin1String(key));
    };

    PapiSettings settings;
    settings.apiKey = text(AppSettings::kPapiApiKey, {});
    // `settings` still holds its initial value here, so the field serves as its own fallback.
    settings.provider = text(AppSettings::kPapiProvider, settings.provider);
    settings.testReason = text(AppSettings::kPapiTestReason, settings.testReason);
    settings.isTestMode
        = !present(AppSettings::kPapiIsTestMode) || text(AppSettings::kPapiIsTestMode, {}) != QLatin1String("0");
    settings.mobileMoneyEnabled = text(AppSettings::kMobileMoneyEnabled, {}) == QLatin1String("1");
    settings.webhookSiteUrl = text(AppSettings::kPapiWebhookSiteUrl, {});
    settings.webhookSiteProxyUrl = text(AppSettings::kPapiWebhookSiteProxyUrl, {});
    settings.webhookSiteApiKey = text(AppSettings::kPapiWebhookSiteApiKey, {});
    settings.clientName = text(AppSettings::kPapiClientName, {});
    return settings;
}

void PapiSettingsService::save(const PapiSettings &settings)
{
    static const QString sql = QStringLiteral(
        "INSERT OR REPLACE INTO app_settings (setting_key, setting_value, updated_at) VALUES (?, ?, ?)");
    const QString now = nowTimestampText();
    // A reason made of spaces alone counts as blank and is replaced by the default before it is
    // stored.
    const QString testReason = settings.testReason.trimmed().isEmpty()
        ? QString::fromLatin1(PapiSettings::kDefaultTestReason)
        : settings.testReason.trimmed();
    // load() compares with exactly these texts: storing "true" or "false" instead would read back
    // as test mode on and mobile money off, whatever was saved.
    const auto flag = [](bool value) {
        return value ? QStringLiteral("1") : QStringLiteral("0");
    };

    const std::pair<const char *, QString> rows[] = {
        {AppSettings::kPapiApiKey, settings.apiKey.trimmed()},
        {AppSettings::kPapiProvider, settings.provider.trimmed()},
        {AppSettings::kPapiTestReason, testReason},
        {AppSettings::kPapiIsTestMode, flag(settings.isTestMode)},
        {AppSettings::kMobileMoneyEnabled, flag(settings.mobileMoneyEnabled)},
        {AppSettings::kPapiWebhookSiteUrl, settings.webhookSiteUrl.trimmed()},
        {AppSettings::kPapiWebhookSiteProxyUrl, settings.webhookSiteProxyUrl.trimmed()},
        {AppSettings::kPapiWebhookSiteApiKey, settings.webhookSiteApiKey.trimmed()},
        {AppSettings::kPapiClientName, settings.clientName.trimmed()},
    };
    Transaction transaction(m_database.database());
    for (const auto &[key, value] : rows)
        transaction.execute(sql, {QString::fromLatin1(key), value, now});
    transaction.commit();
}
