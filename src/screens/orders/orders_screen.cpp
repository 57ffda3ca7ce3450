#include "screens/orders/orders_screen.h"

#include "common/errors.h"
#include "database/database_helper.h"
#include "screens/orders/order_list_model.h"
#include "screens/orders/order_list_view.h"
#include "widgets/chip.h"
#include "widgets/empty_state.h"
#include "widgets/flow_layout.h"
#include "widgets/header_card.h"
#include "widgets/screen_frame.h"
#include "widgets/surface_card.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int kFilterMaxWidth = 260;
constexpr int kFilterMinWidth = 200;
constexpr int kListMinHeight = 280;

const char *const kAllStatuses = "Tous les statuts";
const char *const kAllTables = "Toutes les tables";

// The service statuses offered, with their text in the drop-down and in the chip.
struct StatusChoice {
    const char *value;
    const char *label;
};
constexpr StatusChoice kStatusChoices[] = {{"pending", "En attente"}, {"served", "Traitées"}};

// A drop-down with its label above it; the label is the field's buddy and its accessible name.
QComboBox *labelledDropDown(const QString &label, FlowLayout *row, QWidget *parent)
{
    auto *field = new QWidget(parent);
    auto *column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = new QLabel(label, field);
    title->setFont(Theme::font(13, QFont::DemiBold));
    title->setTextFormat(Qt::PlainText);
    auto *combo = new QComboBox(field);
    combo->setAccessibleName(label);
    combo->setMinimumWidth(kFilterMinWidth);
    combo->setMaximumWidth(kFilterMaxWidth);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    title->setBuddy(combo);
    column->addWidget(title);
    column->addWidget(combo);
    field->setMaximumWidth(kFilterMaxWidth);
    row->addWidget(field);
    return combo;
}

} // namespace

OrdersScreen::OrdersScreen(QWidget *parent)
    : OrdersScreen(DatabaseHelper::instance(), parent)
{
}

OrdersScreen::OrdersScreen(DatabaseHelper &database, QWidget *parent)
    : QWidget(parent)
    , m_orders(database)
    , m_frame(new ScreenFrame(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    m_frame->showLoading();
    // Both loads run once the screen has shown its progress indicator.
    const int generation = ++m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        loadTables();
    });
}

QString OrdersScreen::filterSummary(const std::optional<QString> &serviceStatus, const QString &tableName)
{
    QString status = QString::fromUtf8(kAllStatuses);
    for (const StatusChoice &choice : kStatusChoices) {
        if (serviceStatus && *serviceStatus == QLatin1String(choice.value))
            status = QString::fromUtf8(choice.label);
    }
    return status + QStringLiteral(" • ") + (tableName.isEmpty() ? QString::fromUtf8(kAllTables) : tableName);
}

bool OrdersScreen::isLoading() const
{
    return m_frame->isLoading();
}

EmptyState *OrdersScreen::errorState() const
{
    return m_frame->errorState();
}

void OrdersScreen::loadTables()
{
    try {
        m_tables = m_orders.tableFilterOptions();
    } catch (const std::exception &error) {
        showFailure(QStringLiteral("Impossible de charger les filtres"), error);
        return;
    }
    buildPage();
    loadOrders();
}

void OrdersScreen::buildPage()
{
    QWidget *page = m_frame->newPage();
    QVBoxLayout *layout = m_frame->pageLayout();

    m_header = new HeaderCard(QStringLiteral("Commandes"),
        QStringLiteral(
            "Filtrez les commandes par statut de service et par table pour retrouver plus vite la bonne file."),
        page);
    auto *filters = new QWidget(m_header);
    auto *row = new FlowLayout(filters, 16, 12);
    row->setLineAlignment(Qt::AlignBottom);

    m_statusFilter = labelledDropDown(QStringLiteral("Statut"), row, filters);
    m_statusFilter->addItem(QString::fromUtf8(kAllStatuses));
    for (const StatusChoice &choice : kStatusChoices)
        m_statusFilter->addItem(QString::fromUtf8(choice.label), QString::fromLatin1(choice.value));

    m_tableFilter = labelledDropDown(QStringLiteral("Table"), row, filters);
    m_tableFilter->addItem(QString::fromUtf8(kAllTables));
    for (const TableFilterOption &table : std::as_const(m_tables))
        m_tableFilter->addItem(table.name, table.id);

    m_chip = new Chip(AppIcon::FilterList, filterSummary(std::nullopt, {}), filters);
    row->addWidget(m_chip);
    m_header->addRow(filters);
    layout->addWidget(m_header);

    connect(m_statusFilter, &QComboBox::activated, this, &OrdersScreen::chooseStatus);
    connect(m_tableFilter, &QComboBox::activated, this, &OrdersScreen::chooseTable);

    auto *emptyCard = new SurfaceCard(page);
    emptyCard->setAccessibleName(QStringLiteral("Aucune commande"));
    auto *emptyColumn = new QVBoxLayout(emptyCard);
    emptyColumn->setContentsMargins(24, 28, 24, 28);
    emptyColumn->addWidget(new EmptyState(AppIcon::Receipt, QStringLiteral("Aucune commande"),
        QStringLiteral("Aucune commande ne correspond aux filtres actuels."), emptyCard));
    emptyCard->hide();
    m_emptyCard = emptyCard;
    layout->addWidget(emptyCard);

    m_list = new OrderListView(page);
    m_list->setMinimumHeight(kListMinHeight);
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_list, 1);
    layout->addStretch(0);
}

void OrdersScreen::chooseStatus(int index)
{
    const QVariant value = m_statusFilter->itemData(index);
    m_serviceStatus = value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    refreshOrders();
}

void OrdersScreen::chooseTable(int index)
{
    const QVariant value = m_tableFilter->itemData(index);
    m_tableId = value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
    refreshOrders();
}

void OrdersScreen::refreshOrders()
{
    // Only the progress indicator while the list loads again; the latest choice wins.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        m_refocus = focused;
    m_frame->showLoading();
    const int generation = ++m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            loadOrders();
    });
}

void OrdersScreen::loadOrders()
{
    OrderListOptions options;
    options.serviceStatus = m_serviceStatus;
    options.tableId = m_tableId;
    QList<OrderDetails> orders;
    try {
        orders = m_orders.listOrders(options);
    } catch (const std::exception &error) {
        showFailure(QStringLiteral("Impossible de charger les commandes"), error);
        return;
    }
    showOrders(std::move(orders));
}

void OrdersScreen::showOrders(QList<OrderDetails> orders)
{
    QString tableName;
    if (m_tableId) {
        for (const TableFilterOption &table : std::as_const(m_tables)) {
            if (table.id == *m_tableId)
                tableName = table.name;
        }
    }
    m_chip->setText(filterSummary(m_serviceStatus, tableName));

    const bool empty = orders.isEmpty();
    m_list->orderModel()->setOrders(std::move(orders));
    m_list->scrollToTop();
    m_list->setVisible(!empty);
    m_emptyCard->setVisible(empty);

    m_frame->showPage();
    // The page comes back where the user left it: the filter just used gets the keyboard focus back.
    if (m_refocus && m_refocus->isVisibleTo(this))
        m_refocus->setFocus();
    m_refocus.clear();
    Q_EMIT loaded();
}

void OrdersScreen::showFailure(const QString &title, const std::exception &error)
{
    m_frame->showError(title, describeError(error));
    Q_EMIT loaded();
}
