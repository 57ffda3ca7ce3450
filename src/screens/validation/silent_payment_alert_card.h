#pragma once

#include "widgets/titled_card.h"

class DatabaseHelper;
class QLabel;

// "Paiements mobile money sans réponse": after how many minutes a mobile-money payment still without a
// final answer is flagged to the cashier and on the home screen, and the form to change it.
class SilentPaymentAlertCard : public TitledCard {
    Q_OBJECT
public:
    explicit SilentPaymentAlertCard(DatabaseHelper &database, QWidget *parent = nullptr);

    QLabel *delayText() const { return m_text; }

private:
    void refresh();
    void openDialog();

    DatabaseHelper &m_database;
    QLabel *m_text;
};
