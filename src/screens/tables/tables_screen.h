#pragma once

#include "models/app_table.h"
#include "services/table_admin_service.h"

#include <QList>
#include <QWidget>

#include <optional>

class CardGrid;
class DatabaseHelper;
class ScreenFrame;
struct TableFormData;

// The "Tables" section: the dining tables by name, as a grid of cards showing each table's state,
// reference and QR token (selectable, to be copied), with a menu to edit or delete it and a button to
// create one. Changes reload the grid and report in the window's message bar.
class TablesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCardWidth = 340;
    static constexpr qreal kCardRatio = 1.28;
    static constexpr int kCardSpacing = 16;

    explicit TablesScreen(QWidget *parent = nullptr);
    explicit TablesScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    bool isLoading() const;
    // The cards of the tables shown, in their order.
    QList<QWidget *> tableCards() const;
    CardGrid *grid() const { return m_grid; }
    ScreenFrame *frame() const { return m_frame; }

Q_SIGNALS:
    // The list was read (or failed to be), and the screen shows it.
    void loaded();

private:
    void reload();
    void showTables(const QList<AppTable> &tables);
    QWidget *tableCard(const AppTable &table, QWidget *parent);
    void openForm(const std::optional<AppTable> &table);
    void save(std::optional<qint64> id, const TableFormData &data);
    void confirmDeletion(const AppTable &table);
    void remove(qint64 id);

    TableAdminService m_service;
    ScreenFrame *m_frame;
    CardGrid *m_grid = nullptr;
};
