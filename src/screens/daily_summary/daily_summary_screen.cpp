/*
 * Shows the figures of one selected day and runs its closing. Picking a day or saving a closing
 * leads to loadSummary(), which reads the summary and the saved closings together, and
 * showSummary() then builds a whole new page from them. Closing a day goes from startClosing() to
 * the form, then to saveClosing(), which returns to the form when the figures have moved.
 * m_selectedDate is the state shared by all these paths. The widgets of the page are held by
 * guarded pointers or by lists that must be emptied before a reload.
 */
#include "screens/daily_summary/daily_summary_screen.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/formats.h"
#include "common/task_outcome.h"
#include "database/database_helper.h"
#include "database/database_readers.h"
#include "documents/day_closing_pdf_service.h"
#include "screens/daily_summary/bar_row.h"
#include "screens/daily_summary/closings_panel.h"
#include "screens/daily_summary/day_closing_dialog.h"
#include "screens/daily_summary/stat_pill.h"
#include "screens/daily_summary/summary_panel.h"
#include "widgets/card_grid.h"
#include "widgets/chip.h"
#include "widgets/confirm_dialog.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/flow_layout.h"
#include "widgets/header_card.h"
#include "widgets/message_bar.h"
#include "widgets/progress_track.h"
#include "widgets/screen_frame.h"
#include "widgets/status_badge.h"
#include "widgets/surface_card.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"
#include "widgets/total_summary_card.h"

#include <QBoxLayout>
#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr qreal kSummaryCardRatio = 1.45;
constexpr int kServiceBarThickness = 14;
// How often an open screen checks whether the shown day is still today.
constexpr int kDayWatchMs = 30 * 1000;
// How many saved closings the screen lists.
constexpr int kListedClosings = 14;

QLabel *mutedLine(const QString &text, QWidget *parent)
{
    return textLabel(text, Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), parent);
}

// Midnight of the current local day.
QDate today()
{
    // Reads the clock at each call, so a screen left open past midnight gets the new day.
    return Clock::now().date();
}

// A light red rounded box with a warning icon before a product's name.
QWidget *outOfStockBox(const QString &name, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("outOfStockBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // also paint the icon and the text inside the box.
    box->setStyleSheet(QStringLiteral("QFrame#outOfStockBox { background: %1; border-radius: %2px; }")
                           .arg(Theme::alertContainer().name(QColor::HexRgb))
                           .arg(Theme::kRadiusMd));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(Theme::kSpace4, Theme::kSpace2, Theme::kSpace4, Theme::kSpace2);
    row->setSpacing(Theme::kSpace2);
    auto *icon = new QLabel(box);
    icon->setPixmap(
        AppIcons::pixmap(AppIcon::Warning, Theme::kIconMd, Theme::onAlertContainer(), box->devicePixelRatioF()));
    icon->setFixedSize(Theme::kIconMd, Theme::kIconMd);
    // Aligned to the top, so that the icon stays beside the first line when a long name wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(textLabel(name, Theme::font(Theme::kFontBody, QFont::DemiBold), Theme::onAlertContainer(), box), 1);
    return box;
}

} // namespace

// Starts on today's date and loads nothing itself. The timer runs for the whole life of the screen
// and touches only the chip: when midnight passes, the selected day stays as it is and the chip's
// wording changes from "Données du jour" to "Date analysée". Ticks before the first page is built
// do nothing, as there is no chip yet.
DailySummaryScreen::DailySummaryScreen(DatabaseHelper &database, QWidget *parent)
    : DataScreen(parent)
    , m_database(database)
    , m_closings(database)
    , m_selectedDate(today())
    , m_dayWatch(new QTimer(this))
{
    m_dayWatch->setInterval(kDayWatchMs);
    connect(m_dayWatch, &QTimer::timeout, this, &DailySummaryScreen::refreshDateChip);
    m_dayWatch->start();
}

Chip *DailySummaryScreen::dateChip() const
{
    return m_dateChip;
}

QPushButton *DailySummaryScreen::dateButton() const
{
    return m_dateButton;
}

QPushButton *DailySummaryScreen::closeDayButton() const
{
    return m_closeButton;
}

ClosingsPanel *DailySummaryScreen::closingsPanel() const
{
    return m_closingsPanel;
}

ProgressTrack *DailySummaryScreen::serviceBar() const
{
    return m_serviceBar;
}

