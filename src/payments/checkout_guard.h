#pragma once

#include "database/database_helper.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <optional>

// Keeps one basket form from ordering twice and one client address from holding the menu.
//
// The basket form and the review page carry a one-time form key (the menu page's script makes it, the
// review page passes it on); the attempt its first submission created is remembered under that key, with
// the table and the client's address (so that no one can claim another client's key), so that a double
// tap or the back button answers with that attempt instead of writing another. And the unpaid attempts that
// still hold stock are counted per client address, with the units they hold, so that one phone cannot
// reserve everything again and again.
//
// Both live in memory: what they guard lasts minutes, and a restarted server starts afresh.
class CheckoutGuard {
public:
    static constexpr int kDefaultMaxOpenAttemptsPerClient = 5;
    static constexpr double kDefaultMaxHeldUnitsPerClient = 20;
    static constexpr int kFormKeyLifetimeSeconds = 24 * 3600;
    static constexpr qsizetype kMaxRememberedFormKeys = 20000;

    explicit CheckoutGuard(DatabaseHelper &database);

    // 32 hexadecimal digits (128 bits) from the system's secure generator.
    static QString newFormKey();
    // What a form may send as its key: 16 to 64 letters, digits, "-" or "_". Anything else is ignored.
    static bool isFormKey(const QString &text);

    // The attempt a form of this client and table already created, while remembered.
    std::optional<qint64> attemptForFormKey(const QString &clientAddress, qint64 tableId, const QString &formKey) const;
    void rememberFormKey(const QString &clientAddress, qint64 tableId, const QString &formKey, qint64 attemptId);

    // The client's unpaid attempts whose stock hold has not run out yet.
    int openAttemptsOfClient(const QString &clientAddress);
    // The units those attempts hold, all their lines together.
    double unitsHeldByClient(const QString &clientAddress);
    void rememberClientAttempt(const QString &clientAddress, qint64 attemptId);
    // The setting `max_open_attempts_per_client`: a whole number of at least 1, else the default.
    int maxOpenAttemptsPerClient();
    // The setting `max_held_units_per_client`: a number above 0, else the default.
    double maxHeldUnitsPerClient();

private:
    struct FormEntry {
        qint64 attemptId = 0;
        QDateTime rememberedAt;
    };
    static QString formEntryKey(const QString &clientAddress, qint64 tableId, const QString &formKey);
    // The client's open attempts; forgets the others.
    QList<qint64> openAttemptIds(const QString &clientAddress);

    DatabaseHelper &m_database;
    QHash<QString, FormEntry> m_formKeys;
    std::deque<QString> m_formKeyOrder; // oldest first
    QHash<QString, QList<qint64>> m_clientAttempts;
};
