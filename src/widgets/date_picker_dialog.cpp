/*
 * Wraps a calendar in a modal dialog and hands the chosen day to a callback. OK and activating a
 * day in the calendar both accept the dialog; the cancel button rejects it. pick() opens the
 * dialog without blocking and reads the selected day when it is accepted.
 */
#include "widgets/date_picker_dialog.h"

#include "widgets/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

DatePickerDialog::DatePickerDialog(const QString &helpText, QDate initial, QDate first, QDate last, QWidget *parent)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget(this))
    , m_cancel(new QPushButton(QStringLiteral("Annuler"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(helpText);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kDialogPadding);
    column->setSpacing(Theme::kSpace4);
    auto *heading = new QLabel(helpText, this);
    heading->setFont(Theme::font(Theme::kFontSubtitle, QFont::DemiBold));
    heading->setWordWrap(true);
    column->addWidget(heading);

    m_calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setDateRange(first, last);
    // An initial day outside the bounds moves to the nearer one: with 1 to 31 March, 15 April
    // becomes 31 March. first must not be later than last.
    m_calendar->setSelectedDate(qBound(first, initial, last));
    m_calendar->setAccessibleName(helpText);
    m_calendar->setMinimumSize(360, 280);
    column->addWidget(m_calendar, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::kSpace2);
    buttons->addStretch(1);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setAutoDefault(false);
    m_ok->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    column->addLayout(buttons);
    // The arrow keys move the selected day as soon as the dialog opens.
    m_calendar->setFocus();

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Emitted on a double click on a day or on Enter, which spares the user a trip to OK.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

DatePickerDialog *DatePickerDialog::pick(QWidget *parent, const QString &helpText, QDate initial, QDate first,
    QDate last, std::function<void(QDate)> onPicked)
{
    auto *dialog = new DatePickerDialog(helpText, initial, first, last, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is still alive here, since deletion on close is deferred to the event loop. The
    // parent must not be null, being the connection's context.
    QObject::connect(dialog, &QDialog::accepted, parent,
        [dialog, onPicked = std::move(onPicked)] { onPicked(dialog->selectedDate()); });
    dialog->open();
    return dialog;
}
