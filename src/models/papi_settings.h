#pragma once

#include <QString>

// The mobile-money settings, read from `app_settings`. Texts are kept as stored; the getters trim.
struct PapiSettings {
    static constexpr const char *kDefaultProvider = "MVOLA";
    static constexpr const char *kDefaultTestReason = "Tests internes servora";

    QString apiKey;
    QString provider = QString::fromLatin1(kDefaultProvider);
    QString testReason = QString::fromLatin1(kDefaultTestReason);
    bool isTestMode = true;
    bool mobileMoneyEnabled = false;
    QString webhookSiteUrl;
    QString webhookSiteProxyUrl;
    QString webhookSiteApiKey;
    QString clientName;

    bool isConfigured() const { return hasApiKey() && hasWebhookSiteUrl(); }
    bool hasApiKey() const { return !apiKey.trimmed().isEmpty(); }
    bool hasWebhookSiteUrl() const { return !webhookSiteUrl.trimmed().isEmpty(); }
    bool hasWebhookSiteProxyUrl() const { return !webhookSiteProxyUrl.trimmed().isEmpty(); }
    bool hasWebhookSiteApiKey() const { return !webhookSiteApiKey.trimmed().isEmpty(); }
    bool hasClientName() const { return !clientName.trimmed().isEmpty(); }
    // The address the captured notifications are read from: the proxy when set, else the capture URL.
    QString webhookSiteRetrievalUrl() const
    {
        return hasWebhookSiteProxyUrl() ? webhookSiteProxyUrl.trimmed() : webhookSiteUrl.trimmed();
    }

    PapiSettings copyWith(bool newMobileMoneyEnabled) const
    {
        PapiSettings copy = *this;
        copy.mobileMoneyEnabled = newMobileMoneyEnabled;
        return copy;
    }

    bool operator==(const PapiSettings &) const = default;
};
