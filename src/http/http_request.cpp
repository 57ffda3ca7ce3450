/*
 * Derives usable forms of a request from its stored raw parts: a URL, decoded query and form
 * fields, a one-line target for logs and a header lookup. Query and form both go through
 * HttpFields::decode; the query's result is kept after the first call, while the form is decoded
 * anew on each call. The target line takes its query from maskedQuery, so secret values are
 * replaced before the text is handed out.
 */
#include "http/http_request.h"

namespace {

// Query parameters whose values open something (a staff page, a payment attempt): never written out.
bool isSecretParameter(const QByteArray &encodedName)
{
    // Decoding comes first so that an escaped spelling matches too: "%74oken" reads as "token".
    const QByteArray name = QByteArray::fromPercentEncoding(QByteArray(encodedName).replace('+', ' '));
    return name == "token" || name == "attempt";
}

// The query with the value of every secret parameter replaced by "***".
QByteArray maskedQuery(const QByteArray &query)
{
    QByteArray out;
    out.reserve(query.size());
    qsizetype start = 0;
    while (start <= query.size()) {
        qsizetype end = query.indexOf('&', start);
        if (end < 0)
            end = query.size();
        const QByteArray part = query.sliced(start, end - start);
        const qsizetype equals = part.indexOf('=');
        const QByteArray name = equals < 0 ? part : part.first(equals);
        // Empty parts keep their separators: "a=1&&token=x" becomes "a=1&&token=***".
        if (start > 0)
            out += '&';
        out += isSecretParameter(name) ? name + "=***" : part;
        start = end + 1;
    }
    return out;
}

} // namespace

QUrl HttpRequest::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    if (!host.isEmpty())
        url.setHost(QString::fromUtf8(host));
    if (port >= 0)
        url.setPort(port);
    url.setPath(QString::fromUtf8(path), QUrl::TolerantMode);
    if (hasQuery)
        url.setQuery(QString::fromUtf8(query), QUrl::TolerantMode);
    return url;
}

const HttpFields &HttpRequest::queryFields() const
{
    // Decoded on first use; a change to query after that does not show here.
    if (!m_queryFields)
        m_queryFields = HttpFields::decode(query);
    return *m_queryFields;
}

HttpFields HttpRequest::formFields() const
{
    HttpFields::Charset charset = HttpFields::Charset::Utf8;
    const QByteArray type = contentType.toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        QByteArray name = type.sliced(at + 8);
        const qsizetype end = name.indexOf(';');
        if (end >= 0)
            name.truncate(end);
        name = name.trimmed();
        // A lone quote both starts and ends the name; without the size check the slice would get a
        // length of -1.
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.sliced(1, name.size() - 2);
        if (name == "iso-8859-1" || name == "latin1" || name == "latin-1" || name == "us-ascii" || name == "ascii")
            charset = HttpFields::Charset::Latin1;
    }
    return HttpFields::decode(body, charset);
}

QString HttpRequest::target() const
{
    QString text = QString::fromLatin1(methodName) + u' ' + QString::fromUtf8(path);
    if (hasQuery)
        text += u'?' + QString::fromUtf8(maskedQuery(query));
    return text;
}

// The first match wins when a name is repeated; nullopt means absent, as distinct from an empty
// value.
std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}
