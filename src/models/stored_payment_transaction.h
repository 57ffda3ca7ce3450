#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// A stored notification not processed yet.
struct StoredPaymentTransaction {
    QString webhookRequestUuid;
    nlohmann::ordered_json rawPayload;
};