int DailySummaryScreen::cardColumns() const
{
    // The grid pointer is a QPointer, so it turns null by itself when the page holding the grid is
    // destroyed.
    return m_grid ? m_grid->columns() : 0;
}

// The total is checked first to avoid dividing zero by zero on a day without orders. With 3
// pending and 9 served the rate is 9 / 12 = 0.75; with neither it is 0.
qreal DailySummaryScreen::serviceRate(const DailySummary &summary)
{
    const qint64 total = summary.pendingCount + summary.servedCount;
    return total > 0 ? qreal(summary.servedCount) / qreal(total) : 0.0;
}

// Empties the lists before the reload because they hold raw pointers, which, unlike the QPointer
// members, do not turn null when their widgets are destroyed. It matters most for m_bestSellers:
// bestSellersPanel() appends to it, so rows of the former page would stay in front of the new
// ones. Call this rather than reload() after changing the day.
void DailySummaryScreen::loadSummary()
{
    m_cards.clear();
    m_bestSellers.clear();
    m_pairs.clear();
    reload();
}

// Reads both results in one task so that the page is built once, from figures obtained together.
// The reading function runs off the event loop: it uses the reader it is handed and a copy of the
// day, and must not touch the screen's members or widgets. Widgets are built in the second
// function only.
void DailySummaryScreen::load()
{
    struct Figures {
        DailySummary summary;
        QList<DayClosing> closings;
    };
    // The service takes a date and time, so the day is passed as its midnight.
    const QDateTime day(m_selectedDate, QTime(0, 0));
    readThenShow<Figures>(
        m_database.readers(),
        [day](DatabaseHelper &reader) {
            return Figures {DailySummaryService(reader).getSummaryForDate(day),
                DayClosingService(reader).latestClosings(kListedClosings)};
        },
        [this](const Figures &figures) { showSummary(figures.summary, figures.closings); });
}

QString DailySummaryScreen::loadErrorTitle() const
{
    return QStringLiteral("Impossible de charger le résumé");
}

// Offers the days from firstSelectableDay() to today, the latter worked out when the picker opens.
// The callback runs after a choice and is the one place here where a new day is both stored and
// loaded.
void DailySummaryScreen::pickSummaryDate()
{
    DatePickerDialog::pick(this, QStringLiteral("Choisir le jour à analyser"), m_selectedDate, firstSelectableDay(),
        today(), [this](QDate picked) {
            // Picking the day already shown changes nothing and reloads nothing.
            if (!picked.isValid() || picked == m_selectedDate)
                return;
            m_selectedDate = picked;
            loadSummary();
        });
}

