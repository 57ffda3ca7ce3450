/*
 * Builds the answers of the routes and turns each one into HTTP/1.1 bytes. The factories fill an
 * HttpResponse by position (status, content type, location, body, allow, further headers), so
 * reordering the struct's fields would put values in the wrong place. serialize then writes the
 * head into one buffer, leaving out the lines whose value is empty, and hands the body back beside
 * it instead of appending it.
 */
#include "http/http_response.h"

namespace {

// Pages load nothing but themselves: their inline style and script, and their product images (inline
// data or a web address the manager gave).
constexpr char kPagePolicy[] = "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' "
                               "'unsafe-inline'; img-src 'self' data: http: https:; object-src 'none'; "
                               "base-uri 'none'; frame-ancestors 'none'";

} // namespace

HttpResponse HttpResponse::html(int status, const QString &document)
{
    return {status, QByteArrayLiteral("text/html; charset=utf-8"), {}, document.toUtf8(), {}, {}};
}

HttpResponse HttpResponse::json(int status, const nlohmann::ordered_json &object)
{
    // dump() writes the keys in insertion order, and throws when a string is not valid UTF-8, so
    // the caller then gets an exception instead of an answer.
    return {status, QByteArrayLiteral("application/json"), {}, QByteArray::fromStdString(object.dump()), {}, {}};
}

HttpResponse HttpResponse::text(int status, QByteArray text)
{
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), {}, std::move(text), {}, {}};
}

HttpResponse HttpResponse::redirect(const QByteArray &location)
{
    // With no content type and no body, serialize leaves out "content-type" and writes
    // "content-length: 0". A 303 makes the browser fetch the location with GET, even after a POST.
    return {303, {}, location, {}, {}, {}};
}

namespace {

// The views point at string literals, so they stay valid after the return. A status not listed
// still gets a phrase: 502 goes out as "HTTP/1.1 502 Status".
QByteArrayView reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Appends a number in decimal, without a temporary.
void appendNumber(QByteArray &out, qint64 value)
{
    // Filled from the back, since the last digit comes out first: 304 stores '4', '0', then '3'.
    // The longest value, a sign and 19 digits, fits.
    char digits[24];
    char *end = digits + sizeof digits;
    char *at = end;
    const bool negative = value < 0;
    // Subtracting as unsigned also gives the magnitude of the lowest qint64, which a signed
    // negation would overflow.
    quint64 rest = negative ? quint64(0) - quint64(value) : quint64(value);
    do {
        *--at = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative)
        *--at = '-';
    out.append(at, end - at);
}

} // namespace

QByteArray HttpResponse::reasonPhrase(int status)
{
    return reasonOf(status).toByteArray();
}

HttpMessage HttpResponse::serialize(bool headOnly, bool closeConnection) const
{
    static constexpr QByteArrayView kSecurity = "\r\nx-content-type-options: nosniff\r\nx-frame-options: DENY";
    static constexpr QByteArrayView kPolicyLine = "\r\ncontent-security-policy: ";
    const bool withBody = !headOnly && status != 304;
    const bool page = contentType.startsWith("text/html");
    // Only an estimate to spare reallocations: append still grows the buffer when the fixed texts
    // need more than the 64 bytes.
    qsizetype size = 64 + kSecurity.size() + contentType.size() + location.size() + allow.size();
    if (page)
        size += kPolicyLine.size() + qsizetype(sizeof kPagePolicy);
    for (const auto &[name, value] : headers)
        size += 4 + name.size() + value.size();
    QByteArray out;
    out.reserve(size);
    out.append("HTTP/1.1 ");
    appendNumber(out, status);
    out.append(' ').append(reasonOf(status));
    if (!contentType.isEmpty())
        out.append("\r\ncontent-type: ").append(contentType);
    if (!location.isEmpty())
        out.append("\r\nlocation: ").append(location);
    if (!allow.isEmpty())
        out.append("\r\nallow: ").append(allow);
    out.append(kSecurity);
    if (page)
        out.append(kPolicyLine).append(kPagePolicy);
    for (const auto &[name, value] : headers)
        out.append("\r\n").append(name).append(": ").append(value);
    // A 304 has no body of its own, and a length would describe another answer's.
    if (status != 304) {
        out.append("\r\ncontent-length: ");
        appendNumber(out, body.size());
    }
    if (closeConnection)
        out.append("\r\nconnection: close");
    out.append("\r\n\r\n");
    return {std::move(out), withBody ? body : QByteArray()};
}
