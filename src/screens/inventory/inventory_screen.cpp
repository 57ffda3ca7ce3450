/*
 * Reads the inventory, shows it as a column of cards created on demand, and carries out the
 * adjustments. load() reads the rows and passes them to showRows(), which builds a new page; a
 * card's button leads to adjustStock(), whose accepted dialog writes through m_stock and then
 * reloads. m_rows, m_list and m_empty describe the page on show and must change together.
 */
#include "screens/inventory/inventory_screen.h"

#include "database/database_helper.h"
#include "database/database_readers.h"
#include "screens/inventory/inventory_card.h"
#include "screens/inventory/stock_adjustment_dialog.h"
#include "widgets/header_card.h"
#include "widgets/lazy_card_column.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"

#include <QVBoxLayout>

InventoryScreen::InventoryScreen(DatabaseHelper &database, QWidget *parent)
    : DataScreen(parent)
    , m_database(database)
    , m_stock(database)
{
}

QList<InventoryCard *> InventoryScreen::cards() const
{
    QList<InventoryCard *> cards;
    if (m_list) {
        // The cast holds because the factory given to setItems() in showRows() creates nothing but
        // InventoryCard.
        for (QWidget *widget : m_list->createdWidgets())
            cards.append(static_cast<InventoryCard *>(widget));
    }
    return cards;
}

InventoryCard *InventoryScreen::cardFor(const QString &name)
{
    // A position in m_rows is also the position in m_list, as both come from the same rows. With
    // duplicate names the first one wins; without a list the loop never starts.
    for (int i = 0; m_list && i < m_rows.size(); ++i) {
        if (m_rows.at(i).name == name)
            return static_cast<InventoryCard *>(m_list->ensureVisible(i));
    }
    return nullptr;
}

QString InventoryScreen::loadErrorTitle() const
{
    return QStringLiteral("Impossible de charger l’inventaire");
}

void InventoryScreen::forgetPage()
{
    m_rows.clear();
    m_list = nullptr;
    m_empty = nullptr;
}

void InventoryScreen::load()
{
    // The query builds its own StockService on the reader it receives instead of using m_stock,
    // which is bound to m_database.
    readThenShow<QList<InventoryRow>>(
        m_database.readers(), [](DatabaseHelper &reader) { return StockService(reader).inventoryRows(); },
        [this](const QList<InventoryRow> &rows) { showRows(rows); });
}

void InventoryScreen::showRows(const QList<InventoryRow> &rows)
{
    QWidget *page = frame()->newPage();
    QVBoxLayout *column = frame()->pageLayout();
    // Must be filled before setItems(): the factory looks rows up here whenever a card is created,
    // which may be long after this method has returned.
    m_rows = rows;
    m_list = nullptr;
    m_empty = nullptr;

    column->addWidget(new HeaderCard(QStringLiteral("Inventaire"),
        QStringLiteral("Ajustez rapidement les stocks sans perdre la vision du disponible réel après réservations."),
        page));

    if (rows.isEmpty()) {
        m_empty = addEmptyCard(AppIcon::Inventory, QStringLiteral("Inventaire vide"),
            QStringLiteral("Le stock apparaîtra ici dès que des produits seront créés."));
    } else {
        m_list = new LazyCardColumn(ScreenFrame::kBlockSpacing, page);
        m_list->setItems(int(rows.size()), [this](int index, QWidget *parent) -> QWidget * {
            const InventoryRow row = m_rows.at(index);
            auto *card = new InventoryCard(row, parent);
            // The handler holds its own copy of the row, so it never points into m_rows, which a
            // reload replaces.
            connect(card, &InventoryCard::adjustRequested, this, [this, row] { adjustStock(row); });
            return card;
        });
        column->addWidget(m_list);
    }
    column->addStretch(1);
    frame()->showPage();
}

void InventoryScreen::adjustStock(const InventoryRow &row)
{
    // The figures of the moment: baskets come and go while the list stays as it was loaded.
    double stock = row.stockQuantity;
    double reserved = row.reservedQuantity;
    try {
        reserved = m_stock.reservedQuantityForProduct(row.productId);
        // The stock is rebuilt from its two parts: 7 available and 3 reserved give 10.
        stock = m_stock.availableQuantityForProduct(row.productId) + reserved;
    } catch (const std::exception &) {
        // The adjustment itself reports what went wrong; the dialog keeps the figures of the list.
    }
    auto *dialog = new StockAdjustmentDialog(row.name, stock, reserved, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const qint64 productId = row.productId;
    // open() returns at once, so the handler takes the product id by value. The dialog can still
    // be read here, since closing deletes it through the event loop.
    connect(dialog, &QDialog::accepted, this, [this, dialog, productId] {
        try {
            m_stock.adjustStock(productId, dialog->signedChange());
        } catch (const std::exception &error) {
            MessageBar::showError(this, error);
            return;
        }
        reload();
        MessageBar::showSuccess(this, QStringLiteral("Stock mis à jour."));
    });
    dialog->open();
}
