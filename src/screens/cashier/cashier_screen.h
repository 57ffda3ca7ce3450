#pragma once

#include "models/checkout_result.h"
#include "models/payment_attempt_details.h"
#include "payments/silent_payment_service.h"
#include "widgets/data_screen.h"

#include <QList>
#include <QPointer>

class QLabel;

class AttemptCard;
class CashierDashboardSyncService;
class CashierQueueWatch;
class Chip;
class DatabaseHelper;
class StationPresence;
class PaymentService;

// The "Caisse" section: the payments waiting for the cashier, the same ones in the same order as on
// the cashier's phone page, each with "Confirmer" and "Refuser". Both run, after a confirmation step,
// the very operations of the phone page on the one payment service of the process, so a decision
// taken on either side disappears from the other. After them come the mobile-money payments left
// without answer longer than the alert delay, flagged, with "Vérifier maintenant" and "Refuser"; and
// the mobile-money payments that succeeded after the cashier refused them ("Payé après refus"), with
// "Créer la commande" and "À rembourser". The list follows every change by itself.
class CashierScreen : public DataScreen {
    Q_OBJECT
public:
    // `silent` lives as long as the process: a check started here runs to its end after the screen is gone.
    CashierScreen(PaymentService &payments, SilentPaymentService &silent, CashierDashboardSyncService &sync,
        DatabaseHelper &database, StationPresence &stationPresence, QWidget *parent = nullptr);

    QList<AttemptCard *> cards() const { return m_cards; }
    // The stations whose screen is dark while tickets wait there; null when none.
    QLabel *darkScreens() const { return m_darkScreens; }
    AttemptCard *cardOf(qint64 attemptId) const;
    Chip *countChip() const;
    static QString countText(qsizetype count);

Q_SIGNALS:
    // A decision has ended, whatever its outcome.
    void decisionFinished();

private:
    enum class Decision { Confirm, Refuse, CreateOrder, Refund };
    // How often the flags are looked at again: a payment turns silent by time passing alone.
    static constexpr int kSilentWatchMs = 15 * 1000;

    // Reads the lists; the page is rebuilt only when what it shows changed.
    void load() override;
    QString loadErrorTitle() const override;
    void forgetPage() override;
    void check(qint64 attemptId);
    void ask(AttemptCard *card, Decision decision);
    void decide(qint64 attemptId, Decision decision);

    PaymentService &m_payments;
    DatabaseHelper &m_database;
    StationPresence &m_stationPresence;
    SilentPaymentService &m_silent;
    QString m_shown; // what the page shows, to tell whether a reload changes it
    CashierQueueWatch *m_watch;
    QPointer<Chip> m_count;
    QLabel *m_darkScreens = nullptr;
    QList<AttemptCard *> m_cards;
    QList<qint64> m_busy; // attempts whose decision or check is running
    QList<qint64> m_checking; // attempts whose check is running
};
