#pragma once

#include "models/order_details.h"

#include <QList>
#include <QString>

// The waiters' live board: the orders to serve grouped by table, each with its serve button, and the orders
// served recently. `token` is the service token as received; `revision` the service revision the page starts
// from. `pendingOrders` oldest first, `servedOrders` newest first.
QString serviceBackOfficeHtml(const QString &token, qint64 revision, const QList<OrderDetails> &pendingOrders,
    const QList<OrderDetails> &servedOrders);
