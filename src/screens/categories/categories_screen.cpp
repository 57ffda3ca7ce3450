#include "screens/categories/categories_screen.h"

#include "common/errors.h"
#include "database/database_helper.h"
#include "screens/categories/category_form_dialog.h"
#include "widgets/action_menu_button.h"
#include "widgets/app_icons.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/header_card.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/status_badge.h"
#include "widgets/surface_card.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kPagePadding = 24;
constexpr int kCardSpacing = 14;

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

} // namespace

CategoriesScreen::CategoriesScreen(QWidget *parent)
    : CategoriesScreen(DatabaseHelper::instance(), parent)
{
}

CategoriesScreen::CategoriesScreen(DatabaseHelper &database, QWidget *parent)
    : QWidget(parent)
    , m_service(database)
    , m_frame(new ScreenFrame(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    m_frame->showLoading();
    // Read on the next turn of the event loop so that the indicator is painted first.
    QTimer::singleShot(0, this, &CategoriesScreen::reload);
}

bool CategoriesScreen::isLoading() const
{
    return m_frame->isLoading();
}

QList<QWidget *> CategoriesScreen::categoryCards() const
{
    return m_cards;
}

void CategoriesScreen::reload()
{
    const QScrollArea *previous = m_frame->scrollArea();
    const int scrolled = previous ? previous->verticalScrollBar()->value() : 0;
    try {
        showCategories(m_service.listCategories());
    } catch (const std::exception &error) {
        m_cards.clear();
        m_frame->showError(QStringLiteral("Impossible de charger les catégories"), describeError(error));
        Q_EMIT loaded();
        return;
    }
    // A list redrawn after a change stays where the user was.
    if (scrolled > 0) {
        QScrollArea *scroll = m_frame->scrollArea();
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
    }
    Q_EMIT loaded();
}

void CategoriesScreen::showCategories(const QList<Category> &categories)
{
    QWidget *page = m_frame->newPage();
    QVBoxLayout *column = m_frame->pageLayout();
    column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    column->setSpacing(kCardSpacing);

    auto *header = new HeaderCard(QStringLiteral("Catégories"),
        QStringLiteral("Organisez le menu, réglez l’ordre d’affichage et activez seulement les familles visibles."),
        page);
    auto *create
        = new QPushButton(AppIcons::icon(AppIcon::Add, Theme::onPrimary()), QStringLiteral("Nouvelle catégorie"));
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    header->addAction(create);
    column->addWidget(header);
    column->addSpacing(6);

    m_cards.clear();
    if (categories.isEmpty()) {
        auto *card = new SurfaceCard(page);
        auto *inside = new QVBoxLayout(card);
        inside->setContentsMargins(0, 8, 0, 8);
        inside->addWidget(new EmptyState(AppIcon::Category, QStringLiteral("Aucune catégorie"),
            QStringLiteral("Créez votre première catégorie pour structurer le menu."), card));
        column->addWidget(card);
    }
    for (const Category &category : categories) {
        QWidget *card = categoryCard(category, page);
        m_cards.append(card);
        column->addWidget(card);
    }
    column->addStretch(1);
    m_frame->showPage();
}

QWidget *CategoriesScreen::categoryCard(const Category &category, QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setObjectName(QStringLiteral("categoryCard"));
    card->setAccessibleName(category.name);

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(22, 18, 14, 18);
    row->setSpacing(14);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(textLabel(category.name, Theme::font(18, QFont::ExtraBold), Theme::onSurface(), card));
    texts->addWidget(textLabel(QStringLiteral("Ordre d’affichage : %1").arg(category.displayOrder), Theme::font(14),
        Theme::onSurfaceVariant(), card));
    row->addLayout(texts, 1);

    row->addWidget(new StatusBadge(category.isActive ? QStringLiteral("active") : QStringLiteral("inactive"), card), 0,
        Qt::AlignVCenter);
    auto *menu = new ActionMenuButton(card);
    menu->addEntry(QStringLiteral("Modifier"), QStringLiteral("edit"));
    menu->addEntry(QStringLiteral("Supprimer"), QStringLiteral("delete"));
    connect(menu, &ActionMenuButton::chosen, this, [this, category](const QString &value) {
        if (value == QLatin1String("edit"))
            openForm(category);
        else if (value == QLatin1String("delete"))
            confirmDeletion(category);
    });
    row->addWidget(menu, 0, Qt::AlignVCenter);
    return card;
}

void CategoriesScreen::openForm(const std::optional<Category> &category)
{
    const CategoryFormData start = category
        ? CategoryFormData {category->name, QString::number(category->displayOrder), category->isActive}
        : CategoryFormData {QString(), QStringLiteral("0"), true};
    auto *dialog = new CategoryFormDialog(!category, start, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<qint64> id = category ? category->id : std::nullopt;
    connect(dialog, &QDialog::accepted, this, [this, dialog, id] { save(id, dialog->formData()); });
    dialog->open();
}

void CategoriesScreen::save(std::optional<qint64> id, const CategoryFormData &data)
{
    try {
        m_service.saveCategory(id, data.name, CategoryFormDialog::parseDisplayOrder(data.displayOrder), data.isActive);
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        return;
    }
    reload();
    MessageBar::showSuccess(this, id ? QStringLiteral("Catégorie mise à jour.") : QStringLiteral("Catégorie créée."));
}

void CategoriesScreen::confirmDeletion(const Category &category)
{
    if (!category.id)
        return;
    const qint64 id = *category.id;
    ConfirmDialog::ask(
        this, QStringLiteral("Supprimer la catégorie"),
        QStringLiteral("Supprimer \"%1\" ? Cette action est définitive si aucun produit n’y est rattaché.")
            .arg(category.name),
        QStringLiteral("Supprimer"), [this, id] { remove(id); }, true);
}

void CategoriesScreen::remove(qint64 id)
{
    try {
        m_service.deleteCategory(id);
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        return;
    }
    reload();
    MessageBar::showSuccess(this, QStringLiteral("Catégorie supprimée."));
}
