#include "screens/validation/validation_screen.h"

#include "common/errors.h"
#include "database/database_helper.h"
#include "documents/qr_code_image.h"
#include "server/local_http_server_service.h"
#include "server/local_server_config_service.h"
#include "server/local_server_runtime_service.h"
#include "services/table_admin_service.h"
#include "widgets/app_icons.h"
#include "widgets/chip.h"
#include "widgets/confirm_dialog.h"
#include "widgets/flow_layout.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/surface_card.h"
#include "widgets/switch_tile.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kHostChoiceMaxWidth = 320;
constexpr int kQrCodeSize = 180;
constexpr QRgb kErrorBoxBackground = 0xFFFCE4E4;
constexpr QRgb kErrorBoxText = 0xFF991B1B;
constexpr QRgb kRunningBackground = 0xFFDDF4E4;
constexpr QRgb kRunningText = 0xFF14532D;

struct LinkTexts {
    const char *title;
    const char *help;
    const char *renew;
    const char *confirmTitle;
    const char *confirmText;
    const char *renewed;
};

const LinkTexts kLinkTexts[2] = {
    {"Interface service",
        "Le lien service inclut un token privé. Régénérez-le si un ancien accès ne doit plus pouvoir marquer les "
        "commandes comme servies.",
        "Régénérer le token service", "Regenerer le token service",
        "Tous les anciens liens et QR service deviendront invalides. Continuez seulement si vous souhaitez couper "
        "les accès déjà partagés.",
        "Nouveau token service actif. Pensez a repartager la nouvelle URL."},
    {"Interface caisse",
        "Le lien caisse permet au caissier de confirmer ou refuser les paiements avant envoi au service.",
        "Régénérer le token caisse", "Regenerer le token caisse",
        "Tous les anciens liens et QR caisse deviendront invalides. Continuez seulement si vous souhaitez couper "
        "les accès déjà partagés.",
        "Nouveau token caisse actif. Pensez a repartager la nouvelle URL."},
};

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

QLabel *selectableLink(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

// Keeps the runtime alive until its command has ended, even when the screen is left meanwhile.
QCoro::Task<> keepAliveUntilDone(std::shared_ptr<LocalServerRuntimeService> runtime, QCoro::Task<> command)
{
    co_await std::move(command);
    Q_UNUSED(runtime);
}

} // namespace

ValidationScreen::ValidationScreen(QWidget *parent)
    : ValidationScreen(DatabaseHelper::instance(), LocalHttpServerService::shared(), parent)
{
}

ValidationScreen::ValidationScreen(DatabaseHelper &database, LocalHttpServerService &server, QWidget *parent)
    : ValidationScreen(database, server, LocalServerConfigService(database), parent)
{
}

ValidationScreen::ValidationScreen(
    DatabaseHelper &database, LocalHttpServerService &server, LocalServerConfigService config, QWidget *parent)
    : QWidget(parent)
    , m_database(database)
    , m_history(database)
    , m_papiSettings(database)
    , m_autoStartSetting(database)
    , m_runtime(std::make_shared<LocalServerRuntimeService>(server, database, std::move(config)))
    , m_frame(new ScreenFrame(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->showLoading();
    connect(m_runtime.get(), &LocalServerRuntimeService::changed, this, &ValidationScreen::refreshRuntime);
    // Load on the next turn of the event loop so that the indicator can be painted first.
    QTimer::singleShot(0, this, &ValidationScreen::load);
}

ValidationScreen::~ValidationScreen()
{
    // The runtime may outlive the screen (a command still running): it must not call back here.
    m_runtime->disconnect(this);
}

bool ValidationScreen::isLoading() const
{
    return m_frame->isLoading();
}

QList<QLabel *> ValidationScreen::testLinks() const
{
    QList<QLabel *> labels;
    for (const TestLink &link : m_testLinks)
        labels.append(link.uri);
    return labels;
}

QLabel *ValidationScreen::textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel *ValidationScreen::mutedLabel(const QString &text, QWidget *parent)
{
    return textLabel(text, Theme::font(14), Theme::onSurfaceVariant(), parent);
}

QVBoxLayout *ValidationScreen::addCard(QVBoxLayout *page, const QString &title, QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setAccessibleName(title);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 24, 28, 26);
    column->setSpacing(10);
    column->addWidget(textLabel(title, Theme::font(20, QFont::Bold), Theme::onSurface(), card));
    column->addSpacing(2);
    page->addWidget(card);
    return column;
}

