#pragma once

#include "models/payment_attempt_details.h"
#include "models/silent_payment.h"

#include <QList>
#include <QString>

// The cashier's live list of declared payments waiting for a decision, each with "Confirmer" and "Refuser".
// `token` is the cashier token as received; `revision` the cashier revision the page starts from.
// After them come the mobile-money payments left without answer (`silent`), flagged, each with
// "Vérifier maintenant" and "Refuser"; then the mobile-money payments that succeeded after the cashier
// refused them (`paidAfterRefusal`), each with "Créer la commande" and "À rembourser". A waiting payment
// whose reservation has run out says so.
QString cashierBackOfficeHtml(const QString &token, qint64 revision, const QList<PaymentAttemptDetails> &attempts,
    const QList<SilentPayment> &silent = {}, const QList<PaymentAttemptDetails> &paidAfterRefusal = {});
