#pragma once

#include "models/payment_attempt_details.h"

#include <QList>
#include <QString>

// The cashier's live list of declared payments waiting for a decision, each with "Confirmer" and "Refuser".
// `token` is the cashier token as received; `revision` the cashier revision the page starts from.
QString cashierBackOfficeHtml(const QString &token, qint64 revision, const QList<PaymentAttemptDetails> &attempts);
