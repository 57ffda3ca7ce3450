/*
 * Shows the payments that wait for a decision at the till and carries out what the cashier decides
 * on them. Changes reported by the queue watch and a periodic timer both end in load, which reads
 * three lists, sums them up in one text and builds a page of cards from them. A button on a card
 * goes through ask, which puts a question, and then decide, which runs the payment operation;
 * checking a silent payment skips the question. While an operation runs, its attempt id stays in
 * m_busy, because the cards can be replaced by a reload at any moment.
 */
#include "screens/cashier/cashier_screen.h"

#include "common/errors.h"
#include "common/formats.h"
#include "common/task_outcome.h"
#include "database/database_helper.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/payment_service.h"
#include "screens/cashier/attempt_card.h"
#include "screens/cashier/cashier_queue_watch.h"
#include "server/local_http_server_service.h"
#include "services/station_presence.h"
#include "services/station_service.h"
#include "widgets/card_grid.h"
#include "widgets/chip.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/header_card.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QCoroTask>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMaxCardWidth = 560;
constexpr qreal kCashierCardRatio = 1.25;
constexpr int kCardSpacing = 16;

} // namespace

CashierScreen::CashierScreen(PaymentService &payments, SilentPaymentService &silent, CashierDashboardSyncService &sync,
    DatabaseHelper &database, StationPresence &stationPresence, QWidget *parent)
    : DataScreen(parent)
    , m_payments(payments)
    , m_database(database)
    , m_stationPresence(stationPresence)
    , m_silent(silent)
    , m_watch(new CashierQueueWatch(sync, database, this))
{
    connect(m_watch, &CashierQueueWatch::changed, this, &CashierScreen::refresh);
    // The queue watch reports writes, but a payment becomes silent without one, so this timer
    // refreshes too. Its tick goes through the same load and therefore also brings the dark
    // stations up to date.
    auto *silentWatch = new QTimer(this);
    silentWatch->setInterval(kSilentWatchMs);
    connect(silentWatch, &QTimer::timeout, this, &CashierScreen::refresh);
    silentWatch->start();
}

QString CashierScreen::loadErrorTitle() const
{
    return QStringLiteral("Impossible de charger les paiements");
}

// The card pointers and the text that describes them go together: with m_shown empty, the next
// load cannot take the early return and builds a page again.
void CashierScreen::forgetPage()
{
    m_cards.clear();
    m_shown.clear();
}

// French keeps the singular for zero and one, so 0 gives "0 paiement à vérifier" and 2 gives "2
// paiements à vérifier".
QString CashierScreen::countText(qsizetype count)
{
    return QString::number(count)
        + (count >= 2 ? QStringLiteral(" paiements à vérifier") : QStringLiteral(" paiement à vérifier"));
}

Chip *CashierScreen::countChip() const
{
    return m_count;
}

// Null when the payment has no card on the current page, which is normal once it was decided
// elsewhere; callers test for it.
AttemptCard *CashierScreen::cardOf(qint64 attemptId) const
{
    for (AttemptCard *card : m_cards) {
        if (card->attempt().id == attemptId)
            return card;
    }
    return nullptr;
}

