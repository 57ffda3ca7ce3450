#pragma once

#include "widgets/app_icons.h"

#include <QDate>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;

// A read-only field showing one day ("dd/MM/yyyy") under its label, with an icon button at its right
// end. A click on the field or its icon, or Enter, Space, F4 or Alt+Down on it, asks for another day
// (activated); the owner opens its picker and calls setDate.
class DateField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFieldWidth = 340;

    // actionText names the icon button for assistive technology ("Choisir la date de début").
    DateField(const QString &label, AppIcon icon, const QString &actionText, QWidget *parent = nullptr);

    void setDate(QDate date);
    QDate date() const { return m_date; }
    QString text() const;
    QString label() const;
    QLineEdit *lineEdit() const { return m_field; }
    QAction *pickAction() const { return m_pick; }

Q_SIGNALS:
    void activated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_field;
    QAction *m_pick;
    QDate m_date;
};
