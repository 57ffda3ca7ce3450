#pragma once

#include "widgets/titled_card.h"

class DatabaseHelper;
class QLabel;
class QPushButton;

// "Paiements mobile money sans réponse": after how many minutes a mobile-money payment still without a
// final answer is flagged to the cashier and on the home screen, and the form to change it. A delay that
// cannot be read shows as the default with the reason, and cannot be changed until it can be read.
class SilentPaymentAlertCard : public TitledCard {
    Q_OBJECT
public:
    explicit SilentPaymentAlertCard(DatabaseHelper &database, QWidget *parent = nullptr);

    QLabel *delayText() const { return m_text; }
    QLabel *delayError() const { return m_error; }
    QPushButton *changeButton() const { return m_change; }

private:
    void refresh();
    void openDialog();

    DatabaseHelper &m_database;
    int m_minutes = 0;
    QLabel *m_text;
    QLabel *m_error;
    QPushButton *m_change;
};
