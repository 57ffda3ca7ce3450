#pragma once

#include "models/day_closing.h"
#include "screens/daily_summary/summary_panel.h"

#include <QList>

class QPushButton;

// "Clôtures enregistrées": the latest closed days, the most recent first, each with its takings, the
// cash counted and the difference, and a button that saves it as a PDF to print. Each row is named by
// its day for assistive technology. A closing whose day received orders after it says so ("2 commandes
// après la clôture") and offers "Clôturer à nouveau".
class ClosingsPanel : public SummaryPanel {
    Q_OBJECT
public:
    explicit ClosingsPanel(const QList<DayClosing> &closings, QWidget *parent = nullptr);

    // The row of the day, or null when it is not listed.
    QWidget *rowOf(const QDate &day) const;
    // The PDF button of the day's row, or null.
    QPushButton *pdfButtonOf(const QDate &day) const;
    int rowCount() const { return int(m_rows.size()); }

Q_SIGNALS:
    void pdfRequested(const DayClosing &closing);
    // "Clôturer à nouveau" on a closing whose day received orders after it.
    void closeAgainRequested(const QDate &day);

private:
    struct Entry {
        QDate day;
        QWidget *row;
        QPushButton *pdf;
    };
    QList<Entry> m_rows;
};
