/*
 * Runs the order history screen: two filters, a chip that sums them up, and either the list or an
 * empty card. The first load() reads the table choices, builds the page and then reads the orders;
 * later loads read just the orders. Choosing a filter stores the value, remembers the focused
 * widget and reloads, and showOrders() brings chip, list and focus up to date together. m_chip
 * doubles as the sign that the page exists, so nothing may use the page's widgets before
 * buildPage() has run.
 */
#include "screens/orders/orders_screen.h"

#include "database/database_helper.h"
#include "database/database_readers.h"
#include "screens/orders/order_list_model.h"
#include "screens/orders/order_list_view.h"
#include "widgets/chip.h"
#include "widgets/empty_state.h"
#include "widgets/flow_layout.h"
#include "widgets/header_card.h"
#include "widgets/screen_frame.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kFilterMaxWidth = 260;
constexpr int kFilterMinWidth = 200;
constexpr int kListMinHeight = 280;

// Plain char strings hold UTF-8, as labels may have accents, so they are read with fromUtf8().
const char *const kAllStatuses = "Tous les statuts";
const char *const kAllTables = "Toutes les tables";

// The service statuses offered, with their text in the drop-down and in the chip.
struct StatusChoice {
    // The value is what the filter sends to the order service and what filterSummary() compares;
    // the label is only shown.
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
    column->setSpacing(Theme::kSpace2);
    auto *title = new QLabel(label, field);
    title->setFont(Theme::font(Theme::kFontLabel, QFont::DemiBold));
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

OrdersScreen::OrdersScreen(DatabaseHelper &database, QWidget *parent)
    : DataScreen(parent)
    , m_database(database)
{
}

// A status that matches no choice reads like no status at all. For example, "served" with
// "Terrasse" gives "Traitées • Terrasse", and no status with an empty table name gives "Tous les
// statuts • Toutes les tables".
QString OrdersScreen::filterSummary(const std::optional<QString> &serviceStatus, const QString &tableName)
{
    QString status = QString::fromUtf8(kAllStatuses);
    for (const StatusChoice &choice : kStatusChoices) {
        if (serviceStatus && *serviceStatus == QLatin1String(choice.value))
            status = QString::fromUtf8(choice.label);
    }
    return status + QStringLiteral(" • ") + (tableName.isEmpty() ? QString::fromUtf8(kAllTables) : tableName);
}

// m_chip is still null if reading the tables fails, so the title speaks of the filters; once the
// page is built, a failure can only come from the orders.
QString OrdersScreen::loadErrorTitle() const
{
    // The table choices are read once, with the first load; the orders at every load.
    return m_chip ? QStringLiteral("Impossible de charger les commandes")
                  : QStringLiteral("Impossible de charger les filtres");
}

void OrdersScreen::load()
{
    if (m_chip) {
        readOrders();
        return;
    }
    // The query uses the reader it is handed, not m_database. A failure here leaves m_chip null,
    // so the next load() starts again with the tables.
    readThenShow<QList<TableFilterOption>>(
        m_database.readers(), [](DatabaseHelper &reader) { return OrderService(reader).tableFilterOptions(); },
        [this](QList<TableFilterOption> tables) {
            // Kept after the page is built, because showOrders() looks up the chosen table's name
            // here.
            m_tables = std::move(tables);
            buildPage();
            readOrders();
        });
}

void OrdersScreen::readOrders()
{
    OrderListOptions options;
    options.serviceStatus = m_serviceStatus;
    options.tableId = m_tableId;
    // The options are captured by value, so a filter changed during the read does not alter the
    // query under way.
    readThenShow<QList<OrderDetails>>(
        m_database.readers(), [options](DatabaseHelper &reader) { return OrderService(reader).listOrders(options); },
        [this](QList<OrderDetails> orders) { showOrders(std::move(orders)); });
}

void OrdersScreen::buildPage()
{
    QWidget *page = frame()->newPage();
    QVBoxLayout *layout = frame()->pageLayout();

    m_header = new HeaderCard(QStringLiteral("Commandes"),
        QStringLiteral(
            "Filtrez les commandes par statut de service et par table pour retrouver plus vite la bonne file."),
        page);
    auto *filters = new QWidget(m_header);
    auto *row = new FlowLayout(filters, Theme::kSpace4, Theme::kSpace3);
    // The chip has no label above it; bottom alignment puts it level with the drop-downs rather
    // than with their labels.
    row->setLineAlignment(Qt::AlignBottom);

    m_statusFilter = labelledDropDown(QStringLiteral("Statut"), row, filters);
    // Added without item data: chooseStatus() and chooseTable() take the missing data to mean "no
    // filter".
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

    // activated() fires on the user's choice, even of the same entry, and not when code sets the
    // index, so filling the drop-downs starts no reload.
    connect(m_statusFilter, &QComboBox::activated, this, &OrdersScreen::chooseStatus);
    connect(m_tableFilter, &QComboBox::activated, this, &OrdersScreen::chooseTable);

    EmptyState *empty = addEmptyCard(AppIcon::Receipt, QStringLiteral("Aucune commande"),
        QStringLiteral("Aucune commande ne correspond aux filtres actuels."));
    // The surrounding card is kept rather than the EmptyState, so that hiding it hides the frame
    // as well.
    m_emptyCard = empty->parentWidget();
    m_emptyCard->hide();

    m_list = new OrderListView(page);
    m_list->setMinimumHeight(kListMinHeight);
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_list, 1);
    // While the list is visible its stretch factor takes the free height; when it is hidden, this
    // spacer is there to take it.
    layout->addStretch(0);
}

void OrdersScreen::chooseStatus(int index)
{
    const QVariant value = m_statusFilter->itemData(index);
    // "Traitées" carries "served" and filters by it; "Tous les statuts" has no data, so itemData()
    // is invalid and the filter is cleared.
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
    // The focus has to be noted before this call, since the page gives way to the progress
    // indicator.
    reload();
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

    // Taken before std::move() hands the list to the model, after which it can no longer be asked.
    const bool empty = orders.isEmpty();
    m_list->orderModel()->setOrders(std::move(orders));
    // A scroll position from the previous result would mean nothing in the new one.
    m_list->scrollToTop();
    m_list->setVisible(!empty);
    m_emptyCard->setVisible(empty);

    frame()->showPage();
    // The page comes back where the user left it: the filter just used gets the keyboard focus back.
    if (m_refocus && m_refocus->isVisibleTo(this))
        m_refocus->setFocus();
    m_refocus.clear();
}
