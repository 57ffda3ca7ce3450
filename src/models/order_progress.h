#pragma once

#include "models/front_office_menu.h"

#include <QString>

#include <optional>

// Where a guest's order stands, as its payment attempt and the order made from it tell: what the guest's
// phone shows while following it.
struct OrderProgress {
    enum class Payment {
        waiting, // not decided yet: the cashier, or the mobile-money outcome, is awaited
        confirmed, // paid: the order exists
        refused, // refused by the cashier or by the payer's operator
        failed, // the payment could not be carried out
    };
    enum class Service {
        none, // no order yet
        pending, // the order waits: a line is still to prepare
        preparing, // every line is at least in preparation
        ready, // every line is ready: the waiters may take it
        served,
    };

    QString attemptToken;
    FrontOfficeTableContext table;
    bool mobileMoney = false; // paid through a payment link rather than at the cashier
    Payment payment = Payment::waiting;
    Service service = Service::none;
    std::optional<QString> orderNumber;
    std::optional<QString> message; // why a payment was refused or failed, in French

    bool isFinal() const
    {
        return payment == Payment::refused || payment == Payment::failed || service == Service::served;
    }

    static QString paymentName(Payment payment)
    {
        switch (payment) {
        case Payment::confirmed:
            return QStringLiteral("confirmed");
        case Payment::refused:
            return QStringLiteral("refused");
        case Payment::failed:
            return QStringLiteral("failed");
        case Payment::waiting:
            break;
        }
        return QStringLiteral("waiting");
    }

    static QString serviceName(Service service)
    {
        switch (service) {
        case Service::pending:
            return QStringLiteral("pending");
        case Service::preparing:
            return QStringLiteral("preparing");
        case Service::ready:
            return QStringLiteral("ready");
        case Service::served:
            return QStringLiteral("served");
        case Service::none:
            break;
        }
        return QStringLiteral("none");
    }
};
