#pragma once

#include "models/app_table.h"

#include <QString>
#include <QUrl>

// The shapes of the three links handed to people: a table's menu, the service page, the cashier page.
class QrCodeService {
public:
    static constexpr int kMenuPort = 8080;

    // "http://" host ":8080/order?table=" + the table's QR token as stored, without encoding (the port is
    // always 8080 in these links, whatever the server was started on).
    QString buildClientUri(const QString &host, const AppTable &table) const
    {
        return buildClientUri(host, table.qrToken);
    }
    QString buildClientUri(const QString &host, const QString &tableQrToken) const;
    // An IPv6 address written into a link needs its square brackets.
    static QString hostForLink(const QString &host)
    {
        return host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
    }
    // http://host:port/service?token=<query-encoded token>
    QUrl buildServiceUri(const QString &host, int port, const QString &token) const;
    // http://host:port/cashier?token=<query-encoded token>
    QUrl buildCashierUri(const QString &token, const QString &host, int port) const;
};
