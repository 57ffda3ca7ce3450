/*
 * Serves one fixed body with HTTP revalidation and optional gzip. answer() first picks the form to
 * send from "Accept-Encoding", then compares that form's tag with "If-None-Match" to choose
 * between 200 and 304. The plain tag is computed at construction, while the gzip form and its tag
 * are filled in together by gzipBody() and kept for later requests.
 */
#include "http/http_cached_body.h"

#include "http/gzip.h"

#include <QCryptographicHash>

namespace {

QByteArray entityTag(QByteArrayView body)
{
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha1);
    return '"' + digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + '"';
}

// The weight of one element of "Accept-Encoding" ("gzip;q=0.5"): 1 unless a "q" parameter says otherwise.
double weightOf(const QList<QByteArray> &parameters)
{
    // Element 0 is the coding's name; parameters start at 1.
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters.at(i).trimmed();
        if (parameter.size() >= 2 && (parameter.at(0) == 'q' || parameter.at(0) == 'Q') && parameter.at(1) == '=') {
            bool ok = false;
            const double weight = parameter.mid(2).trimmed().toDouble(&ok);
            // An unreadable weight counts as 0, so the coding is treated as refused.
            return ok ? weight : 0;
        }
    }
    return 1;
}

// The caching headers of every answer, the tag aside.
std::vector<std::pair<QByteArray, QByteArray>> headersOf(const QByteArray &etag)
{
    return {{QByteArrayLiteral("etag"), etag}, {QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-cache")},
        {QByteArrayLiteral("vary"), QByteArrayLiteral("accept-encoding")}};
}

} // namespace

// m_etag hashes m_body, not the moved-from argument, so m_body must stay declared before m_etag in
// the class.
HttpCachedBody::HttpCachedBody(QByteArray contentType, QByteArray body)
    : m_contentType(std::move(contentType))
    , m_body(std::move(body))
    , m_etag(entityTag(m_body))
{
}

bool HttpCachedBody::acceptsGzip(const HttpRequest &request)
{
    const std::optional<QByteArray> header = request.header("accept-encoding");
    if (!header)
        return false;
    // An unset value means "not named", which differs from a weight of 0.
    std::optional<double> gzip;
    std::optional<double> any;
    for (const QByteArray &element : header->split(',')) {
        const QList<QByteArray> parameters = element.split(';');
        const QByteArray coding = parameters.at(0).trimmed().toLower();
        if (coding == "gzip" || coding == "x-gzip")
            gzip = std::max(gzip.value_or(0), weightOf(parameters));
        else if (coding == "*")
            any = weightOf(parameters);
    }
    // An explicit gzip entry wins over "*": "gzip;q=0, *" gives gzip 0 and any 1, and the answer
    // is false.
    return gzip ? *gzip > 0 : any.value_or(0) > 0;
}

bool HttpCachedBody::matchesAny(QByteArrayView ifNoneMatch, QByteArrayView etag)
{
    const QList<QByteArray> candidates = ifNoneMatch.toByteArray().split(',');
    for (QByteArray candidate : candidates) {
        candidate = candidate.trimmed();
        if (candidate == "*")
            return true;
        if (candidate.startsWith("W/"))
            candidate = candidate.sliced(2);
        if (candidate == etag)
            return true;
    }
    return false;
}

// Returns an empty array when compression does not make the body smaller; m_gzipTried keeps that
// outcome from being computed again.
const QByteArray &HttpCachedBody::gzipBody()
{
    if (!m_gzipTried) {
        m_gzipTried = true;
        QByteArray compressed = gzipCompress(m_body);
        if (compressed.size() < m_body.size()) {
            // The closing quote is cut and put back after the suffix: "abc" becomes "abc-gzip",
            // quotes included.
            m_gzip = std::move(compressed);
            // Another representation of the same content: a tag of its own, as a strong tag must be.
            m_gzipEtag = m_etag.chopped(1) + "-gzip\"";
        }
    }
    return m_gzip;
}

HttpResponse HttpCachedBody::answer(const HttpRequest &request)
{
    // The order matters: nothing is compressed for a client that does not accept gzip, and
    // gzipBody() must run before m_gzipEtag is read below.
    const bool gzip = acceptsGzip(request) && !gzipBody().isEmpty();
    const QByteArray &etag = gzip ? m_gzipEtag : m_etag;
    HttpResponse response;
    const std::optional<QByteArray> ifNoneMatch = request.header("if-none-match");
    // Only the tag of the chosen form counts: a client that holds the plain tag but now accepts
    // gzip gets a full 200.
    if (ifNoneMatch && matchesAny(*ifNoneMatch, etag)) {
        response.status = 304;
        response.headers = headersOf(etag);
        return response;
    }
    response.status = 200;
    response.contentType = m_contentType;
    response.headers = headersOf(etag);
    if (gzip) {
        response.headers.emplace_back(QByteArrayLiteral("content-encoding"), QByteArrayLiteral("gzip"));
        response.body = m_gzip;
    } else {
        response.body = m_body;
    }
    return response;
}
