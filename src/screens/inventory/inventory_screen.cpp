#include "screens/inventory/inventory_screen.h"

#include "common/errors.h"
#include "database/database_helper.h"
#include "screens/inventory/inventory_card.h"
#include "screens/inventory/stock_adjustment_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/header_card.h"
#include "widgets/lazy_card_column.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/surface_card.h"

#include <QTimer>
#include <QVBoxLayout>

InventoryScreen::InventoryScreen(QWidget *parent)
    : InventoryScreen(DatabaseHelper::instance(), parent)
{
}

InventoryScreen::InventoryScreen(DatabaseHelper &database, QWidget *parent)
    : QWidget(parent)
    , m_stock(database)
    , m_frame(new ScreenFrame(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    reload();
}

bool InventoryScreen::isLoading() const
{
    return m_frame->isLoading();
}

EmptyState *InventoryScreen::errorState() const
{
    return m_frame->errorState();
}

QList<InventoryCard *> InventoryScreen::cards() const
{
    QList<InventoryCard *> cards;
    if (m_list) {
        for (QWidget *widget : m_list->createdWidgets())
            cards.append(static_cast<InventoryCard *>(widget));
    }
    return cards;
}

InventoryCard *InventoryScreen::cardFor(const QString &name)
{
    for (int i = 0; m_list && i < m_rows.size(); ++i) {
        if (m_rows.at(i).name == name)
            return static_cast<InventoryCard *>(m_list->ensureVisible(i));
    }
    return nullptr;
}

void InventoryScreen::reload()
{
    m_frame->showLoading();
    // Query on the next turn of the event loop so that the indicator can be painted first.
    QTimer::singleShot(0, this, &InventoryScreen::load);
}

void InventoryScreen::load()
{
    try {
        showRows(m_stock.inventoryRows());
    } catch (const std::exception &error) {
        m_rows.clear();
        m_list = nullptr;
        m_empty = nullptr;
        m_frame->showError(QStringLiteral("Impossible de charger l’inventaire"), describeError(error));
    }
    Q_EMIT loaded();
}

void InventoryScreen::showRows(const QList<InventoryRow> &rows)
{
    QWidget *page = m_frame->newPage();
    QVBoxLayout *column = m_frame->pageLayout();
    m_rows = rows;
    m_list = nullptr;
    m_empty = nullptr;

    column->addWidget(new HeaderCard(QStringLiteral("Inventaire"),
        QStringLiteral("Ajustez rapidement les stocks sans perdre la vision du disponible réel après réservations."),
        page));

    if (rows.isEmpty()) {
        auto *card = new SurfaceCard(page);
        auto *inside = new QVBoxLayout(card);
        inside->setContentsMargins(24, 32, 24, 32);
        m_empty = new EmptyState(AppIcon::Inventory, QStringLiteral("Inventaire vide"),
            QStringLiteral("Le stock apparaîtra ici dès que des produits seront créés."), card);
        inside->addWidget(m_empty);
        column->addWidget(card);
    } else {
        m_list = new LazyCardColumn(ScreenFrame::kBlockSpacing, page);
        m_list->setItems(int(rows.size()), [this](int index, QWidget *parent) -> QWidget * {
            const InventoryRow row = m_rows.at(index);
            auto *card = new InventoryCard(row, parent);
            connect(card, &InventoryCard::adjustRequested, this, [this, row] { adjustStock(row); });
            return card;
        });
        column->addWidget(m_list);
    }
    column->addStretch(1);
    m_frame->showPage();
}

void InventoryScreen::adjustStock(const InventoryRow &row)
{
    auto *dialog = new StockAdjustmentDialog(row.name, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const qint64 productId = row.productId;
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
