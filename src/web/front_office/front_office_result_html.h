#pragma once

#include "models/checkout_result.h"
#include "models/front_office_menu.h"
#include "models/order_details.h"
#include "models/payment_attempt_details.h"

#include <QString>

#include <optional>

// The receipt or status page after a checkout, a payment return, a cashier-paid confirmation or a submitted
// reference. The attempt, when given, is what the page trusts first; the result fills in what it lacks.
// While a mobile-money payment is being checked the page polls the payment status and moves on by itself;
// with `autoRedirectUri` it returns there by itself after a short notice. A page of a known attempt links to
// the order's tracking page and keeps the attempt in the browser as the last order of its table.
QString frontOfficeResultHtml(const std::optional<PaymentAttemptDetails> &details, const CheckoutResult &result,
    const FrontOfficeTableContext &table, const std::optional<OrderDetails> &order = std::nullopt,
    const std::optional<QString> &autoRedirectUri = std::nullopt,
    const std::optional<QString> &autoRedirectLabel = std::nullopt);
