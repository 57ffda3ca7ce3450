/*
 * Counts the running requests per client address. tryEnter() raises the count and returns a Slot
 * whose destructor lowers it, erasing the entry at zero so that the table holds no idle addresses.
 */
#include "server/client_checkout_limit.h"

#include <utility>

ClientCheckoutLimit::Slot::Slot(std::weak_ptr<QHash<QString, int>> counts, QString address)
    : m_counts(std::move(counts))
    , m_address(std::move(address))
{
}

// The weak pointer is emptied in the moved-from slot, so its destructor finds no table and the
// place is given back once, by the new holder.
ClientCheckoutLimit::Slot::Slot(Slot &&other) noexcept
    : m_counts(std::exchange(other.m_counts, {}))
    , m_address(std::move(other.m_address))
{
}

ClientCheckoutLimit::Slot::~Slot()
{
    const std::shared_ptr<QHash<QString, int>> counts = m_counts.lock();
    if (!counts || m_address.isEmpty())
        return;
    const auto found = counts->find(m_address);
    if (found == counts->end())
        return;
    if (--found.value() <= 0)
        counts->erase(found);
}

ClientCheckoutLimit::ClientCheckoutLimit(int maxInFlight)
    : m_maxInFlight(maxInFlight)
    , m_counts(std::make_shared<QHash<QString, int>>())
{
}

std::optional<ClientCheckoutLimit::Slot> ClientCheckoutLimit::tryEnter(const QString &address)
{
    if (address.isEmpty())
        return Slot({}, QString());
    int &count = (*m_counts)[address];
    if (count >= m_maxInFlight)
        return std::nullopt;
    ++count;
    return Slot(m_counts, address);
}

int ClientCheckoutLimit::inFlight(const QString &address) const
{
    return m_counts->value(address);
}