void ValidationScreen::load()
{
    m_runtime->initialize();
    QList<AppTable> tables;
    try {
        tables = TableAdminService(m_database).listActiveTables();
    } catch (const std::exception &error) {
        m_frame->showError(QStringLiteral("Impossible de charger la validation"), describeError(error));
        Q_EMIT loaded();
        return;
    }
    loadPapiSettings();
    loadRetention();
    buildPage(tables);
    Q_EMIT loaded();
}

void ValidationScreen::buildPage(const QList<AppTable> &tables)
{
    QWidget *page = m_frame->newPage();
    serverCard(page);
    retentionCard(page);
    papiCard(page);
    linksCard(page);
    checklistCard(page);
    testLinksCard(page, tables);
    m_frame->pageLayout()->addStretch(1);
    refreshRuntime();
    refreshRetention();
    refreshPapi();
    m_frame->showPage();
}

QWidget *ValidationScreen::serverCard(QWidget *page)
{
    auto *card = new SurfaceCard(page);
    card->setAccessibleName(QStringLiteral("Validation terrain"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 26, 28, 26);
    column->setSpacing(12);
    column->addWidget(
        textLabel(QStringLiteral("Validation terrain"), Theme::font(28, QFont::ExtraBold), Theme::onSurface(), card));
    column->addWidget(mutedLabel(QStringLiteral("Utilisez cet espace pour lancer le serveur local, vérifier les URLs "
                                                "réseau et suivre la checklist des validations manuelles restantes."),
        card));
    column->addSpacing(6);

    auto *controls = new QWidget(card);
    auto *flow = new FlowLayout(controls, 12, 12);

    m_hostBox = new QWidget(controls);
    auto *hostRow = new QHBoxLayout(m_hostBox);
    hostRow->setContentsMargins(0, 0, 0, 0);
    hostRow->setSpacing(10);
    auto *hostLabel = new QLabel(QStringLiteral("Adresse a tester"), m_hostBox);
    hostLabel->setFont(Theme::font(13, QFont::DemiBold));
    m_hostChoice = new QComboBox(m_hostBox);
    m_hostChoice->setAccessibleName(hostLabel->text());
    m_hostChoice->setMaximumWidth(kHostChoiceMaxWidth);
    m_hostChoice->setMinimumContentsLength(15);
    m_hostChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    hostLabel->setBuddy(m_hostChoice);
    hostRow->addWidget(hostLabel);
    hostRow->addWidget(m_hostChoice);
    flow->addWidget(m_hostBox);
    connect(m_hostChoice, &QComboBox::activated, this,
        [this](int index) { m_runtime->selectHost(m_hostChoice->itemText(index)); });

    m_serverChip = new Chip(AppIcon::CloudOff, QStringLiteral("Serveur arrete"), controls);
    flow->addWidget(m_serverChip);

    m_startButton = new QPushButton(QStringLiteral("Demarrer le serveur"), controls);
    m_startButton->setIcon(AppIcons::icon(AppIcon::PlayArrow, Theme::onPrimary()));
    flow->addWidget(m_startButton);
    connect(m_startButton, &QPushButton::clicked, this, [this] { runCommand(m_runtime->startServer()); });

    m_stopButton = new QPushButton(QStringLiteral("Arreter le serveur"), controls);
    m_stopButton->setProperty("variant", QStringLiteral("outlined"));
    m_stopButton->setIcon(AppIcons::icon(AppIcon::Stop, Theme::primary()));
    flow->addWidget(m_stopButton);
    connect(m_stopButton, &QPushButton::clicked, this, [this] { runCommand(m_runtime->stopServer()); });
    column->addWidget(controls);

    m_serverError = textLabel(QString(), Theme::font(14, QFont::Medium), QColor::fromRgba(kErrorBoxText), card);
    m_serverError->setObjectName(QStringLiteral("serverError"));
    m_serverError->setStyleSheet(QStringLiteral("QLabel#serverError { background: #%1; border-radius: 12px; "
                                                "padding: 12px 14px; }")
                                     .arg(kErrorBoxBackground & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    m_serverError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_serverError->hide();
    column->addWidget(m_serverError);

    bool autoStart = false;
    bool autoStartKnown = true;
    try {
        autoStart = m_autoStartSetting.isEnabled();
    } catch (const std::exception &) {
        autoStartKnown = false;
    }
    column->addSpacing(4);
    m_autoStart = new SwitchTile(QStringLiteral("Démarrer le serveur à l'ouverture"),
        QStringLiteral("Au lancement de servora, le serveur local démarre tout seul, comme avec le bouton "
                       "\"Demarrer le serveur\" : les QR des tables fonctionnent de nouveau après une coupure de "
                       "courant."),
        autoStart, card);
    // A setting that could not be read is not offered: switching it would store a guess.
    m_autoStart->setEnabled(autoStartKnown);
    connect(m_autoStart, &SwitchTile::toggled, this, &ValidationScreen::setAutoStart);
    column->addWidget(m_autoStart);

    m_frame->pageLayout()->addWidget(card);
    return card;
}

QWidget *ValidationScreen::linksCard(QWidget *page)
{
    QVBoxLayout *column = addCard(m_frame->pageLayout(), QStringLiteral("Liens sécurisés"), page);
    QWidget *card = column->parentWidget();
    for (int i = 0; i < 2; ++i) {
        const LinkTexts &texts = kLinkTexts[i];
        LinkSection &section = m_links[i];
        section.box = new QWidget(card);
        auto *box = new QVBoxLayout(section.box);
        box->setContentsMargins(0, i == 0 ? 0 : 18, 0, 0);
        box->setSpacing(8);
        box->addWidget(textLabel(utf8(texts.title), Theme::font(16, QFont::Bold), Theme::onSurface(), section.box));
        section.uri = selectableLink(section.box);
        section.uri->setFont(Theme::font(14, QFont::DemiBold));
        box->addWidget(section.uri);
        box->addWidget(mutedLabel(utf8(texts.help), section.box));
        section.renew = new QPushButton(utf8(texts.renew), section.box);
        section.renew->setProperty("variant", QStringLiteral("outlined"));
        section.renew->setIcon(AppIcons::icon(AppIcon::Refresh, Theme::primary()));
        box->addWidget(section.renew, 0, Qt::AlignLeft);
        const bool cashier = i == 1;
        connect(section.renew, &QPushButton::clicked, this, [this, cashier] { renewToken(cashier); });
        section.qrCode = new QLabel(section.box);
        section.qrCode->setFixedSize(kQrCodeSize, kQrCodeSize);
        section.qrCode->setAccessibleName(QStringLiteral("QR code ") + utf8(texts.title));
        box->addWidget(section.qrCode, 0, Qt::AlignHCenter);
        auto *caption = mutedLabel(
            QStringLiteral("Scanner ce QR pour ouvrir directement cet espace avec le token actif."), section.box);
        caption->setAlignment(Qt::AlignHCenter);
        box->addWidget(caption);
        column->addWidget(section.box);
    }
    return card;
}

QWidget *ValidationScreen::checklistCard(QWidget *page)
{
    QVBoxLayout *column = addCard(m_frame->pageLayout(), QStringLiteral("Checklist manuelle"), page);
    QWidget *card = column->parentWidget();
    const QStringList lines = {
        QStringLiteral("PDF QR : vérifier que chaque table apparaît une fois, que le QR est centré et que l’URL "
                       "encodée utilise bien l’hôte sélectionné."),
        QStringLiteral("Mobile front office : vérifier les deux parcours, redirection Papi quand l’intégration est "
                       "active et écran de confirmation manuelle avec référence optionnelle quand elle est "
                       "désactivée."),
        QStringLiteral("Mobile caisse : vérifier la lisibilité des cartes et actions \"Confirmer\" / \"Refuser\"."),
        QStringLiteral("Mobile service : vérifier que seules les commandes confirmées par la caisse apparaissent "
                       "avant action \"Marquer comme servie\"."),
    };
    for (const QString &line : lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *icon = new QLabel(card);
        icon->setPixmap(AppIcons::pixmap(AppIcon::Checklist, 20, Theme::primary(), devicePixelRatioF()));
        icon->setFixedSize(20, 22);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(textLabel(line, Theme::font(14), Theme::onSurface(), card), 1);
        column->addLayout(row);
    }
    return card;
}

QWidget *ValidationScreen::testLinksCard(QWidget *page, const QList<AppTable> &tables)
{
    QVBoxLayout *column = addCard(m_frame->pageLayout(), QStringLiteral("Liens de test"), page);
    QWidget *card = column->parentWidget();
    if (tables.isEmpty())
        column->addWidget(mutedLabel(QStringLiteral("Aucune table active à tester pour le moment."), card));
    for (const AppTable &table : tables) {
        auto *entry = new QWidget(card);
        entry->setAccessibleName(table.name);
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 4, 0, 4);
        lines->setSpacing(2);
        lines->addWidget(textLabel(table.name, Theme::font(15, QFont::Bold), Theme::onSurface(), entry));
        QLabel *uri = selectableLink(entry);
        uri->setFont(Theme::font(14));
        QPalette palette = uri->palette();
        palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
        uri->setPalette(palette);
        lines->addWidget(uri);
        column->addWidget(entry);
        m_testLinks.append({table.qrToken, uri});
    }
    return card;
}

void ValidationScreen::refreshRuntime()
{
    if (!m_serverChip)
        return; // the page is not built yet
    const LocalServerRuntimeService &runtime = *m_runtime;
    const bool busy = runtime.isBusy();

    m_hostBox->setVisible(runtime.config().has_value());
    if (runtime.config()) {
        const QStringList &hosts = runtime.config()->availableHosts;
        const QString shown = runtime.selectedHost().value_or(runtime.config()->host);
        QStringList items = hosts;
        if (!items.contains(shown))
            items.append(shown);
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
        m_serverChip->setColors(QColor::fromRgba(kRunningBackground), QColor::fromRgba(kRunningText));
    } else {
        m_serverChip->setIcon(AppIcon::CloudOff);
        m_serverChip->setText(QStringLiteral("Serveur arrete"));
        m_serverChip->setColors(Theme::surfaceContainerHigh(), Theme::onSurfaceVariant());
    }
    m_startButton->setEnabled(!busy);
    m_stopButton->setEnabled(!busy && runtime.isRunning());

    std::optional<QString> error = runtime.errorMessage();
    // A failed start with the application happened before this screen's runtime existed.
    if (!error && !runtime.isRunning() && ServerAutoStartService::lastFailure())
        error = QStringLiteral("Le démarrage du serveur à l'ouverture a échoué : ")
            + *ServerAutoStartService::lastFailure();
    m_serverError->setText(error.value_or(QString()));
    m_serverError->setVisible(error.has_value());

    refreshLink(m_links[0], runtime.buildServiceUri());
    refreshLink(m_links[1], runtime.buildCashierUri());
    for (TestLink &link : m_testLinks) {
        const std::optional<QUrl> uri = runtime.buildClientUri(link.qrToken);
        link.uri->setText(uri ? uri->toString(QUrl::FullyEncoded) : QStringLiteral("Serveur non configure"));
    }
}

void ValidationScreen::refreshLink(LinkSection &section, const std::optional<QUrl> &uri)
{
    section.box->setVisible(uri.has_value());
    section.renew->setEnabled(!m_runtime->isBusy());
    if (!uri)
        return;
    const QString text = uri->toString(QUrl::FullyEncoded);
    section.uri->setText(text);
    if (text == section.encoded)
        return;
    section.encoded = text;
    section.qrCode->setPixmap(
        QPixmap::fromImage(QrCodeImage::render(text, kQrCodeSize, QrCodeImage::kDefaultMargin, devicePixelRatioF())));
    section.qrCode->setAccessibleDescription(text);
}

void ValidationScreen::runCommand(QCoro::Task<> command)
{
    ServerAutoStartService::clearLastFailure();
    // The command has set the runtime busy without notifying: disable the buttons now.
    refreshRuntime();
    QCoro::connect(keepAliveUntilDone(m_runtime, std::move(command)), this, &ValidationScreen::commandFinished);
}

void ValidationScreen::renewToken(bool cashier)
{
    const LinkTexts &texts = kLinkTexts[cashier ? 1 : 0];
    ConfirmDialog::ask(this, utf8(texts.confirmTitle), utf8(texts.confirmText), QStringLiteral("Regenerer"),
        [this, cashier, renewed = utf8(texts.renewed)] {
            const std::optional<QString> token
                = cashier ? m_runtime->regenerateCashierToken() : m_runtime->regenerateServiceToken();
            if (token)
                MessageBar::showSuccess(this, renewed);
            else
                MessageBar::showError(this, QStringLiteral("Regeneration impossible."));
        });
}
