#pragma once

#include "services/inventory_history_service.h"
#include "widgets/titled_card.h"

#include <optional>

class DatabaseHelper;
class QLabel;

// "Historique inventaire": how many months the stock movements are kept, and the form to change it.
// A rule that cannot be read shows the default with the reason.
class RetentionCard : public TitledCard {
    Q_OBJECT
public:
    explicit RetentionCard(DatabaseHelper &database, QWidget *parent = nullptr);

    QLabel *retentionText() const { return m_text; }
    QLabel *retentionError() const { return m_error; }

private:
    void load();
    void refresh();
    void openDialog();
    void save(int months);

    InventoryHistoryService m_history;
    int m_months = InventoryHistoryService::kDefaultRetentionMonths;
    std::optional<QString> m_loadError;
    QLabel *m_text;
    QLabel *m_error;
};
