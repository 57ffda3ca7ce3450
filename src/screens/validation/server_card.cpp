/*
 * Lets the user start and stop the local server, choose the address to test, set the start at
 * opening and see the newest intact backup. The card keeps no server state of its own: refresh()
 * redraws the controls from the shared runtime. The constructor does not call it, so the initial
 * texts stay until a caller does. Commands go through runCommand(), which emits commandStarted and
 * later commandFinished. The backup check runs on its own and ends in showNewestGoodBackup().
 */
#include "screens/validation/server_card.h"

#include "backups/database_backup_service.h"
#include "common/clock.h"
#include "common/formats.h"
#include "server/local_server_runtime_service.h"
#include "widgets/app_icons.h"
#include "widgets/chip.h"
#include "widgets/flow_layout.h"
#include "widgets/message_bar.h"
#include "widgets/switch_tile.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHostChoiceMaxWidth = 320;

// Keeps the runtime alive until its command has ended, even when the screen is left meanwhile.
QCoro::Task<> keepAliveUntilDone(std::shared_ptr<LocalServerRuntimeService> runtime, QCoro::Task<> command)
{
    // Both parameters are taken by value, so they live in the coroutine's frame until it ends.
    // With a reference, the runtime could be gone before the command is.
    co_await std::move(command);
    Q_UNUSED(runtime);
}

} // namespace

ServerCard::ServerCard(std::shared_ptr<LocalServerRuntimeService> runtime, DatabaseHelper &database, QWidget *parent)
    : SurfaceCard(parent)
    , m_runtime(std::move(runtime))
    , m_autoStartSetting(database)
{
    setAccessibleName(QStringLiteral("Validation terrain"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kCardPadding);
    column->setSpacing(Theme::kSpace3);
    column->addWidget(textLabel(QStringLiteral("Validation terrain"),
        Theme::font(Theme::kFontDisplay, QFont::ExtraBold), Theme::onSurface(), this));
    column->addWidget(textLabel(QStringLiteral("Utilisez cet espace pour lancer le serveur local, vérifier les URLs "
                                               "réseau et suivre la checklist des validations manuelles restantes."),
        Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this));
    column->addSpacing(Theme::kSpace2);
    // controls() also creates the address list, the chip and the two buttons that refresh() uses.
    column->addWidget(controls());

    m_serverError = textLabel(QString(), Theme::font(Theme::kFontBody, QFont::Medium), Theme::onAlertContainer(), this);
    // The style sheet below selects the label by this name, so the two must stay the same.
    m_serverError->setObjectName(QStringLiteral("serverError"));
    m_serverError->setStyleSheet(QStringLiteral("QLabel#serverError { background: %1; border-radius: %2px; "
                                                "padding: %3px %4px; }")
                                     .arg(Theme::alertContainer().name())
                                     .arg(Theme::kRadiusMd)
                                     .arg(Theme::kSpace3)
                                     .arg(Theme::kSpace4));
    m_serverError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_serverError->hide();
    column->addWidget(m_serverError);

    // A setting that cannot be read must not prevent the card from being built: the exception
    // becomes a flag, and the tile opens off and disabled.
    bool autoStart = false;
    bool autoStartKnown = true;
    try {
        autoStart = m_autoStartSetting.isEnabled();
    } catch (const std::exception &) {
        autoStartKnown = false;
    }
    column->addSpacing(Theme::kSpace1);
    m_autoStart = new SwitchTile(QStringLiteral("Démarrer le serveur à l'ouverture"),
        QStringLiteral("Au lancement de servora, le serveur local démarre tout seul, comme avec le bouton "
                       "\"Demarrer le serveur\" : les QR des tables fonctionnent de nouveau après une coupure de "
                       "courant."),
        autoStart, this);
    // A setting that could not be read is not offered: switching it would store a guess.
    m_autoStart->setEnabled(autoStartKnown);
    // The stored state was given to the tile's constructor, before this connection, so showing it
    // writes nothing back.
    connect(m_autoStart, &SwitchTile::toggled, this, &ServerCard::setAutoStart);
    column->addWidget(m_autoStart);

    // Each copy is checked in another process, newest first, until one passes: the card does not wait.
    m_backupLine = textLabel(QStringLiteral("Dernière sauvegarde : vérification en cours..."),
        Theme::font(Theme::kFontBody, QFont::Medium), Theme::onSurfaceVariant(), this);
    m_backupLine->setObjectName(QStringLiteral("backupLine"));
    // The line names a command to type: its two hyphens must not be drawn as one dash.
    QFont commandFont = m_backupLine->font();
    commandFont.setStyleStrategy(QFont::PreferNoShaping);
    m_backupLine->setFont(commandFont);
    m_backupLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_backupLine);
    // The card is the context of the connection: if it is destroyed before the check ends, the
    // callback is not called.
    QCoro::connect(DatabaseBackupService(database).newestGoodCopy(), this,
        [this](const std::optional<BackupEntry> &newest) { showNewestGoodBackup(newest); });
}

