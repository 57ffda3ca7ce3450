#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One notification read back from the capture service.
struct WebhookSitePayloadRecord {
    QString webhookRequestUuid; // the capture service's id of the request, never empty
    nlohmann::ordered_json rawPayload; // the request body, a JSON object
    std::optional<QDateTime> webhookReceivedAt;
};
