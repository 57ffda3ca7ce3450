#pragma once

#include "models/app_table.h"
#include "screens/shared/record_list_screen.h"
#include "screens/tables/table_form_dialog.h"
#include "services/table_admin_service.h"

class DatabaseHelper;

// The "Tables" section: the dining tables by name, as a grid of cards showing each table's state,
// reference and QR token (selectable, to be copied), with a menu to edit or delete it and a button to
// create one.
class TablesScreen : public RecordListScreen<AppTable, TableFormDialog> {
    Q_OBJECT
public:
    static constexpr int kMaxCardWidth = 340;
    static constexpr qreal kCardRatio = 1.28;
    static constexpr int kCardSpacing = Theme::kSpace4;

    explicit TablesScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    // The cards of the tables shown, in their order.
    QList<QWidget *> tableCards() const { return cards(); }

private:
    QList<AppTable> readRecords() override;
    QWidget *recordCard(const AppTable &table, QWidget *parent) override;
    TableFormData formStart(const std::optional<AppTable> &table) const override;
    void store(std::optional<qint64> id, const TableFormData &data) override;
    void erase(qint64 id) override;

    TableAdminService m_service;
};
