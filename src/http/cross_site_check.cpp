#include "http/cross_site_check.h"

#include <QUrl>

namespace {

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

} // namespace

bool comesFromAnotherSite(const HttpRequest &request)
{
    // The browser's own word, which no page can set: a request made by a page of another site (another
    // port of this host counts as the same site, not as the same origin).
    const QByteArray fetchSite = request.header("sec-fetch-site").value_or(QByteArray()).trimmed();
    if (fetchSite == "cross-site" || fetchSite == "same-site")
        return true;
    std::optional<QByteArray> source = request.header("origin");
    if (!source)
        source = request.header("referer");
    if (!source)
        return false;
    if (source->trimmed() == "null") {
        // Browsers send an opaque origin for a form of a page that gives no referrer, the staff pages'
        // own forms included; their own fetch metadata, which no page can set, tells where it came from.
        return request.header("sec-fetch-site").value_or(QByteArray()).trimmed() != "same-origin";
    }
    const QUrl from(QString::fromLatin1(source->trimmed()), QUrl::StrictMode);
    if (!from.isValid() || from.host().isEmpty())
        return true;
    const std::optional<QByteArray> host = request.header("host");
    if (!host)
        return true;
    // Parsed as an address so that "[::1]:8080" and "Name:80" read the same way as in an origin.
    const QUrl to(QStringLiteral("http://") + QString::fromLatin1(host->trimmed()), QUrl::StrictMode);
    if (!to.isValid() || to.host().isEmpty())
        return true;
    // A Host header without a port was sent to the default port of the page's own scheme.
    const int port = defaultPort(from.scheme());
    return from.host() != to.host() || from.port(port) != to.port(port);
}
