#pragma once

#include "models/csv_export.h"
#include "reports/day_closing_export_service.h"
#include "reports/inventory_history_export_service.h"
#include "reports/order_history_export_service.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>

class DatabaseHelper;
class HistoryExportCard;
class QFileDialog;

// The "Export" section: three cards that save the order history, the inventory history and the
// closings of the day of one shared, inclusive range of days as CSV files chosen through the platform's save dialog.
// Each card is busy only during its own export; the save dialogs do not block the window, so both exports can run at
// once. The rows are read and the file's text made off the event loop; a screen left during an export
// reports nothing.
class OrderHistoryExportScreen : public QWidget {
    Q_OBJECT
public:
    // The earliest day the date pickers offer.
    static QDate firstSelectableDay() { return {2020, 1, 1}; }

    explicit OrderHistoryExportScreen(DatabaseHelper &database, QWidget *parent = nullptr);
    ~OrderHistoryExportScreen() override;

    QDate fromDate() const { return m_fromDate; }
    QDate toDate() const { return m_toDate; }
    HistoryExportCard *orderCard() const { return m_orders.card; }
    HistoryExportCard *inventoryCard() const { return m_inventory.card; }
    HistoryExportCard *closingsCard() const { return m_closings.card; }

private:
    enum class SaveOutcome { Written, Cancelled };

    // What differs between the two cards.
    struct Export {
        HistoryExportCard *card = nullptr;
        QString dialogTitle;
        QString successText; // "%1" stands for the number of rows
        QString emptyText;
        // Runs on a worker, on its read-only connection.
        std::function<CsvExport(DatabaseHelper &, QDate, QDate)> read;
        // Runs on the loop first, through the file's owner (what must be written before the read).
        std::function<void()> prepare;
        QPointer<QFileDialog> dialog;
    };

    void pickDate(bool start);
    void setRange(QDate from, QDate to);
    void exportOrderCsv();
    void exportInventoryCsv();
    void exportClosingsCsv();
    void exportCsv(Export &job);
    // Asks where to save and writes the bytes there; onDone gets the outcome, or the write failure's
    // text. Never called back once the screen is gone.
    void saveCsvFile(Export &job, const QString &fileName, const QByteArray &bytes,
        std::function<void(SaveOutcome, const QString &)> onDone);

    DatabaseHelper &m_database;
    QDate m_fromDate;
    QDate m_toDate;
    Export m_orders;
    Export m_inventory;
    Export m_closings;
};
