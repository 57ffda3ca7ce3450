#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Decoded name/value pairs of a query string or of an URL-encoded form. Pairs are split at "&", name and
// value at the first "="; "+" reads as a space and percent escapes are decoded (an escape that is not
// two hex digits stays as it is, bytes that are not valid in the charset read as U+FFFD). A pair without
// "=" gives its name an empty value, a pair with an empty name is dropped, and a name given twice keeps
// its last value at the place of its first appearance.
class HttpFields {
public:
    enum class Charset { Utf8, Latin1 };

    static HttpFields decode(QByteArrayView encoded, Charset charset = Charset::Utf8);

    std::optional<QString> value(const QString &name) const;
    const QList<QPair<QString, QString>> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    void set(const QString &name, const QString &value);

private:
    QList<QPair<QString, QString>> m_entries;
    QHash<QString, qsizetype> m_index;
};

// Percent escapes decoded, "+" as a space when asked.
QByteArray percentDecode(QByteArrayView encoded, bool plusAsSpace);
