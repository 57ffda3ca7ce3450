/*
 * Runs the "Validation" page: it builds the cards and keeps those that depend on the local server
 * in step with the shared runtime. load() prepares the runtime, reads the active tables, makes a
 * fresh page with its cards and shows it. From then on the runtime's changed signal and the server
 * card's commandStarted both lead to refreshRuntime(), which redraws the server, staff links,
 * stations and test links. The accessors at the end forward to the cards and give null or an empty
 * list until load() has made them.
 */
#include "screens/validation/validation_screen.h"

#include "database/database_helper.h"
#include "screens/validation/checklist_card.h"
#include "screens/validation/mobile_money_card.h"
#include "screens/validation/retention_card.h"
#include "screens/validation/server_card.h"
#include "screens/validation/silent_payment_alert_card.h"
#include "screens/validation/stations_card.h"
#include "screens/validation/test_links_card.h"
#include "server/local_http_server_service.h"
#include "server/local_server_config_service.h"
#include "server/local_server_runtime_service.h"
#include "services/table_admin_service.h"
#include "widgets/screen_frame.h"

#include <QVBoxLayout>

ValidationScreen::ValidationScreen(DatabaseHelper &database, LocalHttpServerService &server,
    LocalServerConfigService config, StationPresence &stationPresence, QWidget *parent)
    : DataScreen(parent)
    , m_database(database)
    , m_stationPresence(stationPresence)
    , m_runtime(std::make_shared<LocalServerRuntimeService>(server, database, std::move(config)))
{
    // Connected before the page exists, so a change may arrive while there are no cards yet;
    // refreshRuntime() returns early in that case.
    connect(m_runtime.get(), &LocalServerRuntimeService::changed, this, &ValidationScreen::refreshRuntime);
}

ValidationScreen::~ValidationScreen()
{
    // The runtime may outlive the screen (a command still running): it must not call back here.
    m_runtime->disconnect(this);
}

QString ValidationScreen::loadErrorTitle() const
{
    return QStringLiteral("Impossible de charger la validation");
}

void ValidationScreen::load()
{
    // Both of these steps come before newPage(): if one throws, load() ends without having begun a
    // page.
    m_runtime->initialize();
    const QList<AppTable> tables = TableAdminService(m_database).listActiveTables();

    QWidget *page = frame()->newPage();
    QVBoxLayout *column = frame()->pageLayout();
    m_server = new ServerCard(m_runtime, m_database, page);
    connect(m_server, &ServerCard::commandStarted, this, &ValidationScreen::refreshRuntime);
    connect(m_server, &ServerCard::commandFinished, this, &ValidationScreen::commandFinished);
    m_retention = new RetentionCard(m_database, page);
    m_mobileMoney = new MobileMoneyCard(m_database, page);
    m_silentAlert = new SilentPaymentAlertCard(m_database, page);
    m_links = new StaffLinksCard(*m_runtime, page);
    m_stations = new StationsCard(m_database, *m_runtime, m_stationPresence, page);
    m_testLinks = new TestLinksCard(tables, page);
    // The order of this list is the order on screen and differs from the order of construction
    // above. The explicit QWidget * element type is needed because the cards are of different
    // classes.
    for (QWidget *card : std::initializer_list<QWidget *> {m_server, m_stations, m_retention, m_mobileMoney,
             m_silentAlert, m_links, new ChecklistCard(page), m_testLinks})
        column->addWidget(card);
    column->addStretch(1);
    // The test links card was given only the tables, so it learns the runtime's address here,
    // before the page is shown.
    refreshRuntime();
    frame()->showPage();
}

void ValidationScreen::refreshRuntime()
{
    // m_server stands for the whole page: load() assigns it first and the other cards after it, so
    // this method must not run between those assignments.
    if (!m_server)
        return; // the page is not built yet
    m_server->refresh();
    m_links->refresh();
    m_stations->refresh();
    // The retention, mobile-money, silent-alert and checklist cards are not redrawn, since none of
    // them is given the runtime.
    m_testLinks->refresh(*m_runtime);
}

QComboBox *ValidationScreen::hostChoice() const
{
    // The card is asked at the time of the call. Fetch the pointer again after another load(),
    // which replaces the cards.
    return m_server ? m_server->hostChoice() : nullptr;
}

Chip *ValidationScreen::serverChip() const
{
    return m_server ? m_server->serverChip() : nullptr;
}

QPushButton *ValidationScreen::startButton() const
{
    return m_server ? m_server->startButton() : nullptr;
}

QPushButton *ValidationScreen::stopButton() const
{
    return m_server ? m_server->stopButton() : nullptr;
}

QLabel *ValidationScreen::serverError() const
{
    return m_server ? m_server->serverError() : nullptr;
}

SwitchTile *ValidationScreen::autoStartSwitch() const
{
    return m_server ? m_server->autoStartSwitch() : nullptr;
}

QLabel *ValidationScreen::retentionText() const
{
    return m_retention ? m_retention->retentionText() : nullptr;
}

QLabel *ValidationScreen::retentionError() const
{
    return m_retention ? m_retention->retentionError() : nullptr;
}

QLabel *ValidationScreen::papiState() const
{
    return m_mobileMoney ? m_mobileMoney->papiState() : nullptr;
}

QList<QLabel *> ValidationScreen::papiStatusLines() const
{
    return m_mobileMoney ? m_mobileMoney->papiStatusLines() : QList<QLabel *>();
}

QLabel *ValidationScreen::papiJourney() const
{
    return m_mobileMoney ? m_mobileMoney->papiJourney() : nullptr;
}

SwitchTile *ValidationScreen::mobileMoneySwitch() const
{
    return m_mobileMoney ? m_mobileMoney->mobileMoneySwitch() : nullptr;
}

QPushButton *ValidationScreen::papiButton() const
{
    return m_mobileMoney ? m_mobileMoney->papiButton() : nullptr;
}

QLabel *ValidationScreen::link(StaffLinksCard::Link which) const
{
    return m_links ? m_links->link(which) : nullptr;
}

QLabel *ValidationScreen::qrCode(StaffLinksCard::Link which) const
{
    return m_links ? m_links->qrCode(which) : nullptr;
}

QList<QLabel *> ValidationScreen::testLinks() const
{
    return m_testLinks ? m_testLinks->links() : QList<QLabel *>();
}