void ServerCard::showNewestGoodBackup(const std::optional<BackupEntry> &newest)
{
    // The age is counted from the copy to now. Without a copy the && stops before reading it and
    // recent is false, so both a missing and an old copy lead to the warning below. A copy exactly
    // kRecentBackupSecs old is no longer recent.
    const bool recent = newest && newest->name.takenAt.secsTo(Clock::now()) < kRecentBackupSecs;
    if (!newest) {
        m_backupLine->setText(QStringLiteral("Attention : aucune sauvegarde intacte. servora en prend une au "
                                             "démarrage puis chaque nuit ; voir servora --list-backups."));
    } else if (!recent) {
        m_backupLine->setText(QStringLiteral("Attention : aucune sauvegarde intacte depuis plus de deux jours. "
                                             "Dernière sauvegarde intacte : %1.")
                                  .arg(formatDayTime(newest->name.takenAt)));
    } else {
        m_backupLine->setText(
            QStringLiteral("Dernière sauvegarde intacte : %1").arg(formatDayTime(newest->name.takenAt)));
    }
    m_backupWarning = !recent;
    if (m_backupWarning) {
        // Only the warning sets colours; a recent copy leaves the label in the muted style given
        // by the constructor.
        m_backupLine->setStyleSheet(QStringLiteral("QLabel#backupLine { color: %1; background: %2; "
                                                   "border-radius: %3px; padding: %4px %5px; }")
                                        .arg(Theme::onCautionContainer().name(), Theme::cautionContainer().name())
                                        .arg(Theme::kRadiusMd)
                                        .arg(Theme::kSpace3)
                                        .arg(Theme::kSpace4));
    }
    // Emitted last, so that a listener finds the text and m_backupWarning already up to date.
    Q_EMIT backupChecked();
}

QWidget *ServerCard::controls()
{
    // One row when the card is wide enough (the address's label stands above its field, as in the
    // forms, to leave the room to the commands); narrower, it wraps, the two commands staying together.
    auto *controls = new QWidget(this);
    auto *flow = new FlowLayout(controls, Theme::kSpace3, Theme::kSpace3);
    // The address box is taller because of its label. Aligning the bottoms puts its list level
    // with the buttons instead of its label.
    flow->setLineAlignment(Qt::AlignBottom);

    m_hostBox = new QWidget(controls);
    auto *hostColumn = new QVBoxLayout(m_hostBox);
    hostColumn->setContentsMargins(0, 0, 0, 0);
    hostColumn->setSpacing(Theme::kSpace1);
    auto *hostLabel = new QLabel(QStringLiteral("Adresse a tester"), m_hostBox);
    hostLabel->setFont(Theme::font(Theme::kFontLabel, QFont::DemiBold));
    m_hostChoice = new QComboBox(m_hostBox);
    m_hostChoice->setAccessibleName(hostLabel->text());
    m_hostChoice->setMaximumWidth(kHostChoiceMaxWidth);
    // With the size policy below, the width comes from this number of characters and not from the
    // longest address, so filling the list later does not change the layout of the row.
    m_hostChoice->setMinimumContentsLength(15);
    m_hostChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    hostLabel->setBuddy(m_hostChoice);
    hostColumn->addWidget(hostLabel);
    hostColumn->addWidget(m_hostChoice);
    flow->addWidget(m_hostBox);
    // activated is emitted only when the user picks an entry. The changes refresh() makes to the
    // list therefore do not come back as a call to selectHost(), as they would with
    // currentIndexChanged.
    connect(m_hostChoice, &QComboBox::activated, this,
        [this](int index) { m_runtime->selectHost(m_hostChoice->itemText(index)); });

    // The chip, lower than the buttons, stands level with their middle.
    auto *chipHolder = new QWidget(controls);
    auto *chipColumn = new QVBoxLayout(chipHolder);
    chipColumn->setContentsMargins(0, 0, 0, 0);
    m_serverChip = new Chip(AppIcon::CloudOff, QStringLiteral("Serveur arrete"), chipHolder);
    chipColumn->addWidget(m_serverChip, 0, Qt::AlignVCenter);
    flow->addWidget(chipHolder);

    auto *commands = new QWidget(controls);
    auto *commandRow = new QHBoxLayout(commands);
    commandRow->setContentsMargins(0, 0, 0, 0);
    commandRow->setSpacing(Theme::kSpace3);
    m_startButton = new QPushButton(QStringLiteral("Demarrer le serveur"), commands);
    m_startButton->setIcon(AppIcons::icon(AppIcon::PlayArrow, Theme::onPrimary()));
    commandRow->addWidget(m_startButton);
    // QCoro tasks start at once: startServer() has already run up to its first suspension when
    // runCommand() receives the task. The same holds for the stop button.
    connect(m_startButton, &QPushButton::clicked, this, [this] { runCommand(m_runtime->startServer()); });

    m_stopButton = new QPushButton(QStringLiteral("Arreter le serveur"), commands);
    m_stopButton->setProperty("variant", QStringLiteral("outlined"));
    m_stopButton->setIcon(AppIcons::icon(AppIcon::Stop, Theme::primary()));
    commandRow->addWidget(m_stopButton);
    connect(m_stopButton, &QPushButton::clicked, this, [this] { runCommand(m_runtime->stopServer()); });
    flow->addWidget(commands);
    // Set here because the height comes from the start button, which did not exist when the holder
    // was made.
    chipHolder->setMinimumHeight(m_startButton->sizeHint().height());
    return controls;
}

