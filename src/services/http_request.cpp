/*
 * Decodes a request's query and form body into fields on demand, the query once and the body at
 * each call, and rebuilds the request target as text.
 */
#include "services/http_request.h"

const HttpFields &HttpRequest::queryFields() const
{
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
        // Skips the 8 characters of "charset=": from 'charset="latin1"; x=y' the steps below leave
        // latin1. Any name not listed is decoded as UTF-8.
        QByteArray name = type.sliced(at + 8);
        const qsizetype end = name.indexOf(';');
        if (end >= 0)
            name.truncate(end);
        name = name.trimmed();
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
        text += u'?' + QString::fromUtf8(query);
    return text;
}
