#pragma once

#include "models/day_closing.h"
#include "widgets/form_dialog.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The closing form of one day: the takings by way of payment, the cash the manager counted (written
// as a cashier writes money: "125 000", "12 500,50", "12500.5"), the difference with the cash expected,
// updated as the amount is typed, and a free note. Accepted only with a readable amount.
class DayClosingDialog : public FormDialog {
    Q_OBJECT
public:
    // `notices`: what the manager must read before closing (payments still waiting at the cashier, figures
    // that changed since the dialog was last opened), shown above the figures.
    explicit DayClosingDialog(
        const DayClosingTotals &totals, const QStringList &notices = {}, QWidget *parent = nullptr);
    const DayClosingTotals &totals() const { return m_totals; }

    static QString titleFor(const QDate &day);

    QLineEdit *countedCashField() const { return m_countedCash; }
    QPlainTextEdit *noteField() const { return m_note; }
    QLabel *differenceLabel() const { return m_difference; }
    // The amount typed, once readable.
    std::optional<double> countedCash() const;
    QString note() const;

private:
    void refreshDifference();
    bool validate();

    DayClosingTotals m_totals;
    QLineEdit *m_countedCash;
    QPlainTextEdit *m_note;
    QLabel *m_difference;
};
