#pragma once

#include "models/inventory_row.h"
#include "services/stock_service.h"

#include <QList>
#include <QWidget>

class DatabaseHelper;
class EmptyState;
class InventoryCard;
class LazyCardColumn;
class ScreenFrame;

// The "Inventaire" section: for every product (by name) its stock, what live reservations hold and
// what is really available, and the "Ajuster" action that adds to or removes from the stock through
// StockService (each change logged in the inventory history). Loads when created and after each
// successful adjustment.
class InventoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit InventoryScreen(QWidget *parent = nullptr);
    explicit InventoryScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    bool isLoading() const;
    // The error panel after a failed load, else null.
    EmptyState *errorState() const;
    // The "Inventaire vide" panel, else null.
    EmptyState *emptyState() const { return m_empty; }
    // The cards created so far, in list order: a card is created when it comes near the view.
    QList<InventoryCard *> cards() const;
    // The card of the product with this name (created and scrolled to), else null.
    InventoryCard *cardFor(const QString &name);

Q_SIGNALS:
    // A load has ended, with the list or with the error panel.
    void loaded();

private:
    void reload();
    void load();
    void showRows(const QList<InventoryRow> &rows);
    void adjustStock(const InventoryRow &row);

    StockService m_stock;
    ScreenFrame *m_frame;
    EmptyState *m_empty = nullptr;
    LazyCardColumn *m_list = nullptr;
    QList<InventoryRow> m_rows;
};
