#pragma once

#include "models/app_table.h"
#include "models/papi_settings.h"
#include "server/server_auto_start_service.h"
#include "services/inventory_history_service.h"
#include "services/papi_settings_service.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class Chip;
class DatabaseHelper;
class LocalHttpServerService;
class LocalServerConfigService;
class LocalServerRuntimeService;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ScreenFrame;
class SurfaceCard;
class SwitchTile;

// The "Validation" section: start and stop the local web server and choose the address its links use,
// the inventory history's retention, the mobile-money (Papi) settings, the staff links with their QR
// codes and their renewal, a checklist of manual checks and the test link of every active table.
// The web server is process-wide: a server started during an earlier visit shows as running here and
// can be stopped. Leaving the section never stops it.
class ValidationScreen : public QWidget {
    Q_OBJECT
public:
    explicit ValidationScreen(QWidget *parent = nullptr);
    ValidationScreen(DatabaseHelper &database, LocalHttpServerService &server, QWidget *parent = nullptr);
    ValidationScreen(DatabaseHelper &database, LocalHttpServerService &server, LocalServerConfigService config,
        QWidget *parent = nullptr);
    ~ValidationScreen() override;

    bool isLoading() const;
    ScreenFrame *frame() const { return m_frame; }
    LocalServerRuntimeService &runtime() const { return *m_runtime; }

    // The page's live parts (null before the page is shown).
    QComboBox *hostChoice() const { return m_hostChoice; }
    Chip *serverChip() const { return m_serverChip; }
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    QLabel *serverError() const { return m_serverError; }
    SwitchTile *autoStartSwitch() const { return m_autoStart; }
    QLabel *retentionText() const { return m_retentionText; }
    QLabel *retentionError() const { return m_retentionError; }
    QLabel *papiState() const { return m_papiState; }
    QList<QLabel *> papiStatusLines() const { return m_papiStatusLines; }
    QLabel *papiJourney() const { return m_papiJourney; }
    SwitchTile *mobileMoneySwitch() const { return m_mobileMoney; }
    QPushButton *papiButton() const { return m_papiButton; }
    QLabel *serviceLink() const { return m_links[0].uri; }
    QLabel *cashierLink() const { return m_links[1].uri; }
    QLabel *serviceQrCode() const { return m_links[0].qrCode; }
    QLabel *cashierQrCode() const { return m_links[1].qrCode; }
    // The customer link shown under each active table, in name order.
    QList<QLabel *> testLinks() const;

Q_SIGNALS:
    // The first load has ended, with the page or with the error panel.
    void loaded();
    // A start or stop of the server has ended.
    void commandFinished();

private:
    struct LinkSection {
        QWidget *box = nullptr;
        QLabel *uri = nullptr;
        QLabel *qrCode = nullptr;
        QPushButton *renew = nullptr;
        QString encoded; // the text the QR code currently encodes
    };
    struct TestLink {
        QString qrToken;
        QLabel *uri = nullptr;
    };

    // A wrapping plain-text label in the font and colour given.
    static QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
    static QLabel *mutedLabel(const QString &text, QWidget *parent);
    // A white card named (for assistive technology) and headed by its title; fill the returned layout.
    static QVBoxLayout *addCard(QVBoxLayout *page, const QString &title, QWidget *parent);

    void load();
    void buildPage(const QList<AppTable> &tables);
    QWidget *serverCard(QWidget *page);
    QWidget *retentionCard(QWidget *page);
    QWidget *papiCard(QWidget *page);
    QWidget *linksCard(QWidget *page);
    QWidget *checklistCard(QWidget *page);
    QWidget *testLinksCard(QWidget *page, const QList<AppTable> &tables);

    // Redraws everything that follows the runtime: host choice, chip, buttons, error box, links.
    void refreshRuntime();
    void refreshLink(LinkSection &section, const std::optional<QUrl> &uri);
    void runCommand(QCoro::Task<> command);
    void renewToken(bool cashier);

    void loadRetention();
    void refreshRetention();
    void openRetentionDialog();
    void saveRetention(int months);

    void loadPapiSettings();
    void refreshPapi();
    void setMobileMoneyEnabled(bool enabled);
    void openPapiDialog();
    void savePapiSettings(const PapiSettings &settings);

    void setAutoStart(bool enabled);

    DatabaseHelper &m_database;
    InventoryHistoryService m_history;
    PapiSettingsService m_papiSettings;
    ServerAutoStartService m_autoStartSetting;
    // Shared with the start and stop commands still running, which may outlive the screen.
    std::shared_ptr<LocalServerRuntimeService> m_runtime;

    int m_retentionMonths = InventoryHistoryService::kDefaultRetentionMonths;
    std::optional<QString> m_retentionLoadError;
    PapiSettings m_papi;
    bool m_papiLoaded = false;

    ScreenFrame *m_frame;
    QComboBox *m_hostChoice = nullptr;
    QWidget *m_hostBox = nullptr;
    Chip *m_serverChip = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QLabel *m_serverError = nullptr;
    SwitchTile *m_autoStart = nullptr;
    QLabel *m_retentionText = nullptr;
    QLabel *m_retentionError = nullptr;
    QLabel *m_papiState = nullptr;
    QList<QLabel *> m_papiStatusLines;
    QLabel *m_papiJourney = nullptr;
    SwitchTile *m_mobileMoney = nullptr;
    QPushButton *m_papiButton = nullptr;
    LinkSection m_links[2];
    QList<TestLink> m_testLinks;
};
