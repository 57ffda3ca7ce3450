/*
 * Shows the QR codes of the active tables and of the service link, and starts the PDF preview and
 * export. load() reads the tables and the configuration, builds the cards without links, then
 * calls refreshLinks() to fill them in. Choosing another address only records it in m_selectedHost
 * and runs refreshLinks() again; the page is not rebuilt. The PDF actions are coroutines that may
 * still be waiting on a dialog when the screen is destroyed, which is why the destructor and their
 * completion callback share m_leaving.
 */
#include "screens/qr_codes/qr_codes_screen.h"

#include "common/errors.h"
#include "common/task_outcome.h"
#include "database/database_helper.h"
#include "screens/shared/qr_link_view.h"
#include "services/table_admin_service.h"
#include "widgets/app_icons.h"
#include "widgets/card_grid_layout.h"
#include "widgets/chip.h"
#include "widgets/flow_layout.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/surface_card.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kQrHostChoiceMaxWidth = 320;

QLabel *mutedQrLabel(const QString &text, QWidget *parent)
{
    return textLabel(text, Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), parent);
}

// Gives the preview, which yields no value, the same task type as the export, so runPdfAction()
// can handle both with one callback. The task is taken by value so that the coroutine frame owns
// it while suspended, and an exception from the preview passes through co_await to the caller.
QCoro::Task<bool> previewDone(QCoro::Task<> preview)
{
    co_await std::move(preview);
    co_return true;
}

} // namespace

QrCodesScreen::QrCodesScreen(DatabaseHelper &database, LocalServerConfigService config, QWidget *parent)
    : DataScreen(parent)
    , m_database(database)
    , m_configService(std::move(config))
{
}

QrCodesScreen::~QrCodesScreen()
{
    // A preview or save dialog still open goes first, while the screen is whole: its action ends
    // without a message.
    m_leaving = true;
    // Left to the base class destructor, the dialogs would be deleted after this class's members
    // are gone, while an action waiting on one of them may still use those members. Only direct
    // children are listed, as a nested dialog is deleted with its parent and must not be deleted
    // twice.
    const QList<QDialog *> dialogs = findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(dialogs);
}

QString QrCodesScreen::hostInUse() const
{
    if (m_selectedHost)
        return *m_selectedHost;
    // Before load() has run there is no configuration, and the result is an empty string.
    return m_config ? m_config->host : QString();
}

QString QrCodesScreen::loadErrorTitle() const
{
    return QStringLiteral("Impossible de charger les QR codes");
}

void QrCodesScreen::load()
{
    // Both members are set before any widget is built: publicationCard() dereferences m_config,
    // and refreshLinks() and the PDF actions need it too.
    m_tables = TableAdminService(m_database).listActiveTables();
    m_config = m_configService.load();
    // With no active table the method stops here, so the combo box, the buttons and the service
    // link stay null and refreshLinks() must not be called.
    if (m_tables.isEmpty()) {
        frame()->showError(QStringLiteral("Aucun QR code"), QStringLiteral("Les QR codes des tables apparaîtront ici."),
            AppIcon::QrCode);
        return;
    }
    QWidget *page = frame()->newPage();
    frame()->pageLayout()->addWidget(publicationCard(page));

    auto *grid = new QWidget(page);
    grid->setAccessibleName(QStringLiteral("QR codes des tables"));
    auto *cards = new CardGridLayout(grid, kCardMaxWidth, kCardAspectRatio, kCardSpacing);
    for (const AppTable &table : std::as_const(m_tables))
        cards->addWidget(tableCard(table, grid));
    frame()->pageLayout()->addWidget(grid);
    frame()->pageLayout()->addStretch(1);
    // Has to follow both publicationCard() and the tableCard() loop, since it writes through
    // m_serviceLink and m_cards. Running it before showPage() means the page appears with its
    // links already drawn.
    refreshLinks();
    frame()->showPage();
}

