#pragma once

#include <QList>
#include <QWidget>

class DatabaseHelper;
class EmptyState;
class LoadingIndicator;
class QStackedLayout;
class SummaryCardGrid;
class TotalSummaryCard;
struct DailySummary;

// The first section: today's figures on four cards and a welcome card with the first steps.
// It asks for today's summary once, when it is created; resizing only re-lays out the cards.
class AdminHomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminHomeScreen(QWidget *parent = nullptr);
    explicit AdminHomeScreen(DatabaseHelper &database, QWidget *parent = nullptr);

    bool isLoading() const;
    // The error panel after a failed load, else null.
    EmptyState *errorState() const { return m_error; }
    QList<TotalSummaryCard *> cards() const { return m_cards; }
    // Cards per row at the current window width (0 before the summary has arrived).
    int cardColumns() const;

Q_SIGNALS:
    // The summary query has ended, with the figures or with the error panel.
    void loaded();

private:
    void load();
    void showSummary(const DailySummary &summary);
    void showError(const QString &text);

    DatabaseHelper &m_database;
    QStackedLayout *m_stack;
    LoadingIndicator *m_indicator;
    EmptyState *m_error = nullptr;
    SummaryCardGrid *m_grid = nullptr;
    QList<TotalSummaryCard *> m_cards;
};