// Reads the totals afresh instead of reusing those on the page, which may be older. The dialog
// then carries these totals to saveClosing(), where they serve to detect a change. A failed read
// shows the error and opens no dialog.
void DailySummaryScreen::startClosing(bool changed)
{
    // The day is copied here because the selected day may change before the dialog's answer is
    // handled; the closing must stay on the day the form was opened for.
    const QDate day = m_selectedDate;
    DayClosingTotals totals;
    QStringList notices;
    try {
        totals = m_closings.totalsForDay(day);
        if (changed)
            notices << QStringLiteral("Les chiffres du jour ont changé depuis l’ouverture de la clôture : voici les "
                                      "nouveaux montants.");
        // Payments waiting at the cashier are looked up for today only; for a past day the count
        // is 0 and no notice is added.
        const int waiting = day == Clock::now().date() ? m_closings.paymentsWaitingAtCashier() : 0;
        if (waiting > 0)
            notices << DayClosingService::waitingAtCashierText(waiting)
                    + QStringLiteral(" : leurs commandes ne seront pas dans cette clôture.");
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        return;
    }
    auto *dialog = new DayClosingDialog(totals, notices, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Everything needed is copied out of the dialog first, as it deletes itself after closing and
    // the confirmation below is answered later.
    connect(dialog, &QDialog::accepted, this, [this, dialog, day] {
        const DayClosingTotals shown = dialog->totals();
        const double counted = dialog->countedCash().value_or(0);
        const QString note = dialog->note();
        std::optional<DayClosing> existing;
        try {
            // Looked up once the form is accepted, not when it opens, so a closing saved in the
            // meantime is also noticed. Without one the save goes ahead at once with
            // replaceExisting false; with one, true is passed only after the manager confirms.
            existing = m_closings.closingForDay(day);
        } catch (const std::exception &error) {
            MessageBar::showError(this, error);
            return;
        }
        if (!existing) {
            saveClosing(day, counted, note, false, shown);
            return;
        }
        ConfirmDialog::ask(this, QStringLiteral("Remplacer la clôture ?"),
            QStringLiteral("Le %1 a déjà été clôturé le %2 (espèces comptées : %3). La nouvelle clôture remplacera "
                           "l’ancienne.")
                .arg(formatDay(day), formatDayTime(existing->closedAt), formatMoneyExact(existing->countedCash)),
            QStringLiteral("Remplacer"),
            [this, day, counted, note, shown] { saveClosing(day, counted, note, true, shown); });
    });
    // open() returns at once, so the rest of the closing happens in the accepted handler above.
    dialog->open();
}

// Ends in one of three ways: the form again with new totals, an error message, or a success
// message and a reload. The first can repeat, since each new form carries its own totals to be
// compared again at the next save.
void DailySummaryScreen::saveClosing(
    const QDate &day, double countedCash, const QString &note, bool replaceExisting, const DayClosingTotals &shown)
{
    try {
        m_closings.closeDay(day, countedCash, note, replaceExisting, shown);
    } catch (const DayChangedError &) {
        // Nothing saved: the manager sees the new figures before closing.
        m_selectedDate = day;
        startClosing(true);
        return;
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        return;
    }
    MessageBar::showSuccess(this, QStringLiteral("Clôture du %1 enregistrée.").arg(formatDay(day)));
    // Set before the reload, because showSummary() reads it to find the row of the new closing.
    m_announcedClosing = day;
    loadSummary();
}

// Writes the PDF in a coroutine and reports the result in the message bar. An error shows its
// text, a finished export shows a success, and a cancelled save dialog shows nothing.
// closingPdfFinished() is emitted in all three cases, so a listener can rely on it to know that
// the export is over.
void DailySummaryScreen::exportClosingPdf(const DayClosing &closing)
{
    // True once written, false when the save dialog was cancelled.
    const auto run = [](QWidget *parent, DayClosing closing) -> QCoro::Task<bool> {
        const DayClosingPdfService pdf;
        co_return co_await pdf.exportPdf(parent, std::move(closing));
    };
    QCoro::connect(outcomeOf(run(this, closing)), this, [this](const TaskOutcome<bool> &outcome) {
        if (!outcome.error.isEmpty())
            MessageBar::showError(this, QStringLiteral("Export PDF impossible: ") + outcome.error);
        else if (outcome.value.value_or(false))
            MessageBar::showSuccess(this, QStringLiteral("PDF de la clôture enregistré."));
        Q_EMIT closingPdfFinished();
    });
}

// Called by the timer, when the screen is shown and after each new page. It compares the selected
// day with the clock each time rather than remembering the answer, and does nothing while no page
// holds a chip.
void DailySummaryScreen::refreshDateChip()
{
    if (!m_dateChip)
        return;
    const QString day = formatDay(m_selectedDate);
    if (m_selectedDate == today()) {
        m_dateChip->setIcon(AppIcon::CalendarToday);
        m_dateChip->setText(QStringLiteral("Données du jour : ") + day);
    } else {
        m_dateChip->setIcon(AppIcon::EventAvailable);
        m_dateChip->setText(QStringLiteral("Date analysée : ") + day);
    }
}

void DailySummaryScreen::showEvent(QShowEvent *event)
{
    // Brings the chip up to date at once; otherwise a screen shown again on another day could be
    // wrong until the next tick, up to 30 seconds later.
    refreshDateChip();
    QWidget::showEvent(event);
}

void DailySummaryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangePairs();
}

// Puts both pairs of cards side by side or one above the other, from the width left inside the
// page padding. At 760 they stand side by side, at 759 they are stacked. The list is empty before
// the first summary, so early resize events change nothing.
void DailySummaryScreen::arrangePairs()
{
    const int pageWidth = width() - 2 * ScreenFrame::kPagePadding;
    const auto direction = pageWidth >= kPairsSideBySideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    for (QBoxLayout *pair : std::as_const(m_pairs)) {
        // Direction is set only when it differs, which spares a needless new layout at each step
        // of a resize.
        if (pair->direction() != direction)
            pair->setDirection(direction);
    }
}

