#pragma once

#include "models/inventory_row.h"
#include "widgets/surface_card.h"

class QLabel;
class QPushButton;

// One product of the inventory: its name and reference, then three small boxes "Stock", "Réservé"
// and "Disponible" (whole numbers) and the "Ajuster" button, wrapping to the right when short of room.
class InventoryCard : public SurfaceCard {
    Q_OBJECT
public:
    explicit InventoryCard(const InventoryRow &row, QWidget *parent = nullptr);

    const InventoryRow &row() const { return m_row; }
    QPushButton *adjustButton() const { return m_adjust; }
    // The value shown in the box with this label ("Stock", "Réservé", "Disponible").
    QString metric(const QString &label) const;

Q_SIGNALS:
    void adjustRequested();

private:
    InventoryRow m_row;
    QPushButton *m_adjust;
    QList<std::pair<QString, QLabel *>> m_metrics;
};
