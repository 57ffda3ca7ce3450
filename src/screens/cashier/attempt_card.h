#pragma once

#include "models/payment_attempt_details.h"
#include "widgets/surface_card.h"

#include <optional>

class QPushButton;

// One payment waiting at the cashier, with what the phone page shows of it: the table and the time,
// the customer's and the internal references, the way of paying, the expiry, the lines and the total,
// then "Confirmer" and "Refuser". A mobile-money payment still without answer carries a warning and
// "Vérifier maintenant" in place of "Confirmer". The card takes the keyboard focus (Tab); Enter asks
// for its first action, like a click.
class AttemptCard : public SurfaceCard {
    Q_OBJECT
public:
    // `silentMinutes`: how long a mobile-money payment has been without answer, when it is flagged.
    explicit AttemptCard(
        const PaymentAttemptDetails &attempt, std::optional<int> silentMinutes = {}, QWidget *parent = nullptr);
    // A mobile-money payment that succeeded after the cashier refused it: "Payé après refus — …", with
    // "Créer la commande" and "À rembourser".
    struct PaidAfterRefusal { };
    AttemptCard(const PaymentAttemptDetails &attempt, PaidAfterRefusal, QWidget *parent = nullptr);

    const PaymentAttemptDetails &attempt() const { return m_attempt; }
    bool isFlagged() const { return m_flagged; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *refuseButton() const { return m_refuse; }
    QPushButton *createOrderButton() const { return m_createOrder; }
    QPushButton *refundButton() const { return m_refund; }
    bool isPaidAfterRefusal() const { return m_paidAfterRefusal; }
    // Buttons off while a decision on this card runs.
    void setBusy(bool busy);
    // A check of this payment runs: the buttons wait and "Vérifier maintenant" says so.
    void setChecking(bool checking);

Q_SIGNALS:
    void confirmRequested();
    void refuseRequested();
    void checkRequested();
    void createOrderRequested();
    void refundRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AttemptCard(
        const PaymentAttemptDetails &attempt, std::optional<int> silentMinutes, bool paidAfterRefusal, QWidget *parent);

    PaymentAttemptDetails m_attempt;
    bool m_flagged = false;
    bool m_paidAfterRefusal = false;
    QPushButton *m_createOrder = nullptr;
    QPushButton *m_refund = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_refuse = nullptr;
};
