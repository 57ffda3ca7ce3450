#pragma once

#include "widgets/data_screen.h"

#include <QList>

class CardGrid;
class DatabaseHelper;
class TotalSummaryCard;
struct DailySummary;

// The first section: today's figures on four cards and a welcome card with the first steps.
// It asks for today's summary once, when it is created; resizing only re-lays out the cards.
class AdminHomeScreen : public DataScreen {
    Q_OBJECT
public:
    explicit AdminHomeScreen(QWidget *parent = nullptr);
    explicit AdminHomeScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    QList<TotalSummaryCard *> cards() const { return m_cards; }
    // Cards per row at the current window width (0 before the summary has arrived).
    int cardColumns() const;

private:
    void load() override;
    QString loadErrorTitle() const override;

    DatabaseHelper &m_database;
    CardGrid *m_grid = nullptr;
    QList<TotalSummaryCard *> m_cards;
};
