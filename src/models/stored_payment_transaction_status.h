#pragma once

#include <QString>

#include <optional>

// The latest stored notification about one payment reference.
struct StoredPaymentTransactionStatus {
    QString webhookRequestUuid;
    std::optional<QString> paymentStatus;
    std::optional<QString> merchantPaymentReference;
    std::optional<QString> paymentReference;
};
