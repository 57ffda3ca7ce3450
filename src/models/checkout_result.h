#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The outcome of every payment operation that acts on an attempt, told to a customer or a cashier.
struct CheckoutResult {
    bool success = false;
    QString status; // the attempt's payment status after the operation
    QString message; // French sentence for the customer or the cashier
    std::optional<qint64> orderId;
    std::optional<QString> providerReference;
    std::optional<QString> attemptToken;
    std::optional<QUrl> redirectUri; // the Papi payment link, when the browser must go there
    bool needsManualReference = false;
    bool waitingForCashierApproval = false;
};
