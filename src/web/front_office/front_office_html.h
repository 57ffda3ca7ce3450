#pragma once

#include "models/front_office_menu.h"

#include <QString>

#include <optional>

// The menu page of a table: the menu by category with quantity pickers, a category filter, a product search and
// the basket with the payment choice. Mobile money is offered when it is both enabled and configured.
// The page is the same for every visit until the menu changes (it is served from memory): its script gives
// the basket form a one-time key of its own at each load, the hidden field "form_key", with which the server
// answers a second submission of the same form with the order its first one created.
QString frontOfficeHtml(const FrontOfficeMenu &menu, bool mobileMoneyEnabled, bool papiConfigured,
    const std::optional<QString> &flashMessage = std::nullopt,
    const QString &selectedPaymentMethod = QStringLiteral("CASH"));