// Builds the whole page anew, then shows it. The order at the end matters: m_pairs must hold the
// two new layouts before arrangePairs(), the chip must exist before refreshDateChip() fills it,
// and showPage() comes last so that the page appears already arranged.
void DailySummaryScreen::showSummary(const DailySummary &summary, const QList<DayClosing> &closings)
{
    QWidget *page = frame()->newPage();
    QVBoxLayout *column = frame()->pageLayout();

    column->addWidget(headerBlock(page));
    column->addWidget(cardGrid(summary, page));

    auto *service = new QBoxLayout(QBoxLayout::LeftToRight);
    service->setSpacing(TotalSummaryCard::kGridSpacing);
    // The stretch factors 5 and 4 share the width: of 900 pixels, about 500 go to the service card
    // and 400 to the stock card.
    service->addWidget(serviceCard(summary, page), 5);
    service->addWidget(outOfStockCard(summary, page), 4);
    column->addLayout(service);

    auto *sales = new QBoxLayout(QBoxLayout::LeftToRight);
    sales->setSpacing(TotalSummaryCard::kGridSpacing);
    sales->addWidget(bestSellersPanel(summary, page), 1);
    sales->addWidget(tableSalesPanel(summary, page), 1);
    column->addLayout(sales);
    column->addWidget(preparationPanel(summary, page));

    m_closingsPanel = new ClosingsPanel(closings, page);
    connect(m_closingsPanel, &ClosingsPanel::pdfRequested, this, &DailySummaryScreen::exportClosingPdf);
    connect(m_closingsPanel, &ClosingsPanel::closeAgainRequested, this, [this](const QDate &day) {
        // startClosing() works on the selected day, so the day of the clicked row is selected
        // first.
        m_selectedDate = day;
        startClosing();
    });
    column->addWidget(m_closingsPanel);
    column->addStretch(1);

    m_pairs = {service, sales};
    arrangePairs();
    refreshDateChip();
    frame()->showPage();

    // The message of a closing just saved moves off the row it speaks of.
    if (m_announcedClosing.isValid()) {
        MessageBar *bar = MessageBar::of(this);
        // The row is missing when the closed day is older than the listed closings, and the bar
        // may already be hidden; in both cases the message stays where it is. The day is cleared
        // either way, so a later reload does not move another message.
        if (QWidget *row = m_closingsPanel->rowOf(m_announcedClosing); bar && bar->isShowing() && row)
            bar->setSubject(row);
        m_announcedClosing = QDate();
    }
}

QWidget *DailySummaryScreen::headerBlock(QWidget *page)
{
    auto *header = new HeaderCard(QStringLiteral("Résumé du jour"),
        QStringLiteral(
            "Choisissez un jour passé ou le jour courant pour afficher uniquement les ventes de cette date."),
        page);

    auto *controls = new QWidget(header);
    auto *flow = new FlowLayout(controls, Theme::kSpace3, Theme::kSpace2);
    m_dateButton = new QPushButton(QStringLiteral("Choisir une date"), controls);
    m_dateButton->setProperty("variant", QStringLiteral("outlined"));
    m_dateButton->setIcon(AppIcons::icon(AppIcon::Calendar, Theme::primary()));
    connect(m_dateButton, &QPushButton::clicked, this, &DailySummaryScreen::pickSummaryDate);
    flow->addWidget(m_dateButton);
    m_closeButton = new QPushButton(QStringLiteral("Clôture"), controls);
    m_closeButton->setIcon(AppIcons::icon(AppIcon::Checklist, Theme::onPrimary()));
    // clicked() carries a checked flag, which arrives as the `changed` argument. It is false here
    // because the button is not checkable; making it checkable would bring up the notice about
    // changed figures.
    connect(m_closeButton, &QPushButton::clicked, this, &DailySummaryScreen::startClosing);
    flow->addWidget(m_closeButton);
    // Created without text; refreshDateChip() fills it in once the page is built.
    m_dateChip = new Chip(AppIcon::CalendarToday, QString(), controls);
    flow->addWidget(m_dateChip);
    header->addRow(controls);
    return header;
}

