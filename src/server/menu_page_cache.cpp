#include "server/menu_page_cache.h"

#include "common/clock.h"
#include "common/timestamps.h"
#include "services/stock_reservation_store.h"

MenuPageCache::MenuPageCache(DatabaseHelper &database, QByteArray contentType)
    : m_database(database)
    , m_contentType(std::move(contentType))
{
}

MenuPageCache::Ticket MenuPageCache::current()
{
    // Every table whose rows the menu page shows or depends on.
    return TableWriteStamp::of(
        m_database.database(), {"categories", "products", "stock_reservations", "tables", "app_settings"});
}

void MenuPageCache::dropOutdated()
{
    const Ticket ticket = current();
    // The menu counts a reservation while its end is later than now, compared as text: so does this. And a
    // clock set back makes reservations that had ended count again.
    bool outOfTime = false;
    if (m_validBeforeKnown) {
        const QDateTime now = Clock::now();
        outOfTime = now < m_validFrom || (m_validBefore && timestampText(now) >= *m_validBefore);
    }
    if (ticket == m_builtFrom && !outOfTime)
        return;
    m_pages.clear();
    m_bytes = 0;
    m_builtFrom = ticket;
    m_validBefore.reset();
    m_validBeforeKnown = false;
}

std::shared_ptr<HttpCachedBody> MenuPageCache::find(const QString &tableToken)
{
    dropOutdated();
    const auto found = m_pages.find(tableToken);
    if (found == m_pages.end())
        return nullptr;
    found->lastUse = ++m_uses;
    return found->page;
}

MenuPageCache::Ticket MenuPageCache::ticket()
{
    dropOutdated();
    if (!m_validBeforeKnown) {
        // Taken before the menu's own "now": a reservation that ends in between makes the pages expire at
        // once rather than late.
        m_validFrom = Clock::now();
        m_validBefore = StockReservationStore(m_database.database()).earliestActiveExpiryAfter(m_validFrom);
        m_validBeforeKnown = true;
    }
    return m_builtFrom;
}

std::shared_ptr<HttpCachedBody> MenuPageCache::store(const QString &tableToken, const Ticket &ticket, QByteArray page)
{
    auto body = std::make_shared<HttpCachedBody>(m_contentType, std::move(page));
    // Built from what was current when the pages were last checked, and small enough to keep.
    if (ticket != m_builtFrom || !m_validBeforeKnown || body->body().size() > kMaxBytes)
        return body;
    if (const auto previous = m_pages.find(tableToken); previous != m_pages.end()) {
        m_bytes -= previous->page->body().size();
        m_pages.erase(previous);
    }
    makeRoom(body->body().size());
    m_pages.insert(tableToken, {body, ++m_uses});
    m_bytes += body->body().size();
    return body;
}

void MenuPageCache::makeRoom(qsizetype bytes)
{
    while (!m_pages.isEmpty() && m_bytes + bytes > kMaxBytes) {
        auto oldest = m_pages.begin();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        m_bytes -= oldest->page->body().size();
        m_pages.erase(oldest);
    }
}