QWidget *QrCodesScreen::publicationCard(QWidget *page)
{
    auto *card = new SurfaceCard(page);
    card->setAccessibleName(QStringLiteral("Publication locale"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(Theme::kCardPadding);
    column->setSpacing(Theme::kSpace3);
    column->addWidget(textLabel(
        QStringLiteral("Publication locale"), Theme::font(Theme::kFontTitle, QFont::Bold), Theme::onSurface(), card));
    column->addWidget(mutedQrLabel(QStringLiteral("Choisissez l'adresse que les clients du réseau local devront "
                                                  "scanner. Le port actuel reste %1.")
                                       .arg(m_config->port),
        card));
    column->addSpacing(Theme::kSpace1);

    auto *controls = new QWidget(card);
    auto *flow = new FlowLayout(controls, Theme::kSpace3, Theme::kSpace3);
    auto *hostBox = new QWidget(controls);
    auto *hostRow = new QHBoxLayout(hostBox);
    hostRow->setContentsMargins(0, 0, 0, 0);
    hostRow->setSpacing(Theme::kSpace2);
    auto *hostLabel = new QLabel(QStringLiteral("Adresse locale"), hostBox);
    hostLabel->setFont(Theme::font(Theme::kFontLabel, QFont::DemiBold));
    m_hostChoice = new QComboBox(hostBox);
    m_hostChoice->setAccessibleName(hostLabel->text());
    m_hostChoice->setMaximumWidth(kQrHostChoiceMaxWidth);
    m_hostChoice->setMinimumContentsLength(15);
    // With this policy the width follows the minimum contents length set above and not the longest
    // address; the maximum width still caps it.
    m_hostChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_hostChoice->addItems(m_config->availableHosts);
    // If the configured host is not among the available ones, indexOf() gives -1 and the box shows
    // no selection, while hostInUse() still returns the configured host.
    m_hostChoice->setCurrentIndex(int(m_config->availableHosts.indexOf(m_config->host)));
    hostLabel->setBuddy(m_hostChoice);
    hostRow->addWidget(hostLabel);
    hostRow->addWidget(m_hostChoice);
    flow->addWidget(hostBox);
    // Connected only after the box is filled: addItems() on an empty box already selects the first
    // entry, which would otherwise count as a choice by the user and call refreshLinks() before
    // m_serviceLink exists.
    connect(m_hostChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means nothing is selected; the address in use then stays as it was.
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

    // Created without a link; refreshLinks() sets it once the table cards exist too.
    m_serviceLink = new QrLinkView(QStringLiteral("QR code service"), QrLinkView::LinkPlace::AboveCode, card);
    m_serviceLink->setCaption(
        QStringLiteral("Scanner ce QR pour ouvrir directement l’espace service avec le token actif."));
    column->addWidget(m_serviceLink);
    return card;
}

// Builds the card with its table name but no link or caption, and registers it in m_cards, the
// list refreshLinks() walks. A card left out of that list would stay blank.
QWidget *QrCodesScreen::tableCard(const AppTable &table, QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setAccessibleName(table.name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(Theme::kSpace4, Theme::kSpace4, Theme::kSpace4, Theme::kSpace4);
    column->setSpacing(Theme::kSpace2);
    // This stretch and the one at the end share the spare height, which centres the content
    // vertically in the card.
    column->addStretch(1);

    auto *name = textLabel(table.name, Theme::font(Theme::kFontTitleSmall, QFont::Bold), Theme::onSurface(), card);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);

    auto *code = new QrLinkView(QStringLiteral("QR code ") + table.name, QrLinkView::LinkPlace::BelowCode, card);
    code->setSpacing(Theme::kSpace2);
    for (QLabel *label : {code->linkLabel(), code->captionLabel()})
        label->setFont(Theme::font(Theme::kFontLabel));
    code->linkLabel()->setAlignment(Qt::AlignHCenter);
    column->addWidget(code);
    column->addStretch(1);

    // Aggregate initialisation: the values must follow the field order of TableCard. Three
    // neighbouring fields are all QLabel pointers, so swapping them would still compile.
    m_cards.append({table, card, code, code->codeLabel(), code->linkLabel(), code->captionLabel()});
    return card;
}

void QrCodesScreen::refreshLinks()
{
    const QString host = hostInUse();
    // The fully encoded form is used because this same string is both displayed and drawn into the
    // QR code.
    const QString service
        = m_qrCodes.buildServiceUri(host, m_config->port, m_config->serviceAccessToken).toString(QUrl::FullyEncoded);
    m_serviceLink->setLink(service, QStringLiteral("URL service : "));
    for (const TableCard &card : std::as_const(m_cards)) {
        card.view->setLink(m_qrCodes.buildClientUri(host, m_config->port, card.table));
        card.view->setCaption(QStringLiteral("Scanner ce QR pour ouvrir le menu de ") + card.table.name
            + QStringLiteral(" depuis l'adresse ") + host + u'.');
    }
}

// Host and port are read at the click, so the PDF is requested for the address the links on screen
// are using.
void QrCodesScreen::runPdfAction(PdfAction action)
{
    const QString host = hostInUse();
    const int port = m_config->port;
    QCoro::Task<bool> task = action == PdfAction::Preview
        ? previewDone(m_pdf.previewTablesPdf(this, host, port, m_tables))
        : m_pdf.exportTablesPdf(this, host, port, m_tables);
    // Its value is false when the save dialog was cancelled.
    QCoro::connect(outcomeOf(std::move(task)), this, [this, action](const TaskOutcome<bool> &outcome) {
        // Deleting an open dialog in the destructor can end the action while the screen still
        // exists, so this callback may run during destruction; it must then neither open a message
        // nor emit.
        if (m_leaving)
            return;
        if (!outcome.error.isEmpty())
            MessageBar::showError(this, QStringLiteral("Action PDF impossible: ") + outcome.error);
        else if (action == PdfAction::Preview)
            MessageBar::showSuccess(this, QStringLiteral("Aperçu PDF ouvert."));
        else if (outcome.value.value_or(false))
            MessageBar::showSuccess(this, QStringLiteral("Export PDF lancé."));
        // Also emitted after a cancelled export, which shows no message at all.
        Q_EMIT pdfActionFinished();
    });
}