void ServerCard::refresh()
{
    const LocalServerRuntimeService &runtime = *m_runtime;
    const bool busy = runtime.isBusy();

    // Without a configuration there is no address to offer: the box is hidden and its list left
    // untouched.
    m_hostBox->setVisible(runtime.config().has_value());
    if (runtime.config()) {
        const QStringList &hosts = runtime.config()->availableHosts;
        // The selected address comes first, then the configuration's own. It is appended when the
        // available ones lack it, so indexOf() below finds it: with A and B available and C
        // selected, the list becomes A, B, C and index 2 is shown.
        const QString shown = runtime.selectedHost().value_or(runtime.config()->host);
        QStringList items = hosts;
        if (!items.contains(shown))
            items.append(shown);
        // The entries are compared first and rebuilt only if they differ, so a refresh with the
        // same addresses does not empty the list.
        QStringList current;
        for (int i = 0; i < m_hostChoice->count(); ++i)
            current.append(m_hostChoice->itemText(i));
        if (current != items) {
            m_hostChoice->clear();
            m_hostChoice->addItems(items);
        }
        m_hostChoice->setCurrentIndex(int(items.indexOf(shown)));
    }
    m_hostChoice->setEnabled(!busy);

    if (runtime.isRunning()) {
        m_serverChip->setIcon(AppIcon::CloudDone);
        m_serverChip->setText(QStringLiteral("Serveur actif sur le port %1").arg(runtime.port()));
        m_serverChip->setColors(Theme::successContainer(), Theme::onSuccessContainer());
    } else {
        m_serverChip->setIcon(AppIcon::CloudOff);
        m_serverChip->setText(QStringLiteral("Serveur arrete"));
        m_serverChip->setColors(Theme::surfaceContainerHigh(), Theme::onSurfaceVariant());
    }
    // Starting depends only on no command being in progress; stopping also needs a running server.
    m_startButton->setEnabled(!busy);
    m_stopButton->setEnabled(!busy && runtime.isRunning());

    // The runtime's own message has priority. The failure of the start at opening is a fallback,
    // shown only while there is no such message and the server is not running.
    std::optional<QString> error = runtime.errorMessage();
    // A failed start with the application happened before this screen's runtime existed.
    if (!error && !runtime.isRunning() && ServerAutoStartService::lastFailure())
        error = QStringLiteral("Le démarrage du serveur à l'ouverture a échoué : ")
            + *ServerAutoStartService::lastFailure();
    m_serverError->setText(error.value_or(QString()));
    m_serverError->setVisible(error.has_value());
}

void ServerCard::runCommand(QCoro::Task<> command)
{
    // The user's command supersedes the failure of the start at opening. Left in place, refresh()
    // could show it again after a successful stop.
    ServerAutoStartService::clearLastFailure();
    // Emitted before the task is connected, so that commandStarted precedes commandFinished even
    // when the command has already ended.
    Q_EMIT commandStarted();
    // The wrapper receives its own share of the runtime. If the card is destroyed first, the
    // command still runs to its end but commandFinished is not emitted.
    QCoro::connect(keepAliveUntilDone(m_runtime, std::move(command)), this, &ServerCard::commandFinished);
}

void ServerCard::setAutoStart(bool enabled)
{
    try {
        m_autoStartSetting.setEnabled(enabled);
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        // The tile has already moved when this method is called, so a failed write moves it back.
        // Signals are blocked meanwhile, or the move could call this method again and try to store
        // the opposite value.
        const QSignalBlocker blocker(m_autoStart);
        m_autoStart->setChecked(!enabled);
    }
}
