#include "screens/tables/tables_screen.h"

#include "common/errors.h"
#include "database/database_helper.h"
#include "screens/tables/table_form_dialog.h"
#include "widgets/action_menu_button.h"
#include "widgets/app_icons.h"
#include "widgets/card_grid.h"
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

TablesScreen::TablesScreen(QWidget *parent)
    : TablesScreen(DatabaseHelper::instance(), parent)
{
}

TablesScreen::TablesScreen(DatabaseHelper &database, QWidget *parent)
    : QWidget(parent)
    , m_service(database)
    , m_frame(new ScreenFrame(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    m_frame->showLoading();
    // Read on the next turn of the event loop so that the indicator is painted first.
    QTimer::singleShot(0, this, &TablesScreen::reload);
}

bool TablesScreen::isLoading() const
{
    return m_frame->isLoading();
}

QList<QWidget *> TablesScreen::tableCards() const
{
    return m_grid ? m_grid->cards() : QList<QWidget *>();
}

void TablesScreen::reload()
{
    const QScrollArea *previous = m_frame->scrollArea();
    const int scrolled = previous ? previous->verticalScrollBar()->value() : 0;
    try {
        showTables(m_service.listTables());
    } catch (const std::exception &error) {
        m_grid = nullptr;
        m_frame->showError(QStringLiteral("Impossible de charger les tables"), describeError(error));
        Q_EMIT loaded();
        return;
    }
    // A grid redrawn after a change stays where the user was.
    if (scrolled > 0) {
        QScrollArea *scroll = m_frame->scrollArea();
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
    }
    Q_EMIT loaded();
}

void TablesScreen::showTables(const QList<AppTable> &tables)
{
    QWidget *page = m_frame->newPage();
    QVBoxLayout *column = m_frame->pageLayout();
    column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    column->setSpacing(kCardSpacing);

    auto *header = new HeaderCard(QStringLiteral("Tables"),
        QStringLiteral("Configurez la salle et gardez un token QR propre pour chaque table active."), page);
    auto *create = new QPushButton(AppIcons::icon(AppIcon::Add, Theme::onPrimary()), QStringLiteral("Nouvelle table"));
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    header->addAction(create);
    column->addWidget(header);
    column->addSpacing(4);

    m_grid = nullptr;
    if (tables.isEmpty()) {
        auto *card = new SurfaceCard(page);
        auto *inside = new QVBoxLayout(card);
        inside->setContentsMargins(0, 8, 0, 8);
        inside->addWidget(new EmptyState(AppIcon::Table, QStringLiteral("Aucune table"),
            QStringLiteral("Ajoutez les tables de la salle pour preparer les QR codes."), card));
        column->addWidget(card);
    } else {
        m_grid = new CardGrid(kMaxCardWidth, kCardRatio, kCardSpacing, page);
        for (const AppTable &table : tables)
            m_grid->addCard(tableCard(table, m_grid));
        column->addWidget(m_grid);
    }
    column->addStretch(1);
    m_frame->showPage();
}

QWidget *TablesScreen::tableCard(const AppTable &table, QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setObjectName(QStringLiteral("tableCard"));
    card->setAccessibleName(table.name);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 10, 10, 18);
    column->setSpacing(8);

    // The name may wrap: the badge and the menu stay beside its first line.
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    QLabel *name = textLabel(table.name, Theme::font(18, QFont::ExtraBold), Theme::onSurface(), card);
    name->setContentsMargins(0, 7, 0, 0);
    top->addWidget(name, 1, Qt::AlignTop);
    auto *badgeColumn = new QVBoxLayout;
    badgeColumn->addSpacing(9);
    badgeColumn->addWidget(
        new StatusBadge(table.isActive ? QStringLiteral("active") : QStringLiteral("inactive"), card));
    badgeColumn->addStretch(1);
    top->addLayout(badgeColumn);
    auto *menu = new ActionMenuButton(card);
    menu->addEntry(QStringLiteral("Modifier"), QStringLiteral("edit"));
    menu->addEntry(QStringLiteral("Supprimer"), QStringLiteral("delete"));
    connect(menu, &ActionMenuButton::chosen, this, [this, table](const QString &value) {
        if (value == QLatin1String("edit"))
            openForm(table);
        else if (value == QLatin1String("delete"))
            confirmDeletion(table);
    });
    top->addWidget(menu, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *details = new QVBoxLayout;
    details->setContentsMargins(0, 0, 8, 0);
    details->setSpacing(6);
    const QString reference = table.reference.value_or(QString());
    details->addWidget(
        textLabel(QStringLiteral("Référence : %1").arg(reference.isEmpty() ? QStringLiteral("-") : reference),
            Theme::font(14, QFont::DemiBold), Theme::onSurface(), card));
    QLabel *token = textLabel(
        QStringLiteral("QR Token: %1").arg(table.qrToken), Theme::font(13), Theme::onSurfaceVariant(), card);
    token->setObjectName(QStringLiteral("qrToken"));
    token->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    token->setCursor(Qt::IBeamCursor);
    details->addWidget(token);
    column->addLayout(details);
    column->addStretch(1);
    auto *note = textLabel(QStringLiteral("Une table inactive ne doit plus accepter de commande. Le token QR reste "
                                          "stable tant que la table existe."),
        Theme::font(12), Theme::onSurfaceVariant(), card);
    note->setContentsMargins(0, 0, 8, 0);
    column->addWidget(note);
    return card;
}

void TablesScreen::openForm(const std::optional<AppTable> &table)
{
    const TableFormData start = table
        ? TableFormData {table->name, table->reference.value_or(QString()), table->isActive}
        : TableFormData {QString(), QString(), true};
    auto *dialog = new TableFormDialog(!table, start, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<qint64> id = table ? table->id : std::nullopt;
    connect(dialog, &QDialog::accepted, this, [this, dialog, id] { save(id, dialog->formData()); });
    dialog->open();
}

void TablesScreen::save(std::optional<qint64> id, const TableFormData &data)
{
    try {
        m_service.saveTable(id, data.name, data.reference, data.isActive);
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        return;
    }
    reload();
    MessageBar::showSuccess(this, id ? QStringLiteral("Table mise a jour.") : QStringLiteral("Table creee."));
}

void TablesScreen::confirmDeletion(const AppTable &table)
{
    if (!table.id)
        return;
    const qint64 id = *table.id;
    ConfirmDialog::ask(
        this, QStringLiteral("Supprimer la table"),
        QStringLiteral("Supprimer \"%1\" ? Cette action ne sera possible que si la table n a encore aucun historique.")
            .arg(table.name),
        QStringLiteral("Supprimer"), [this, id] { remove(id); }, true);
}

void TablesScreen::remove(qint64 id)
{
    try {
        m_service.deleteTable(id);
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        return;
    }
    reload();
    MessageBar::showSuccess(this, QStringLiteral("Table supprimee."));
}