void CashierScreen::load()
{
    const QList<PaymentAttemptDetails> attempts = m_payments.cashierPendingApprovals();
    const QList<SilentPayment> silent = m_silent.silentPayments();
    const QList<PaymentAttemptDetails> paidAfterRefusal = m_payments.cashierPaidAfterRefusal();

    // Rebuilt only when something shown changed: the keyboard and the scrolling stay where they are.
    QString shown;
    // The expiry flag is part of the text because a reservation can run out while status and
    // reference stay the same, and the confirmation question depends on it.
    for (const PaymentAttemptDetails &attempt : std::as_const(attempts))
        shown += QStringLiteral("%1:%2:%3:%4;")
                     .arg(attempt.id)
                     .arg(attempt.status, attempt.customerPaymentReference.value_or(QString()))
                     .arg(attempt.reservationExpired ? 1 : 0);
    // The prefixes keep the lists apart: attempt 12 reads "s12:5;" while silent for five minutes
    // and "p12;" once paid after a refusal, so a move between lists counts as a change.
    for (const PaymentAttemptDetails &attempt : std::as_const(paidAfterRefusal))
        shown += QStringLiteral("p%1;").arg(attempt.id);
    // The minutes are included so that the flagged card follows the clock: "s7:5;" becomes "s7:6;"
    // and the page is rebuilt.
    for (const SilentPayment &payment : std::as_const(silent))
        shown += QStringLiteral("s%1:%2;").arg(payment.attempt.id).arg(payment.silentMinutes);
    // A station's screen gone dark while tickets wait there: nobody in the kitchen sees them.
    const QStringList darkScreens = m_stationPresence.alertsFor(StationService(m_database).stationsWithWaitingLines());
    shown += darkScreens.join(u'|');
    // The same text is not enough while the screen is still loading: the page has to be put up
    // then, even if nothing in it changed.
    if (!m_shown.isEmpty() && shown == m_shown && !isLoading())
        return;
    m_shown = shown.isEmpty() ? QStringLiteral("-") : shown;

    // The keyboard stays on the payment it was on, when that one is still waiting.
    qint64 focused = 0;
    bool hadFocus = false;
    // This has to run before m_cards is emptied and the page replaced. The focus may be on the
    // card itself or on one of its buttons, and both count as being on that payment.
    for (AttemptCard *card : std::as_const(m_cards)) {
        if (card->hasFocus() || card->isAncestorOf(QApplication::focusWidget())) {
            focused = card->attempt().id;
            hadFocus = true;
        }
    }

    // Emptied before the new cards are made, so that cardOf finds cards of the new page only.
    m_cards.clear();
    QWidget *page = frame()->newPage();
    auto *header = new HeaderCard(QStringLiteral("Caisse"),
        QStringLiteral("Les paiements déclarés par les clients attendent ici la validation de la caisse, comme sur "
                       "la page caisse des téléphones : une décision prise d’un côté disparaît de l’autre."),
        page);
    // The chip adds up all three lists: 2 waiting, 1 silent and 1 paid after refusal show 4.
    m_count = new Chip(AppIcon::Payments, countText(attempts.size() + silent.size() + paidAfterRefusal.size()), header);
    header->addRow(m_count);
    frame()->pageLayout()->addWidget(header);
    m_darkScreens = nullptr;
    if (!darkScreens.isEmpty()) {
        m_darkScreens = textLabel(
            darkScreens.join(u'\n'), Theme::font(Theme::kFontBodyLarge, QFont::DemiBold), Theme::error(), page);
        m_darkScreens->setAccessibleName(QStringLiteral("Écrans de préparation sans connexion"));
        frame()->pageLayout()->addWidget(m_darkScreens);
    }

    // Dark stations play no part in this test, so their warning can stand above the empty card.
    if (attempts.isEmpty() && silent.isEmpty() && paidAfterRefusal.isEmpty()) {
        addEmptyCard(AppIcon::Inbox, QStringLiteral("Aucun paiement en attente"),
            QStringLiteral("Aucun paiement en attente. Les références saisies par les clients apparaîtront ici."));
    } else {
        auto *grid = new CardGrid(kMaxCardWidth, kCashierCardRatio, kCardSpacing, page);
        for (const PaymentAttemptDetails &attempt : attempts) {
            auto *card = new AttemptCard(attempt);
            // The card is new but the decision on its payment may still be running, so the waiting
            // state is restored from m_busy. Without this, a reload in the middle of a decision
            // would offer the buttons again.
            card->setBusy(m_busy.contains(attempt.id));
            connect(card, &AttemptCard::confirmRequested, this, [this, card] { ask(card, Decision::Confirm); });
            connect(card, &AttemptCard::refuseRequested, this, [this, card] { ask(card, Decision::Refuse); });
            grid->addCard(card);
            m_cards.append(card);
        }
        for (const SilentPayment &payment : std::as_const(silent)) {
            auto *card = new AttemptCard(payment.attempt, payment.silentMinutes);
            card->setBusy(m_busy.contains(payment.attempt.id));
            // A check puts its id in both m_busy and m_checking, a refusal in m_busy alone. The
            // second list is what tells a rebuilt card to announce a check.
            if (m_checking.contains(payment.attempt.id))
                card->setChecking(true);
            connect(card, &AttemptCard::checkRequested, this, [this, id = payment.attempt.id] { check(id); });
            connect(card, &AttemptCard::refuseRequested, this, [this, card] { ask(card, Decision::Refuse); });
            grid->addCard(card);
            m_cards.append(card);
        }
        for (const PaymentAttemptDetails &attempt : paidAfterRefusal) {
            auto *card = new AttemptCard(attempt, AttemptCard::PaidAfterRefusal {});
            card->setBusy(m_busy.contains(attempt.id));
            connect(card, &AttemptCard::createOrderRequested, this, [this, card] { ask(card, Decision::CreateOrder); });
            connect(card, &AttemptCard::refundRequested, this, [this, card] { ask(card, Decision::Refund); });
            grid->addCard(card);
            m_cards.append(card);
        }
        frame()->pageLayout()->addWidget(grid);
    }
    frame()->pageLayout()->addStretch(1);
    frame()->showPage();

    // The focus moves only if it was on a card before, so a reload does not pull it away from
    // elsewhere. If payment 12 had it and is gone, the first card receives it.
    if (hadFocus && !m_cards.isEmpty()) {
        AttemptCard *target = cardOf(focused);
        (target ? target : m_cards.first())->setFocus(Qt::OtherFocusReason);
    }
}

