/*
 * Fits the dining tables into the generic record list by supplying its texts and the steps it
 * calls. On loading, the base takes the rows from readRecords() and asks recordCard() for a card
 * for each. An edit runs from formStart() through the dialog to store(), and a confirmed deletion
 * ends in erase(). Reading and writing go through `m_service`, whose exceptions pass through to
 * the callers.
 */
#include "screens/tables/tables_screen.h"

#include "database/database_helper.h"
#include "widgets/status_badge.h"
#include "widgets/surface_card.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// Designated initialisers must follow the order in which `RecordListTexts` declares its fields.
// The "%1" of the question is replaced by the table's name in confirmDeletion().
RecordListTexts texts()
{
    return {
        .title = QStringLiteral("Tables"),
        .subtitle = QStringLiteral("Configurez la salle et gardez un token QR propre pour chaque table active."),
        .createLabel = QStringLiteral("Nouvelle table"),
        .emptyIcon = AppIcon::Table,
        .emptyTitle = QStringLiteral("Aucune table"),
        .emptyMessage = QStringLiteral("Ajoutez les tables de la salle pour preparer les QR codes."),
        .loadError = QStringLiteral("Impossible de charger les tables"),
        .deleteTitle = QStringLiteral("Supprimer la table"),
        .deleteQuestion = QStringLiteral(
            "Supprimer \"%1\" ? Cette action ne sera possible que si la table n a encore aucun historique."),
        .created = QStringLiteral("Table creee."),
        .updated = QStringLiteral("Table mise a jour."),
        .deleted = QStringLiteral("Table supprimee."),
    };
}

} // namespace

// With a `maxCardWidth` above 0 the base's load() places the cards in a `CardGrid` instead of
// stacking them.
TablesScreen::TablesScreen(DatabaseHelper &database, QWidget *parent)
    : RecordListScreen(texts(),
        {.cardSpacing = kCardSpacing,
            .gapBelowHeader = Theme::kSpace1,
            .maxCardWidth = kMaxCardWidth,
            .cardRatio = kCardRatio},
        parent)
    , m_service(database)
{
}

QList<AppTable> TablesScreen::readRecords()
{
    return m_service.listTables();
}

// `parent` is the grid or the page, depending on the layout. The card is returned unplaced: load()
// adds it.
QWidget *TablesScreen::recordCard(const AppTable &table, QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setObjectName(QStringLiteral("tableCard"));
    card->setAccessibleName(table.name);

    auto *column = new QVBoxLayout(card);
    // The right margin is narrower than the left so that the menu sits near the edge; the details
    // and the note add their own right margin to make up for part of it.
    column->setContentsMargins(Theme::kSpace6, Theme::kSpace2, Theme::kSpace2, Theme::kSpace4);
    column->setSpacing(Theme::kSpace2);

    // The name may wrap: the badge and the menu stay beside its first line.
    auto *top = new QHBoxLayout;
    top->setSpacing(Theme::kSpace2);
    QLabel *name
        = textLabel(table.name, Theme::font(Theme::kFontTitleSmall, QFont::ExtraBold), Theme::onSurface(), card);
    // The same offset as the spacing above the badge, so that both start at one height.
    name->setContentsMargins(0, Theme::kSpace2, 0, 0);
    top->addWidget(name, 1, Qt::AlignTop);
    auto *badgeColumn = new QVBoxLayout;
    badgeColumn->addSpacing(Theme::kSpace2);
    badgeColumn->addWidget(
        new StatusBadge(table.isActive ? QStringLiteral("active") : QStringLiteral("inactive"), card));
    badgeColumn->addStretch(1);
    top->addLayout(badgeColumn);
    // The menu keeps a copy of the table, so it edits or deletes the table as it was read for this
    // card.
    top->addWidget(actionMenu(table, card), 0, Qt::AlignTop);
    column->addLayout(top);

    auto *details = new QVBoxLayout;
    details->setContentsMargins(0, 0, Theme::kSpace2, 0);
    details->setSpacing(Theme::kSpace2);
    // An absent reference and an empty one look the same: both show "Référence : -".
    const QString reference = table.reference.value_or(QString());
    details->addWidget(
        textLabel(QStringLiteral("Référence : %1").arg(reference.isEmpty() ? QStringLiteral("-") : reference),
            Theme::font(Theme::kFontBody, QFont::DemiBold), Theme::onSurface(), card));
    QLabel *token = textLabel(QStringLiteral("QR Token: %1").arg(table.qrToken), Theme::font(Theme::kFontLabel),
        Theme::onSurfaceVariant(), card);
    token->setObjectName(QStringLiteral("qrToken"));
    token->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    token->setCursor(Qt::IBeamCursor);
    details->addWidget(token);
    column->addLayout(details);
    // Takes the height left over, so the note stays at the bottom of the card however many lines
    // the name needs.
    column->addStretch(1);
    auto *note = textLabel(QStringLiteral("Une table inactive ne doit plus accepter de commande. Le token QR reste "
                                          "stable tant que la table existe."),
        Theme::font(Theme::kFontCaption), Theme::onSurfaceVariant(), card);
    note->setContentsMargins(0, 0, Theme::kSpace2, 0);
    column->addWidget(note);
    return card;
}

// A new table starts with empty texts and active. An absent reference becomes an empty text in the
// form, so saving an untouched edit passes an empty reference, not an absent one.
TableFormData TablesScreen::formStart(const std::optional<AppTable> &table) const
{
    if (!table)
        return {QString(), QString(), true};
    return {table->name, table->reference.value_or(QString()), table->isActive};
}

// `id` is empty for a new table and set for an edit. Nothing is caught here: a refusal has to
// reach the dialog, which otherwise would take the save as done.
void TablesScreen::store(std::optional<qint64> id, const TableFormData &data)
{
    m_service.saveTable(id, data.name, data.reference, data.isActive);
}

// An exception has to leave this method: apply() in the base then shows the error and skips the
// redraw. If it were swallowed here, the deletion would be announced as done.
void TablesScreen::erase(qint64 id)
{
    m_service.deleteTable(id);
}