QWidget *DailySummaryScreen::cardGrid(const DailySummary &summary, QWidget *page)
{
    const QString day = formatDay(m_selectedDate);
    m_grid = TotalSummaryCard::grid(kSummaryCardRatio, page);
    // Assigned as a whole, so cards of a former page do not remain in the list.
    m_cards = {
        new TotalSummaryCard(QStringLiteral("Commandes payées"), QString::number(summary.paidOrderCount),
            QStringLiteral("Commandes acceptées le ") + day, AppIcon::Receipt),
        new TotalSummaryCard(QStringLiteral("Total encaisse"), formatMoney(summary.totalRevenue),
            QStringLiteral("Chiffre du ") + day, AppIcon::Payments),
        new TotalSummaryCard(QStringLiteral("Ticket moyen"), formatMoney(summary.averageTicket),
            QStringLiteral("Panier moyen par commande"), AppIcon::TrendingUp),
        new TotalSummaryCard(QStringLiteral("Articles vendus"), formatWholeQuantity(summary.itemsSold),
            QStringLiteral("Quantités vendues le ") + day, AppIcon::Inventory),
    };
    for (TotalSummaryCard *card : std::as_const(m_cards))
        m_grid->addCard(card);
    return m_grid;
}

QWidget *DailySummaryScreen::serviceCard(const DailySummary &summary, QWidget *page)
{
    auto *panel = new SummaryPanel(QStringLiteral("Cadence de service"), page);

    auto *pills = new QHBoxLayout;
    pills->setSpacing(Theme::kSpace3);
    const StatusBadge::Look pending = StatusBadge::lookFor(QStringLiteral("pending"));
    const StatusBadge::Look served = StatusBadge::lookFor(QStringLiteral("served"));
    const QList<StatPill *> row = {
        new StatPill(QStringLiteral("En attente"), QString::number(summary.pendingCount), pending.background,
            pending.foreground, panel),
        new StatPill(QStringLiteral("Traitées"), QString::number(summary.servedCount), served.background,
            served.foreground, panel),
        new StatPill(QStringLiteral("Tables actives"), QString::number(summary.activeTableCount),
            Theme::infoContainer(), Theme::onInfoContainer(), panel),
    };
    // The first two pills take their colours from the status badges of the same states, so both
    // places look alike.
    for (StatPill *pill : row) {
        // Equal widths whatever the figures: the room is shared by the stretch factors alone.
        pill->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        pills->addWidget(pill, 1);
    }
    panel->contentLayout()->addLayout(pills);

    const qreal rate = serviceRate(summary);
    panel->contentLayout()->addSpacing(Theme::kSpace1);
    // The text rounds the rate to a whole percentage while the bar gets the exact value: 2 served
    // out of 3 reads 67% and fills 0.6667 of the bar.
    panel->contentLayout()->addWidget(
        textLabel(QStringLiteral("Taux de commandes servies le ") + formatDay(m_selectedDate) + QStringLiteral(": ")
                + QString::number(qRound(rate * 100)) + QStringLiteral("%"),
            Theme::font(Theme::kFontBodyLarge, QFont::Bold), Theme::onSurface(), panel));
    m_serviceBar = new ProgressTrack(kServiceBarThickness, Theme::cautionContainer(), Theme::primary(), panel);
    m_serviceBar->setFraction(rate);
    panel->contentLayout()->addWidget(m_serviceBar);
    return panel;
}

// Unlike the other cards, this one speaks of the present stock whatever day is selected, and its
// first line tells the user so. The explanation is added before the empty check, so it also stands
// above "Aucun produit en rupture."
QWidget *DailySummaryScreen::outOfStockCard(const DailySummary &summary, QWidget *page)
{
    auto *panel = new SummaryPanel(QStringLiteral("Ruptures de stock"), page);
    QVBoxLayout *content = panel->contentLayout();
    content->setSpacing(Theme::kSpace2);
    content->addWidget(
        mutedLine(QStringLiteral("État actuel du stock. Cet encart reste basé sur le stock courant."), panel));
    if (summary.outOfStockProducts.isEmpty()) {
        content->addWidget(textLabel(QStringLiteral("Aucun produit en rupture."),
            Theme::font(Theme::kFontBody, QFont::DemiBold), Theme::onSurface(), panel));
        return panel;
    }
    for (const QString &name : summary.outOfStockProducts)
        content->addWidget(outOfStockBox(name, panel));
    return panel;
}

