/*
 * Lays out one export card and turns its controls into three signals: start date wanted, end date
 * wanted, export wanted. The card opens no picker and runs no export; its owner answers the
 * signals and pushes the results back through setRange() and setBusy(). The summary stays empty
 * until the first setRange().
 */
#include "screens/exports/history_export_card.h"

#include "widgets/busy_button.h"
#include "widgets/date_field.h"
#include "widgets/flow_layout.h"
#include "widgets/note_box.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kButtonHeight = 56;

} // namespace

HistoryExportCard::HistoryExportCard(
    const QString &title, const QString &description, const QString &columnsText, QWidget *parent)
    : SurfaceCard(parent)
    , m_columnsText(columnsText)
    , m_title(textLabel(title, Theme::font(Theme::kFontTitleLarge, QFont::ExtraBold), Theme::onSurface(), this))
    , m_from(new DateField(
          QStringLiteral("Depuis"), AppIcon::CalendarToday, QStringLiteral("Choisir la date de début"), this))
    , m_to(new DateField(
          QStringLiteral("Jusqu’à"), AppIcon::EventAvailable, QStringLiteral("Choisir la date de fin"), this))
    , m_button(new BusyButton(
          AppIcon::Download, QStringLiteral("Exporter en CSV"), QStringLiteral("Export en cours..."), this))
    , m_summary(nullptr)
{
    setAccessibleName(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kCardPadding);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(Theme::kSpace2);
    column->addWidget(textLabel(description, Theme::font(Theme::kFontBodyLarge), Theme::onSurfaceVariant(), this));
    column->addSpacing(Theme::kSpace6);

    auto *controls = new QWidget(this);
    auto *flow = new FlowLayout(controls, Theme::kSpace4, Theme::kSpace4);
    // Bottom alignment lines the button up with the date fields when the items on a line differ in
    // height.
    flow->setLineAlignment(Qt::AlignBottom);
    flow->addWidget(m_from);
    flow->addWidget(m_to);
    m_button->setMinimumHeight(kButtonHeight);
    m_button->setMinimumWidth(220);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    flow->addWidget(m_button);
    column->addWidget(controls);
    column->addSpacing(Theme::kSpace6);

    auto *note = new NoteBox(this);
    // Created here and not in the initialiser list because its parent is the note box, which has
    // just been built.
    m_summary = textLabel(QString(), Theme::font(Theme::kFontBody, QFont::Medium), Theme::onSurface(), note);
    note->contentLayout()->addWidget(m_summary);
    column->addWidget(note);

    // Activating a field changes no date by itself; the displayed dates change when the owner
    // calls setRange().
    connect(m_from, &DateField::activated, this, &HistoryExportCard::fromDateRequested);
    connect(m_to, &DateField::activated, this, &HistoryExportCard::toDateRequested);
    connect(m_button, &QPushButton::clicked, this, &HistoryExportCard::exportRequested);
}

// The fields are set first because the summary is built from their text, which keeps the dates
// written the same way in both places. The order of the two dates is not checked here.
void HistoryExportCard::setRange(QDate from, QDate to)
{
    m_from->setDate(from);
    m_to->setDate(to);
    m_summary->setText(QStringLiteral("Période sélectionnée : du ") + m_from->text() + QStringLiteral(" au ")
        + m_to->text() + QStringLiteral(" inclus. ") + m_columnsText);
}

// The button holds the busy state, and isBusy() reads it back from there, so the card has no flag
// of its own to keep in step.
void HistoryExportCard::setBusy(bool busy)
{
    m_button->setBusy(busy);
}

bool HistoryExportCard::isBusy() const
{
    return m_button->isBusy();
}

QString HistoryExportCard::title() const
{
    return m_title->text();
}

QString HistoryExportCard::summary() const
{
    return m_summary->text();
}
