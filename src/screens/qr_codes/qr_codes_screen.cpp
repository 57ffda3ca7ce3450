#include "screens/qr_codes/qr_codes_screen.h"

#include "common/errors.h"
#include "database/database_helper.h"
#include "documents/qr_code_image.h"
#include "services/table_admin_service.h"
#include "widgets/app_icons.h"
#include "widgets/card_grid_layout.h"
#include "widgets/chip.h"
#include "widgets/flow_layout.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/surface_card.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kHostChoiceMaxWidth = 320;

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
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

QLabel *mutedLabel(const QString &text, QWidget *parent, int size = 14)
{
    return textLabel(text, Theme::font(size), Theme::onSurfaceVariant(), parent);
}

// The outcome of a PDF action, never an exception: a task that throws is not one to hand to a widget.
struct PdfOutcome {
    bool done = false; // false when the save dialog was cancelled
    QString error;
};

QCoro::Task<PdfOutcome> guarded(QCoro::Task<bool> action)
{
    PdfOutcome outcome;
    try {
        outcome.done = co_await std::move(action);
    } catch (const std::exception &error) {
        outcome.error = describeError(error);
    }
    co_return outcome;
}

QCoro::Task<bool> previewDone(QCoro::Task<> preview)
{
    co_await std::move(preview);
    co_return true;
}

} // namespace

QrCodesScreen::QrCodesScreen(QWidget *parent)
    : QrCodesScreen(DatabaseHelper::instance(), LocalServerConfigService(DatabaseHelper::instance()), parent)
{
}

