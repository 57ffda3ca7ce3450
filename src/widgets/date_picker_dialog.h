#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class QCalendarWidget;
class QPushButton;

// A modal calendar for one day between two bounds, operable by mouse and keyboard. "OK" gives the
// highlighted day; "Annuler", Escape or closing the window gives nothing.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(const QString &helpText, QDate initial, QDate first, QDate last, QWidget *parent);

    // Opens the picker over the parent and calls onPicked with the chosen day. The call is bound to
    // the parent: a parent destroyed meanwhile is never called back.
    static DatePickerDialog *pick(QWidget *parent, const QString &helpText, QDate initial, QDate first, QDate last,
        std::function<void(QDate)> onPicked);

    QDate selectedDate() const;
    QCalendarWidget *calendar() const { return m_calendar; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QCalendarWidget *m_calendar;
    QPushButton *m_cancel;
    QPushButton *m_ok;
};
