#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// Bounds the requests of one kind (checkouts, returns from Papi) that one client address has in flight
// at once: each may wait on the payment queue or on the network, and a phone that floods the server with
// them is told at once to try again instead of piling up work for everyone else.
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