// Words the question for the chosen decision; nothing is changed until the dialog calls decide.
void CashierScreen::ask(AttemptCard *card, Decision decision)
{
    const PaymentAttemptDetails attempt = card->attempt();
    if (m_busy.contains(attempt.id))
        return;
    const QString what = attempt.tableName + QStringLiteral(" · ") + formatMoney(attempt.amount) + QStringLiteral(". ");
    // Holds the id and not the card, since a refresh can replace the cards while the question is
    // open.
    const auto decide = [this, id = attempt.id, decision] {
        this->decide(id, decision);
    };
    switch (decision) {
    case Decision::Confirm:
        ConfirmDialog::ask(this, QStringLiteral("Confirmer le paiement ?"),
            what
                + (attempt.reservationExpired
                        ? QStringLiteral("Réservation expirée — le stock n'est plus réservé : confirmer prend les "
                                         "articles sur le stock restant (un manque éventuel est noté) et transmet "
                                         "la commande au service.")
                        : QStringLiteral("La commande sera transmise au service.")),
            QStringLiteral("Confirmer"), decide);
        break;
    case Decision::Refuse:
        ConfirmDialog::ask(this, QStringLiteral("Refuser le paiement ?"),
            what + QStringLiteral("La réservation de stock sera libérée."), QStringLiteral("Refuser"), decide, true);
        break;
    case Decision::CreateOrder:
        ConfirmDialog::ask(this, QStringLiteral("Créer la commande ?"),
            what
                + QStringLiteral("Ce paiement est arrivé après le refus de la caisse. La commande sera créée si le "
                                 "stock est disponible, puis transmise au service."),
            QStringLiteral("Créer la commande"), decide);
        break;
    case Decision::Refund:
        ConfirmDialog::ask(this, QStringLiteral("Rembourser ce paiement ?"),
            what
                + QStringLiteral("Aucune commande ne sera créée ; le montant figurera à rembourser sur la clôture du "
                                 "jour."),
            QStringLiteral("À rembourser"), decide, true);
        break;
    }
}

// Runs without a question, as it only asks for the state of the payment. An id already in m_busy
// is ignored, so a check does not start on top of a decision or another check.
void CashierScreen::check(qint64 attemptId)
{
    if (m_busy.contains(attemptId))
        return;
    m_busy.append(attemptId);
    m_checking.append(attemptId);
    if (AttemptCard *card = cardOf(attemptId))
        card->setChecking(true);
    // The check runs on the process's own service to its end; a screen gone meanwhile only misses the answer.
    QCoro::connect(outcomeOf(m_silent.checkNow(attemptId)), this,
        [this, attemptId](const TaskOutcome<SilentPaymentCheck> &checked) {
            // A task that ended without a value becomes a Failed outcome carrying its error text,
            // so the code below has one case to handle.
            const SilentPaymentCheck outcome
                = checked.value.value_or(SilentPaymentCheck {SilentPaymentCheck::Outcome::Failed, checked.error});
            m_busy.removeAll(attemptId);
            m_checking.removeAll(attemptId);
            // StillWaiting counts as a success of the check: an answer was obtained, even though
            // the payment is not settled.
            if (outcome.outcome == SilentPaymentCheck::Outcome::Confirmed
                || outcome.outcome == SilentPaymentCheck::Outcome::StillWaiting)
                MessageBar::showSuccess(this, outcome.message);
            else
                MessageBar::showError(this, outcome.message);
            // The lists may read exactly as before, for instance when the payment is still waiting
            // within the same minute. Clearing m_shown forces the rebuild that gives the card its
            // buttons back. The id must leave both lists first, because load reads them.
            m_shown.clear();
            refresh();
            Q_EMIT decisionFinished();
        });
}

void CashierScreen::decide(qint64 attemptId, Decision decision)
{
    // Marked before the service is called: a QCoro task starts running at the call, and a reload
    // during it must find the id here.
    m_busy.append(attemptId);
    if (AttemptCard *card = cardOf(attemptId))
        card->setBusy(true);
    // The last branch stands for Refund, so a new Decision value needs its own branch here or it
    // would be marked for refund.
    QCoro::Task<CheckoutResult> task = decision == Decision::Confirm ? m_payments.cashierConfirmPayment(attemptId)
        : decision == Decision::Refuse                               ? m_payments.cashierRefusePayment(attemptId)
        : decision == Decision::CreateOrder ? m_payments.cashierCreateOrderAfterRefusal(attemptId)
                                            : m_payments.cashierMarkToRefund(attemptId);
    QCoro::connect(outcomeOf(std::move(task)), this, [this, attemptId](const TaskOutcome<CheckoutResult> &outcome) {
        m_busy.removeAll(attemptId);
        // The error is tested first because a task that failed has no value to dereference. A
        // refused operation is different: it has a value, with success false and its own message.
        if (!outcome.error.isEmpty())
            MessageBar::showError(this, outcome.error);
        else if (outcome.value->success)
            MessageBar::showSuccess(this, outcome.value->message);
        else
            MessageBar::showError(this, outcome.value->message);
        // After a failure the lists can be unchanged, and the card would stay busy without this
        // forced rebuild.
        m_shown.clear();
        refresh();
        Q_EMIT decisionFinished();
    });
}
