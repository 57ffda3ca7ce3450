#pragma once

#include "database/sqlite_connection.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The rows of `stock_reservations`: every statement that reads or writes them, through the connection or
// the caller's transaction. A reservation counts while it is "active" and its end is later than the
// moment asked about, compared as text. Rows of one group share the token's prefix "<group>:".
class StockReservationStore {
public:
    explicit StockReservationStore(SqlExecutor &executor);

    // What the product's live reservations hold at `at` (0 when none).
    double reservedQuantity(qint64 productId, const QDateTime &at);
    // The end of the first live reservation after `at`, as stored; nothing when none is live.
    std::optional<QString> earliestActiveExpiryAfter(const QDateTime &at);
    // (product, quantity) of the group's active rows, by identifier.
    QList<QPair<qint64, double>> activeRowsOfGroup(const QString &groupToken);
    // Every row of the product, whatever its status.
    qint64 countForProduct(qint64 productId);

    void insertActive(const QString &lineToken, qint64 productId, double quantity, const QDateTime &expiresAt,
        const QDateTime &createdAt);
    // The group's active rows take `status`.
    void markActiveRowsOfGroup(const QString &groupToken, const QString &status, const QDateTime &at);
    // Every active row whose end is `at` or earlier becomes "expired".
    void expireEnded(const QDateTime &at);

private:
    SqlExecutor &m_executor;
};
