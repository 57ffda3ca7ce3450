#pragma once

#include "widgets/data_screen.h"

#include <QList>

class CardGrid;
class DatabaseHelper;
class NoteBox;
class QLabel;
class TotalSummaryCard;
struct DailySummary;

// The first section: today's figures on four cards and a welcome card with the first steps; above
// the cards, a notice when mobile-money payments have been left without answer too long.
// It asks for today's summary once, when it is created; resizing only re-lays out the cards.
class StationPresence;

class AdminHomeScreen : public DataScreen {
    Q_OBJECT
public:
    AdminHomeScreen(DatabaseHelper &database, StationPresence &stationPresence, QWidget *parent = nullptr);

    QList<TotalSummaryCard *> cards() const { return m_cards; }
    // Cards per row at the current window width (0 before the summary has arrived).
    int cardColumns() const;
    // The notice of the silent mobile-money payments, or null when there is none.
    QLabel *silentNotice() const { return m_silentNoticeText; }
    static QString silentNoticeText(int count, int minutes);
    // The stations whose screen is dark while tickets wait there, or null when none.
    QLabel *darkScreensNotice() const { return m_darkScreensText; }

private:
    void load() override;
    QString loadErrorTitle() const override;
    NoteBox *silentNoticeBox(int silentPayments, QWidget *page);
    NoteBox *darkScreensBox(const QStringList &alerts, QWidget *page);

    DatabaseHelper &m_database;
    StationPresence &m_stationPresence;
    CardGrid *m_grid = nullptr;
    QList<TotalSummaryCard *> m_cards;
    QLabel *m_silentNoticeText = nullptr;
    QLabel *m_darkScreensText = nullptr;
};
