#pragma once

#include "payment_link_api.h"

#include <QDateTime>
#include <QString>

// The payer's page of one link: amount, reference, description and the "Payer" / "Refuser" buttons while the
// link is open; the outcome once decided or expired.
QString paymentPageHtml(const PaymentLink &link, const QDateTime &now);

// A short page with one message (unknown link, refused decision).
QString paymentNoticeHtml(const QString &title, const QString &message);
