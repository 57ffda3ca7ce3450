#pragma once

#include "models/inventory_row.h"
#include "services/stock_service.h"
#include "widgets/data_screen.h"

#include <QList>

class DatabaseHelper;
class EmptyState;
class InventoryCard;
class LazyCardColumn;

// The "Inventaire" section: for every product (by name) its stock, what live reservations hold and
// what is really available, and the "Ajuster" action that adds to or removes from the stock through
// StockService (each change logged in the inventory history). Loads when created and after each
// successful adjustment.
class InventoryScreen : public DataScreen {
    Q_OBJECT
public:
    explicit InventoryScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    // The "Inventaire vide" panel, else null.
    EmptyState *emptyState() const { return m_empty; }
    // The cards created so far, in list order: a card is created when it comes near the view.
    QList<InventoryCard *> cards() const;
    // The card of the product with this name (created and scrolled to), else null.
    InventoryCard *cardFor(const QString &name);

private:
    void load() override;
    void showRows(const QList<InventoryRow> &rows);
    QString loadErrorTitle() const override;
    void forgetPage() override;
    void adjustStock(const InventoryRow &row);

    DatabaseHelper &m_database;
    StockService m_stock;
    EmptyState *m_empty = nullptr;
    LazyCardColumn *m_list = nullptr;
    QList<InventoryRow> m_rows;
};
