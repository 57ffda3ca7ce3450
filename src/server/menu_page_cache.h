#pragma once

#include "database/database_helper.h"
#include "http/http_cached_body.h"
#include "server/table_write_stamp.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// The tables' menu pages, kept as the bytes served until something they show may have changed: a write to
// the catalogue (categories, products with their stock and images), the reservations, the tables or the
// settings (mobile money), through this process's connection or by another process on the same file, or
// the moment the earliest active reservation runs out (availability grows back without any write). An
// unchanged page then costs no database work at all.
//
// Pages are kept per table token; beyond a budget of their plain bytes the least recently used are dropped.
// The same rule keeps any other document made from the same rows (the menus' availability, in JSON).
class MenuPageCache {
public:
    static constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;

    // What a page is built from, taken before its first read: a change made after it is never hidden.
    using Ticket = TableWriteStamp;

    explicit MenuPageCache(
        DatabaseHelper &database, QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8"));

    // The stored page of the table with this (trimmed) token, while it is still exact.
    std::shared_ptr<HttpCachedBody> find(const QString &tableToken);
    // Call before reading what a page shows.
    Ticket ticket();
    // Keeps the page built from the reads that followed `ticket` and hands it back.
    std::shared_ptr<HttpCachedBody> store(const QString &tableToken, const Ticket &ticket, QByteArray page);

private:
    struct Entry {
        std::shared_ptr<HttpCachedBody> page;
        quint64 lastUse = 0;
    };

    Ticket current();
    // Forgets every page when something they show may have changed since they were built.
    void dropOutdated();
    void makeRoom(qsizetype bytes);

    DatabaseHelper &m_database;
    QByteArray m_contentType;
    QHash<QString, Entry> m_pages;
    Ticket m_builtFrom;
    // The pages hold from m_validFrom to the earliest end of an active reservation then (availability
    // changes at that moment).
    QDateTime m_validFrom;
    std::optional<QString> m_validBefore;
    bool m_validBeforeKnown = false;
    qsizetype m_bytes = 0;
    quint64 m_uses = 0;
};
