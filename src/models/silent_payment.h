#pragma once

#include "models/payment_attempt_details.h"

#include <QString>

// A mobile-money payment (Papi) that has had no final answer for a while: still "processing", no
// order, not refused at the cashier.
struct SilentPayment {
    PaymentAttemptDetails attempt;
    int silentMinutes = 0;

    // "Paiement mobile sans réponse depuis 7 min"
    static QString flagText(int minutes)
    {
        return QStringLiteral("Paiement mobile sans réponse depuis %1 min").arg(minutes);
    }
};
