#pragma once

#include "widgets/surface_card.h"

#include <QDate>

class BusyButton;
class DateField;
class QLabel;

// One export of the exports screen: its title and description, the shared date range as two date
// fields, the export button (busy while its own export runs) and the summary of the range and of the
// columns written.
class HistoryExportCard : public SurfaceCard {
    Q_OBJECT
public:
    // columnsText ends the summary: "Colonnes exportées : ...".
    HistoryExportCard(
        const QString &title, const QString &description, const QString &columnsText, QWidget *parent = nullptr);

    void setRange(QDate from, QDate to);
    void setBusy(bool busy);
    bool isBusy() const;

    QString title() const;
    QString summary() const;
    DateField *fromField() const { return m_from; }
    DateField *toField() const { return m_to; }
    BusyButton *exportButton() const { return m_button; }

Q_SIGNALS:
    void fromDateRequested();
    void toDateRequested();
    void exportRequested();

private:
    QString m_columnsText;
    QLabel *m_title;
    DateField *m_from;
    DateField *m_to;
    BusyButton *m_button;
    QLabel *m_summary;
};
