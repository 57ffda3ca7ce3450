#pragma once

#include "screens/validation/staff_links_card.h"
#include "widgets/data_screen.h"

#include <QList>

#include <memory>

class Chip;
class ChecklistCard;
class DatabaseHelper;
class LocalHttpServerService;
class LocalServerConfigService;
class LocalServerRuntimeService;
class MobileMoneyCard;
class QComboBox;
class QLabel;
class QPushButton;
class RetentionCard;
class ServerCard;
class SilentPaymentAlertCard;
class StationPresence;
class StationsCard;
class SwitchTile;
class TestLinksCard;

// The "Validation" section: start and stop the local web server and choose the address its links use
// (ServerCard), the inventory history's retention (RetentionCard), the mobile-money settings
// (MobileMoneyCard), the staff links with their QR codes and their renewal (StaffLinksCard), a
// checklist of manual checks and the test link of every active table. The web server is
// process-wide: a server started during an earlier visit shows as running here and can be stopped.
// Leaving the section never stops it.
class ValidationScreen : public DataScreen {
    Q_OBJECT
public:
    ValidationScreen(DatabaseHelper &database, LocalHttpServerService &server, LocalServerConfigService config,
        StationPresence &stationPresence, QWidget *parent = nullptr);
    ~ValidationScreen() override;

    LocalServerRuntimeService &runtime() const { return *m_runtime; }

    // The page's cards (null before the page is shown).
    ServerCard *serverCard() const { return m_server; }
    RetentionCard *retentionCard() const { return m_retention; }
    MobileMoneyCard *mobileMoneyCard() const { return m_mobileMoney; }
    SilentPaymentAlertCard *silentAlertCard() const { return m_silentAlert; }
    StaffLinksCard *staffLinksCard() const { return m_links; }
    StationsCard *stationsCard() const { return m_stations; }
    TestLinksCard *testLinksCard() const { return m_testLinks; }

    // The cards' live parts (null before the page is shown).
    QComboBox *hostChoice() const;
    Chip *serverChip() const;
    QPushButton *startButton() const;
    QPushButton *stopButton() const;
    QLabel *serverError() const;
    SwitchTile *autoStartSwitch() const;
    QLabel *retentionText() const;
    QLabel *retentionError() const;
    QLabel *papiState() const;
    QList<QLabel *> papiStatusLines() const;
    QLabel *papiJourney() const;
    SwitchTile *mobileMoneySwitch() const;
    QPushButton *papiButton() const;
    QLabel *serviceLink() const { return link(StaffLinksCard::Service); }
    QLabel *cashierLink() const { return link(StaffLinksCard::Cashier); }
    QLabel *serviceQrCode() const { return qrCode(StaffLinksCard::Service); }
    QLabel *cashierQrCode() const { return qrCode(StaffLinksCard::Cashier); }
    // The customer link shown under each active table, in name order.
    QList<QLabel *> testLinks() const;

Q_SIGNALS:
    // A start or stop of the server has ended.
    void commandFinished();

private:
    void load() override;
    QString loadErrorTitle() const override;
    // Redraws everything that follows the runtime: host choice, chip, buttons, error box, links.
    void refreshRuntime();
    QLabel *link(StaffLinksCard::Link which) const;
    QLabel *qrCode(StaffLinksCard::Link which) const;

    DatabaseHelper &m_database;
    StationPresence &m_stationPresence;
    // Shared with the start and stop commands still running, which may outlive the screen.
    std::shared_ptr<LocalServerRuntimeService> m_runtime;

    ServerCard *m_server = nullptr;
    RetentionCard *m_retention = nullptr;
    MobileMoneyCard *m_mobileMoney = nullptr;
    SilentPaymentAlertCard *m_silentAlert = nullptr;
    StaffLinksCard *m_links = nullptr;
    StationsCard *m_stations = nullptr;
    TestLinksCard *m_testLinks = nullptr;
};
