#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// Bounds the checkouts one client address has in flight at once (checkouts wait their turn on the
// payment queue): a phone that floods the server with orders is told at once to try again instead of
// making every other customer wait behind its queue.
class ClientCheckoutLimit {
public:
    static constexpr int kDefaultMaxInFlight = 3;

    // Held for as long as a checkout of the address runs; leaving frees the place.
    class Slot {
    public:
        Slot(std::weak_ptr<QHash<QString, int>> counts, QString address);
        Slot(Slot &&other) noexcept;
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        Slot &operator=(Slot &&) = delete;
        ~Slot();

    private:
        std::weak_ptr<QHash<QString, int>> m_counts;
        QString m_address;
    };

    explicit ClientCheckoutLimit(int maxInFlight = kDefaultMaxInFlight);

    // A place for one more checkout of the address; nothing when it has `maxInFlight` running already.
    // An unknown (empty) address is not bounded.
    std::optional<Slot> tryEnter(const QString &address);
    int inFlight(const QString &address) const;

private:
    int m_maxInFlight;
    // Shared with the slots: a request still running when the routes go away frees its place harmlessly.
    std::shared_ptr<QHash<QString, int>> m_counts;
};
