#pragma once

#include "models/app_table.h"

#include <QString>
#include <QUrl>

// The shapes of the three links handed to people: a table's menu, the service page, the cashier page.
class QrCodeService {
public:
    // "http://" host ":" port "/order?table=" + the table's QR token as stored, without encoding. The port
    // is the one the server listens on, so that a printed code leads to it.
    QString buildClientUri(const QString &host, int port, const AppTable &table) const
    {
        return buildClientUri(host, port, table.qrToken);
    }
    QString buildClientUri(const QString &host, int port, const QString &tableQrToken) const;
    // An IPv6 address written into a link needs its square brackets.
    static QString hostForLink(const QString &host)
    {
        return host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
    }
    // http://host:port/service?token=<query-encoded token>
    QUrl buildServiceUri(const QString &host, int port, const QString &token) const;
    // http://host:port/cashier?token=<query-encoded token>
    QUrl buildCashierUri(const QString &token, const QString &host, int port) const;
    // "/station?token=…": a preparation station's screen.
    QUrl buildStationUri(const QString &host, int port, const QString &token) const;
};