QrCodesScreen::QrCodesScreen(DatabaseHelper &database, LocalServerConfigService config, QWidget *parent)
    : QWidget(parent)
    , m_database(database)
    , m_configService(std::move(config))
    , m_frame(new ScreenFrame(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    m_frame->showLoading();
    // Load on the next turn of the event loop so that the indicator can be painted first.
    QTimer::singleShot(0, this, &QrCodesScreen::load);
}

QrCodesScreen::~QrCodesScreen()
{
    // A preview or save dialog still open goes first, while the screen is whole: its action ends
    // without a message.
    m_leaving = true;
    const QList<QDialog *> dialogs = findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(dialogs);
}

bool QrCodesScreen::isLoading() const
{
    return m_frame->isLoading();
}

QString QrCodesScreen::hostInUse() const
{
    if (m_selectedHost)
        return *m_selectedHost;
    return m_config ? m_config->host : QString();
}

void QrCodesScreen::load()
{
    try {
        m_tables = TableAdminService(m_database).listActiveTables();
        m_config = m_configService.load();
    } catch (const std::exception &error) {
        m_frame->showError(QStringLiteral("Impossible de charger les QR codes"), describeError(error));
        Q_EMIT loaded();
        return;
    }
    if (m_tables.isEmpty()) {
        m_frame->showError(QStringLiteral("Aucun QR code"), QStringLiteral("Les QR codes des tables apparaîtront ici."),
            AppIcon::QrCode);
        Q_EMIT loaded();
        return;
    }
    buildPage();
    Q_EMIT loaded();
}

void QrCodesScreen::buildPage()
{
    QWidget *page = m_frame->newPage();
    m_frame->pageLayout()->addWidget(publicationCard(page));

    auto *grid = new QWidget(page);
    grid->setAccessibleName(QStringLiteral("QR codes des tables"));
    auto *cards = new CardGridLayout(grid, kCardMaxWidth, kCardAspectRatio, kCardSpacing);
    for (const AppTable &table : std::as_const(m_tables))
        cards->addWidget(tableCard(table, grid));
    m_frame->pageLayout()->addWidget(grid);
    m_frame->pageLayout()->addStretch(1);
    refreshLinks();
    m_frame->showPage();
}

QWidget *QrCodesScreen::publicationCard(QWidget *page)
{
    auto *card = new SurfaceCard(page);
    card->setAccessibleName(QStringLiteral("Publication locale"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 24, 28, 26);
    column->setSpacing(12);
    column->addWidget(
        textLabel(QStringLiteral("Publication locale"), Theme::font(20, QFont::Bold), Theme::onSurface(), card));
    column->addWidget(mutedLabel(QStringLiteral("Choisissez l'adresse que les clients du réseau local devront "
                                                "scanner. Le port actuel reste %1.")
                                     .arg(m_config->port),
        card));
    column->addSpacing(4);

    auto *controls = new QWidget(card);
    auto *flow = new FlowLayout(controls, 12, 12);
    auto *hostBox = new QWidget(controls);
    auto *hostRow = new QHBoxLayout(hostBox);
    hostRow->setContentsMargins(0, 0, 0, 0);
    hostRow->setSpacing(10);
    auto *hostLabel = new QLabel(QStringLiteral("Adresse locale"), hostBox);
    hostLabel->setFont(Theme::font(13, QFont::DemiBold));
    m_hostChoice = new QComboBox(hostBox);
    m_hostChoice->setAccessibleName(hostLabel->text());
    m_hostChoice->setMaximumWidth(kHostChoiceMaxWidth);
    m_hostChoice->setMinimumContentsLength(15);
    m_hostChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_hostChoice->addItems(m_config->availableHosts);
    m_hostChoice->setCurrentIndex(int(m_config->availableHosts.indexOf(m_config->host)));
    hostLabel->setBuddy(m_hostChoice);
    hostRow->addWidget(hostLabel);
    hostRow->addWidget(m_hostChoice);
    flow->addWidget(hostBox);
    connect(m_hostChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_selectedHost = m_hostChoice->itemText(index);
        refreshLinks();
    });

    flow->addWidget(new Chip(AppIcon::Lan, QStringLiteral("Port %1").arg(m_config->port), controls));

    m_previewButton = new QPushButton(QStringLiteral("Aperçu PDF"), controls);
    m_previewButton->setIcon(AppIcons::icon(AppIcon::PictureAsPdf, Theme::onPrimary()));
    flow->addWidget(m_previewButton);
    connect(m_previewButton, &QPushButton::clicked, this, [this] { runPdfAction(PdfAction::Preview); });

    m_exportButton = new QPushButton(QStringLiteral("Exporter PDF"), controls);
    m_exportButton->setProperty("variant", QStringLiteral("outlined"));
    m_exportButton->setIcon(AppIcons::icon(AppIcon::Download, Theme::primary()));
    flow->addWidget(m_exportButton);
    connect(m_exportButton, &QPushButton::clicked, this, [this] { runPdfAction(PdfAction::Export); });
    column->addWidget(controls);

    m_serviceLink = mutedLabel(QString(), card);
    m_serviceLink->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_serviceLink->setCursor(Qt::IBeamCursor);
    column->addWidget(m_serviceLink);

    m_serviceQrCode = new QLabel(card);
    m_serviceQrCode->setFixedSize(kQrCodeSize, kQrCodeSize);
    m_serviceQrCode->setAccessibleName(QStringLiteral("QR code service"));
    column->addWidget(m_serviceQrCode, 0, Qt::AlignHCenter);
    auto *caption = mutedLabel(
        QStringLiteral("Scanner ce QR pour ouvrir directement l’espace service avec le token actif."), card);
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
    return card;
}

QWidget *QrCodesScreen::tableCard(const AppTable &table, QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setAccessibleName(table.name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    column->addStretch(1);

    auto *name = textLabel(table.name, Theme::font(18, QFont::Bold), Theme::onSurface(), card);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);

    auto *qrCode = new QLabel(card);
    qrCode->setFixedSize(kQrCodeSize, kQrCodeSize);
    qrCode->setAccessibleName(QStringLiteral("QR code ") + table.name);
    column->addWidget(qrCode, 0, Qt::AlignHCenter);

    auto *link = mutedLabel(QString(), card, 13);
    link->setAlignment(Qt::AlignHCenter);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(link);

    auto *caption = mutedLabel(QString(), card, 13);
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
    column->addStretch(1);

    m_cards.append({table, card, qrCode, link, caption});
    return card;
}

void QrCodesScreen::showQrCode(QLabel *label, const QString &text)
{
    label->setAccessibleDescription(text);
    try {
        label->setPixmap(
            QPixmap::fromImage(QrCodeImage::render(text, kQrCodeSize, kQrCodeMargin, label->devicePixelRatioF())));
    } catch (const std::length_error &) {
        // Only an extravagantly long table token does this; the rest of the page stays usable.
        label->clear();
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setText(QStringLiteral("Lien trop long pour un QR code"));
    }
}

void QrCodesScreen::refreshLinks()
{
    const QString host = hostInUse();
    const QString service
        = m_qrCodes.buildServiceUri(host, LocalServerConfigService::kPort, m_config->serviceAccessToken)
              .toString(QUrl::FullyEncoded);
    m_serviceLink->setText(QStringLiteral("URL service : ") + service);
    showQrCode(m_serviceQrCode, service);
    for (const TableCard &card : std::as_const(m_cards)) {
        const QString link = m_qrCodes.buildClientUri(host, card.table);
        card.link->setText(link);
        showQrCode(card.qrCode, link);
        card.caption->setText(QStringLiteral("Scanner ce QR pour ouvrir le menu de ") + card.table.name
            + QStringLiteral(" depuis l'adresse ") + host + u'.');
    }
}

void QrCodesScreen::runPdfAction(PdfAction action)
{
    const QString host = hostInUse();
    QCoro::Task<bool> task = action == PdfAction::Preview ? previewDone(m_pdf.previewTablesPdf(this, host, m_tables))
                                                          : m_pdf.exportTablesPdf(this, host, m_tables);
    QCoro::connect(guarded(std::move(task)), this, [this, action](const PdfOutcome &outcome) {
        if (m_leaving)
            return;
        if (!outcome.error.isEmpty())
            MessageBar::showError(this, QStringLiteral("Action PDF impossible: ") + outcome.error);
        else if (action == PdfAction::Preview)
            MessageBar::showSuccess(this, QStringLiteral("Aperçu PDF ouvert."));
        else if (outcome.done)
            MessageBar::showSuccess(this, QStringLiteral("Export PDF lancé."));
        Q_EMIT pdfActionFinished();
    });
}
