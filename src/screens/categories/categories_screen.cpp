/*
 * Supplies the category-specific parts of a generic record list: its texts, the reading of
 * records, the card for one category, the starting values of the form, and saving and deleting.
 * The base class drives these overrides, and the form data passes from formStart through the
 * dialog to store. The category service does the reading and writing of categories, while a
 * StationService is created on the spot wherever station names are needed.
 */
#include "screens/categories/categories_screen.h"

#include "database/database_helper.h"
#include "services/station_service.h"
#include "widgets/status_badge.h"
#include "widgets/surface_card.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// The %1 in deleteQuestion is a QString::arg placeholder that is left open here.
RecordListTexts categoryTexts()
{
    return {
        .title = QStringLiteral("Catégories"),
        .subtitle
        = QStringLiteral("Organisez le menu, réglez l’ordre d’affichage et activez seulement les familles visibles."),
        .createLabel = QStringLiteral("Nouvelle catégorie"),
        .emptyIcon = AppIcon::Category,
        .emptyTitle = QStringLiteral("Aucune catégorie"),
        .emptyMessage = QStringLiteral("Créez votre première catégorie pour structurer le menu."),
        .loadError = QStringLiteral("Impossible de charger les catégories"),
        .deleteTitle = QStringLiteral("Supprimer la catégorie"),
        .deleteQuestion
        = QStringLiteral("Supprimer \"%1\" ? Cette action est définitive si aucun produit n’y est rattaché."),
        .created = QStringLiteral("Catégorie créée."),
        .updated = QStringLiteral("Catégorie mise à jour."),
        .deleted = QStringLiteral("Catégorie supprimée."),
    };
}

} // namespace

CategoriesScreen::CategoriesScreen(DatabaseHelper &database, QWidget *parent)
    : RecordListScreen(categoryTexts(), {.cardSpacing = Theme::kSpace4, .gapBelowHeader = Theme::kSpace2}, parent)
    , m_database(database)
    , m_service(database)
{
}

QList<Category> CategoriesScreen::readRecords()
{
    return m_service.listCategories();
}

QWidget *CategoriesScreen::recordCard(const Category &category, QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setObjectName(QStringLiteral("categoryCard"));
    card->setAccessibleName(category.name);

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(Theme::kSpace6, Theme::kSpace4, Theme::kSpace4, Theme::kSpace4);
    row->setSpacing(Theme::kSpace4);

    // Created without a parent: the layout gets one when it is added to the row below. The name
    // hides the function categoryTexts within this method.
    auto *categoryTexts = new QVBoxLayout;
    categoryTexts->setSpacing(Theme::kSpace1);
    categoryTexts->addWidget(
        textLabel(category.name, Theme::font(Theme::kFontTitleSmall, QFont::ExtraBold), Theme::onSurface(), card));
    categoryTexts->addWidget(textLabel(QStringLiteral("Ordre d’affichage : %1").arg(category.displayOrder),
        Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), card));
    // A category without a station, or whose station id is no longer found, falls back to "poste
    // de secours" on its card. The lookup is made once per card that has a station id.
    const std::optional<Station> station
        = category.stationId ? StationService(m_database).stationById(*category.stationId) : std::nullopt;
    categoryTexts->addWidget(
        textLabel(QStringLiteral("Poste : ") + (station ? station->name : QStringLiteral("poste de secours")),
            Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), card));
    // The stretch of 1 gives the texts all the spare width, which keeps the badge and the menu at
    // the right edge.
    row->addLayout(categoryTexts, 1);

    row->addWidget(new StatusBadge(category.isActive ? QStringLiteral("active") : QStringLiteral("inactive"), card), 0,
        Qt::AlignVCenter);
    row->addWidget(actionMenu(category, card), 0, Qt::AlignVCenter);
    return card;
}

CategoryFormData CategoriesScreen::formStart(const std::optional<Category> &category) const
{
    // The fallback first: the form names it beside "Poste de secours".
    QList<QPair<qint64, QString>> stations;
    // The other stations keep the order of the service. With Bar, Cuisine as fallback and Grill,
    // the form receives Cuisine, Bar, Grill.
    for (const Station &station : StationService(m_database).listStations()) {
        if (station.isFallback)
            stations.prepend({station.id, station.name});
        else
            stations.append({station.id, station.name});
    }
    // A new category starts at order 0, active and without a station of its own.
    if (!category)
        return {QString(), QStringLiteral("0"), true, std::nullopt, stations};
    return {category->name, QString::number(category->displayOrder), category->isActive, category->stationId, stations};
}

void CategoriesScreen::store(std::optional<qint64> id, const CategoryFormData &data)
{
    // The order arrives as text and is parsed with the same function the form validates with, so
    // data accepted there gives a number of zero or more here.
    const Category saved = m_service.saveCategory(
        id, data.name, CategoryFormDialog::parseDisplayOrder(data.displayOrder), data.isActive);
    // An empty station list means the form had no station box, so the missing stationId is not a
    // choice and must not overwrite what is stored. The id comes from the saved record because a
    // new category has none before it.
    if (!data.stations.isEmpty() && saved.id)
        m_service.setCategoryStation(*saved.id, data.stationId);
}

void CategoriesScreen::erase(qint64 id)
{
    m_service.deleteCategory(id);
}
