/*
 * Builds the links to the guest menu and the staff pages from a host, a port and a token. The
 * staff links share one helper that goes through QUrl and encodes the token, while the guest link
 * is plain text joined piece by piece.
 */
#include "server/qr_code_service.h"

#include <QUrlQuery>

namespace {

QUrl staffUri(const QString &host, int port, const QString &path, const QString &token)
{
    QUrl uri;
    uri.setScheme(QStringLiteral("http"));
    uri.setHost(host);
    uri.setPort(port);
    uri.setPath(path);
    QUrlQuery query;
    // Encode every reserved character of the token so that it reads back as it was ("+" included).
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    uri.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return uri;
}

} // namespace

QString QrCodeService::buildClientUri(const QString &host, int port, const QString &tableQrToken) const
{
    return QStringLiteral("http://") + hostForLink(host) + u':' + QString::number(port)
        + QStringLiteral("/order?table=") + tableQrToken;
}

QUrl QrCodeService::buildServiceUri(const QString &host, int port, const QString &token) const
{
    return staffUri(host, port, QStringLiteral("/service"), token);
}

QUrl QrCodeService::buildStationUri(const QString &host, int port, const QString &token) const
{
    return staffUri(host, port, QStringLiteral("/station"), token);
}

// The token comes first here, unlike in the two other staff builders; swapping it with the host
// still compiles, since both are QString.
QUrl QrCodeService::buildCashierUri(const QString &token, const QString &host, int port) const
{
    return staffUri(host, port, QStringLiteral("/cashier"), token);
}
