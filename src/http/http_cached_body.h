#pragma once

#include "http/http_request.h"
#include "http/http_response.h"

#include <QByteArray>
#include <QByteArrayView>

// One document kept as the bytes it is served as. Its strong ETag comes from its content; the gzip form
// is made once, on the first request that accepts it; a request that names the ETag it already holds
// ("If-None-Match") gets 304 without a body. Every answer asks browsers to check again before reusing it
// ("cache-control: no-cache"), so a change shows at the next load and an unchanged page costs no body.
class HttpCachedBody {
public:
    HttpCachedBody(QByteArray contentType, QByteArray body);

    // 200 with the body (gzip when the request accepts it and it is smaller), or 304.
    HttpResponse answer(const HttpRequest &request);

    const QByteArray &body() const { return m_body; }
    const QByteArray &etag() const { return m_etag; }

    // "Accept-Encoding" names gzip (or "*") without a zero weight.
    static bool acceptsGzip(const HttpRequest &request);
    // "If-None-Match" holds "*" or this tag (weak tags compared by their opaque part).
    static bool matchesAny(QByteArrayView ifNoneMatch, QByteArrayView etag);

private:
    const QByteArray &gzipBody();

    QByteArray m_contentType;
    QByteArray m_body;
    QByteArray m_etag;
    QByteArray m_gzip;
    QByteArray m_gzipEtag;
    bool m_gzipTried = false;
};
