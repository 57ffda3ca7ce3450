#pragma once

#include <QString>

// A payment link created by Papi: where to send the customer, and the token its notifications carry.
struct PapiPaymentLinkResult {
    QString paymentLink;
    QString notificationToken;
};
