#pragma once

#include "models/day_closing.h"
#include "reports/daily_summary_service.h"
#include "reports/day_closing_service.h"
#include "widgets/data_screen.h"

#include <QDate>
#include <QList>
#include <QPointer>

class BarRow;
class CardGrid;
class Chip;
class ClosingsPanel;
class DatabaseHelper;
class ProgressTrack;
class QBoxLayout;
class QPushButton;
class QTimer;
class TotalSummaryCard;

// The "Resume du jour" section: the figures of one calendar day (today when the screen opens, or a
// past day picked in the calendar), the progress of service, the products out of stock, the best
// sellers and the sales per table; the day can be closed (its takings by way of payment against the
// cash counted), and the saved closings are listed with their PDF. The figures are read off the event
// loop while the progress indicator shows; a screen left meanwhile is never called back, and the
// figures of a day picked before another one are never shown.
class DailySummaryScreen : public DataScreen {
    Q_OBJECT
public:
    // The earliest day the date picker offers.
    static QDate firstSelectableDay() { return {2020, 1, 1}; }
    // Below this page width the paired cards stand one above the other.
    static constexpr int kPairsSideBySideFrom = 760;

    explicit DailySummaryScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    QDate selectedDate() const { return m_selectedDate; }
    // The page's pieces while a summary is shown, else null or empty.
    Chip *dateChip() const;
    QPushButton *dateButton() const;
    QList<TotalSummaryCard *> cards() const { return m_cards; }
    ProgressTrack *serviceBar() const;
    QList<BarRow *> bestSellerRows() const { return m_bestSellers; }
    QPushButton *closeDayButton() const;
    ClosingsPanel *closingsPanel() const;
    // Cards per row at the current window width (0 while no summary is shown).
    int cardColumns() const;

    // The service rate: served ÷ (pending + served), 0 when there is neither.
    static qreal serviceRate(const DailySummary &summary);

Q_SIGNALS:
    // A closing's PDF was saved, refused or given up.
    void closingPdfFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadSummary();
    void load() override;
    QString loadErrorTitle() const override;
    void pickSummaryDate();
    // Opens the closing form of the shown day; a day already closed is replaced only once confirmed.
    // `changed`: the figures moved since the dialog was last shown; it opens again saying so.
    void startClosing(bool changed = false);
    // Saves exactly `shown`, the figures of the dialog; when the day changed since, opens it again.
    void saveClosing(
        const QDate &day, double countedCash, const QString &note, bool replaceExisting, const DayClosingTotals &shown);
    void exportClosingPdf(const DayClosing &closing);
    void showSummary(const DailySummary &summary, const QList<DayClosing> &closings);
    // The chip tells whether the shown day is today, decided anew at each call.
    void refreshDateChip();
    void arrangePairs();

    QWidget *headerBlock(QWidget *page);
    QWidget *cardGrid(const DailySummary &summary, QWidget *page);
    QWidget *serviceCard(const DailySummary &summary, QWidget *page);
    QWidget *outOfStockCard(const DailySummary &summary, QWidget *page);
    QWidget *bestSellersPanel(const DailySummary &summary, QWidget *page);
    QWidget *tableSalesPanel(const DailySummary &summary, QWidget *page);
    QWidget *preparationPanel(const DailySummary &summary, QWidget *page);

    DatabaseHelper &m_database;
    DayClosingService m_closings;
    QDate m_selectedDate;
    QDate m_announcedClosing; // the closing whose saving the message bar tells, until the list shows it
    QTimer *m_dayWatch;
    QPointer<Chip> m_dateChip;
    QPointer<QPushButton> m_dateButton;
    QPointer<QPushButton> m_closeButton;
    QPointer<ClosingsPanel> m_closingsPanel;
    QPointer<CardGrid> m_grid;
    QPointer<ProgressTrack> m_serviceBar;
    QList<TotalSummaryCard *> m_cards;
    QList<BarRow *> m_bestSellers;
    QList<QBoxLayout *> m_pairs;
};
