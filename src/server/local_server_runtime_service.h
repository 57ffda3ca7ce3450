#pragma once

#include "models/local_server_config.h"
#include "server/cashier_access_token_service.h"
#include "server/local_server_config_service.h"
#include "server/qr_code_service.h"
#include "server/service_access_token_service.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <optional>

class LocalHttpServerService;

// What the settings screen drives: the loaded configuration, the address chosen for links, starting and
// stopping the process-wide web server, renewing the staff tokens and the three links. Emits changed()
// at the end of every command (and when a reload made on the way ends); its commands never throw: a
// failure's text goes to errorMessage().
class LocalServerRuntimeService : public QObject {
    Q_OBJECT
public:
    // Words that stand in for the tokens in the staff links while no configuration is loaded; no token
    // looks like them, so the staff routes never accept them.
    static constexpr const char *kServiceTokenPlaceholder = "service-token-indisponible";
    static constexpr const char *kCashierTokenPlaceholder = "cashier-token-indisponible";

    LocalServerRuntimeService(LocalHttpServerService &server, DatabaseHelper &database,
        LocalServerConfigService configService, QObject *parent = nullptr);

    void initialize();
    void refreshConfig();
    QCoro::Task<> startServer();
    QCoro::Task<> stopServer();
    std::optional<QString> regenerateServiceToken();
    std::optional<QString> regenerateCashierToken();
    void selectHost(const QString &host);

    std::optional<QUrl> buildClientUri(const QString &tableToken) const;
    std::optional<QUrl> buildServiceUri() const;
    std::optional<QUrl> buildCashierUri() const;
    // A station's screen with its token, at the chosen host (nothing before the configuration is loaded).
    std::optional<QUrl> buildStationUri(const QString &token) const;

    bool isRunning() const;
    int port() const;
    bool isBusy() const { return m_isBusy; }
    const std::optional<LocalServerConfig> &config() const { return m_config; }
    const std::optional<QString> &selectedHost() const { return m_selectedHost; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QUrl> &serverUri() const { return m_serverUri; }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> linkHost() const;
    std::optional<QString> regenerate(AccessTokenService &tokens);
    void fail(const std::exception &error);

    LocalHttpServerService &m_server;
    LocalServerConfigService m_configService;
    QrCodeService m_qrCodes;
    ServiceAccessTokenService m_serviceTokens;
    CashierAccessTokenService m_cashierTokens;

    std::optional<LocalServerConfig> m_config;
    std::optional<QString> m_selectedHost;
    std::optional<QUrl> m_serverUri;
    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
};