QWidget *DailySummaryScreen::bestSellersPanel(const DailySummary &summary, QWidget *page)
{
    auto *panel = new SummaryPanel(QStringLiteral("Produits les plus commandés"), page);
    if (summary.topProducts.isEmpty()) {
        panel->contentLayout()->addWidget(mutedLine(QStringLiteral("Aucune vente enregistrée pour le moment."), panel));
        return panel;
    }
    // The bars are relative to the first (largest) quantity: the first bar is full.
    const double largest = summary.topProducts.first().totalQuantity;
    for (const ProductSalesSummary &product : summary.topProducts) {
        // Quantities of 40, 10 and 5 give bars of 1, 0.25 and 0.125. The check on the first
        // quantity avoids a division by zero. The scale relies on the summary listing the largest
        // first.
        const qreal fraction = largest > 0 ? product.totalQuantity / largest : 0.0;
        auto *row = new BarRow(product.productName, formatWholeQuantity(product.totalQuantity), fraction, panel);
        m_bestSellers.append(row);
        panel->contentLayout()->addWidget(row);
    }
    return panel;
}

QWidget *DailySummaryScreen::tableSalesPanel(const DailySummary &summary, QWidget *page)
{
    auto *panel = new SummaryPanel(QStringLiteral("Ventes par table"), page);
    if (summary.tableSales.isEmpty()) {
        panel->contentLayout()->addWidget(
            mutedLine(QStringLiteral("Aucune commande par table pour le moment."), panel));
        return panel;
    }
    for (const TableSalesSummary &table : summary.tableSales) {
        auto *row = new QWidget(panel);
        row->setAccessibleName(table.tableName);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Theme::kSpace3);
        auto *names = new QVBoxLayout;
        names->setSpacing(Theme::kSpaceHalf);
        names->addWidget(
            textLabel(table.tableName, Theme::font(Theme::kFontBodyLarge, QFont::Bold), Theme::onSurface(), row));
        names->addWidget(mutedLine(QString::number(table.orderCount) + QStringLiteral(" commandes"), row));
        line->addLayout(names, 1);
        auto *total = textLabel(
            formatMoney(table.totalSales), Theme::font(Theme::kFontBodyLarge, QFont::Bold), Theme::onSurface(), row);
        // Wrapping is turned off so that an amount stays on one line; a long table name gives way
        // instead, in the stretched column.
        total->setWordWrap(false);
        line->addWidget(total, 0, Qt::AlignRight | Qt::AlignVCenter);
        panel->contentLayout()->addWidget(row);
    }
    return panel;
}

QWidget *DailySummaryScreen::preparationPanel(const DailySummary &summary, QWidget *page)
{
    auto *panel = new SummaryPanel(QStringLiteral("Temps de préparation par poste"), page);
    if (summary.preparationTimes.isEmpty()) {
        panel->contentLayout()->addWidget(mutedLine(QStringLiteral("Aucune ligne prête ce jour-là."), panel));
        return panel;
    }
    // Rounds to the nearest minute with whole numbers by adding half a minute before dividing: 89
    // seconds give 119 / 60 = 1 min, 90 give 120 / 60 = 2 min, and anything under 30 seconds reads
    // 0 min.
    const auto minutes = [](qint64 seconds) {
        return QStringLiteral("%1 min").arg((seconds + 30) / 60);
    };
    for (const StationPreparationTimes &station : summary.preparationTimes) {
        auto *row = new QWidget(panel);
        row->setAccessibleName(station.stationName);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Theme::kSpace3);
        auto *names = new QVBoxLayout;
        names->setSpacing(Theme::kSpaceHalf);
        names->addWidget(
            textLabel(station.stationName, Theme::font(Theme::kFontBodyLarge, QFont::Bold), Theme::onSurface(), row));
        names->addWidget(mutedLine(QString::number(station.lineCount) + QStringLiteral(" lignes prêtes"), row));
        line->addLayout(names, 1);
        auto *times = textLabel(QStringLiteral("médiane ") + minutes(station.medianSeconds)
                + QStringLiteral(" · la plus lente ") + minutes(station.slowestSeconds),
            Theme::font(Theme::kFontBodyLarge, QFont::Bold), Theme::onSurface(), row);
        times->setWordWrap(false);
        line->addWidget(times, 0, Qt::AlignRight | Qt::AlignVCenter);
        panel->contentLayout()->addWidget(row);
    }
    return panel;
}
