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
    return {status, QByteArrayLiteral("application/json"), {}, QByteArray::fromStdString(object.dump()), {}, {}};
}

HttpResponse HttpResponse::text(int status, QByteArray text)
{
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), {}, std::move(text), {}, {}};
}

HttpResponse HttpResponse::redirect(const QByteArray &location)
{
    return {303, {}, location, {}, {}, {}};
}

QByteArray HttpResponse::reasonPhrase(int status)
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

HttpMessage HttpResponse::serialize(bool headOnly, bool closeConnection) const
{
    const QByteArray length = QByteArray::number(body.size());
    const bool withBody = !headOnly && status != 304;
    QByteArray out;
    out.reserve(480 + contentType.size() + location.size());
    out.append("HTTP/1.1 ").append(QByteArray::number(status)).append(' ').append(reasonPhrase(status));
    if (!contentType.isEmpty())
        out.append("\r\ncontent-type: ").append(contentType);
    if (!location.isEmpty())
        out.append("\r\nlocation: ").append(location);
    if (!allow.isEmpty())
        out.append("\r\nallow: ").append(allow);
    out.append("\r\nx-content-type-options: nosniff\r\nx-frame-options: DENY");
    if (contentType.startsWith("text/html"))
        out.append("\r\ncontent-security-policy: ").append(kPagePolicy);
    for (const auto &[name, value] : headers)
        out.append("\r\n").append(name).append(": ").append(value);
    // A 304 has no body of its own, and a length would describe another answer's.
    if (status != 304)
        out.append("\r\ncontent-length: ").append(length);
    if (closeConnection)
        out.append("\r\nconnection: close");
    out.append("\r\n\r\n");
    return {out, withBody ? body : QByteArray()};
}
