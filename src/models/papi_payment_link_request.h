#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One request for a Papi payment link.
struct PapiPaymentLinkRequest {
    double amount = 0;
    QString clientName;
    QString reference;
    QString description;
    QString successUrl;
    QString failureUrl;
    QString notificationUrl;
    int validDuration = 5;
    QString provider; // MVOLA | ORANGE_MONEY | AIRTEL_MONEY
    std::optional<QString> payerPhone;
    QString testReason;
    bool isTestMode = true;

    // The body Papi expects, keys in this order; "amount" is always a real, "payerPhone" null when absent.
    nlohmann::ordered_json toJson() const
    {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        json["amount"] = amount;
        json["clientName"] = clientName.toStdString();
        json["reference"] = reference.toStdString();
        json["description"] = description.toStdString();
        json["successUrl"] = successUrl.toStdString();
        json["failureUrl"] = failureUrl.toStdString();
        json["notificationUrl"] = notificationUrl.toStdString();
        json["validDuration"] = validDuration;
        json["provider"] = provider.toStdString();
        json["payerPhone"] = payerPhone ? nlohmann::ordered_json(payerPhone->toStdString()) : nullptr;
        json["testReason"] = testReason.toStdString();
        json["isTestMode"] = isTestMode;
        return json;
    }
};
