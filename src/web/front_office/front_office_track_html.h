#pragma once

#include "models/order_progress.h"

#include <QString>

// The page on which a guest follows an order: the steps "Commande envoyée", "Paiement confirmé", "En
// préparation" and "Servie", the order number once it exists, a refusal or failure in plain French, and a
// way back to the menu. Built whole from the progress, so that a plain reload shows the current state; its
// script asks the progress route every few seconds while the page is visible and, when the answer differs
// from what the page shows, puts the freshly built panel in place without reloading. The page also keeps
// the order in the browser as the last one of its table (the menu links to it).
QString frontOfficeTrackHtml(const OrderProgress &progress);

// Where a guest follows the order of this attempt: "/order/track?attempt=" + the token encoded as a query
// component.
void appendTrackAddress(QString &out, const QString &attemptToken);
