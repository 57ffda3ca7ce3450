/*
 * Turns URL-encoded text into name/value pairs. decode cuts the raw text at "&" and "=" first and
 * percent-decodes each piece afterwards, so an escaped separator such as %26 stays inside its name
 * or value. Each pair then goes through set, which keeps a list in order of arrival and a hash
 * from name to list position; value looks names up through that hash.
 */
#include "http/http_fields.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QString decodeComponent(QByteArrayView encoded, HttpFields::Charset charset)
{
    const QByteArray bytes = percentDecode(encoded, true);
    return charset == HttpFields::Charset::Latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

} // namespace

QByteArray percentDecode(QByteArrayView encoded, bool plusAsSpace)
{
    QByteArray out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        // Both digits must lie inside the input: in "%41" i + 2 is 2 and the size 3, so it becomes
        // 4 * 16 + 1 = 65, the letter A, while "%4" is copied unchanged.
        if (c == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 && hexValue(encoded[i + 2]) >= 0) {
            out.append(char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2])));
            i += 2;
        } else if (c == '+' && plusAsSpace) {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    return out;
}

HttpFields HttpFields::decode(QByteArrayView encoded, Charset charset)
{
    HttpFields fields;
    qsizetype start = 0;
    // The last pair sets start to size + 1, which ends the loop.
    while (start <= encoded.size()) {
        qsizetype end = encoded.indexOf('&', start);
        if (end < 0)
            end = encoded.size();
        const QByteArrayView pair = encoded.sliced(start, end - start);
        start = end + 1;
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals == 0)
            continue;
        const QString name = decodeComponent(equals < 0 ? pair : pair.first(equals), charset);
        const QString value = equals < 0 ? QString() : decodeComponent(pair.sliced(equals + 1), charset);
        fields.set(name, value);
    }
    return fields;
}

std::optional<QString> HttpFields::value(const QString &name) const
{
    const auto found = m_index.constFind(name);
    if (found == m_index.constEnd())
        return std::nullopt;
    return m_entries.at(*found).second;
}

void HttpFields::set(const QString &name, const QString &value)
{
    const auto found = m_index.constFind(name);
    if (found != m_index.constEnd()) {
        m_entries[*found].second = value;
        return;
    }
    // The size before the append is the new entry's position, so the index is filled first.
    m_index.insert(name, m_entries.size());
    m_entries.append({name, value});
}
