/*
 * Holds stock for a sale for a limited time, then either gives it back or takes it off the shelf.
 * Creation marks ended holds, checks each product's stock less what is already held, and inserts
 * one active row per line under a group token, which release and consumption need later. Holding
 * leaves the product's stock level alone: only consumption lowers it, and records the movement in
 * the history. consumptionShortfalls does the same arithmetic without writing, so a caller can
 * learn beforehand what will be missing.
 */
#include "services/stock_reservation_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/formats.h"
#include "database/transaction.h"
#include "services/product_store.h"
#include "services/stock_reservation_store.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace {

StateError reservedProductNotFound(qint64 productId)
{
    return StateError(QStringLiteral("Product %1 not found").arg(productId));
}

// Works on the connection or on a transaction, so both public release calls share it.
void release(SqlExecutor &executor, const QString &groupToken)
{
    StockReservationStore(executor).markActiveRowsOfGroup(groupToken, QStringLiteral("released"), Clock::now());
}

void cleanupExpired(SqlExecutor &executor)
{
    StockReservationStore(executor).expireEnded(Clock::now());
}

} // namespace

StockReservationService::StockReservationService(DatabaseHelper &database)
    : StockReservationService(database, OrderNumberService())
{
}

StockReservationService::StockReservationService(DatabaseHelper &database, OrderNumberService numbers)
    : m_database(database)
    , m_numbers(std::move(numbers))
    , m_history(database)
{
}

// Gives the shortest digits that read back as the same number, without an exponent, and marks
// whole numbers with a decimal: 3 becomes "3.0", 2.5 stays "2.5".
QString StockReservationService::formatAvailable(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString StockReservationService::createReservations(const Quantities &quantities)
{
    Transaction transaction(m_database.database());
    QString groupToken;
    // Only a StateError leads to the commit below; any other exception leaves this method without
    // one.
    try {
        groupToken = createReservationsInExecutor(transaction, quantities);
    } catch (const StateError &) {
        transaction.commit(); // the expired holds stay marked
        throw;
    }
    transaction.commit();
    return groupToken;
}

QString StockReservationService::createReservationsInExecutor(Transaction &transaction, const Quantities &quantities)
{
    // Runs before undoOnFailure and outside it, so a refused reservation is handled apart from the
    // marking of ended holds.
    cleanupExpired(transaction);
    return transaction.undoOnFailure([&] { return reserveInExecutor(transaction, quantities); });
}

QString StockReservationService::reserveInExecutor(Transaction &transaction, const Quantities &quantities)
{
    const QString groupToken = m_numbers.nextToken(QStringLiteral("reservation"));
    // One instant serves the whole group, so its lines are checked at the same moment and end
    // together.
    const QDateTime createdAt = Clock::now();
    const QDateTime expiresAt = createdAt.addSecs(kHoldSeconds);
    ProductStore products(transaction);
    StockReservationStore reservations(transaction);

    for (const auto &[productId, quantity] : quantities) {
        const std::optional<double> stock = products.stockOf(productId);
        if (!stock)
            throw reservedProductNotFound(productId);
        // Read again for each line, after the earlier lines were inserted in this transaction, so
        // a product named twice is checked against what its first line took.
        const double reserved = reservations.reservedQuantity(productId, createdAt);
        if (quantity <= 0)
            throw StateError(QStringLiteral("Reservation quantity must be positive"));
        const double available = *stock - reserved;
        // Taking exactly what is left is allowed: with 5 in stock and 2 held, 3 passes and 3.5 is
        // refused.
        if (available < quantity)
            throw StateError(QStringLiteral("Insufficient stock for product %1. Available: %2")
                                 .arg(productId)
                                 .arg(formatAvailable(available)));
        // The extra line token keeps two lines of the same product in one group apart.
        const QString lineToken
            = groupToken + u':' + QString::number(productId) + u':' + m_numbers.nextToken(QStringLiteral("line"));
        reservations.insertActive(lineToken, productId, quantity, expiresAt, createdAt);
    }
    return groupToken;
}

void StockReservationService::releaseReservations(const QString &groupToken)
{
    release(m_database.database(), groupToken);
}

void StockReservationService::releaseReservationsInExecutor(Transaction &transaction, const QString &groupToken)
{
    release(transaction, groupToken);
}

// Works out what leaves the shelf, product by product: the held quantity wins where there is one,
// the sold quantity serves otherwise. If the group holds 2 of product 7 and the sale lists 3 of
// product 7 and 1 of product 9, the result is 2 and 1. A product held but absent from the sale is
// included too.
StockReservationService::Quantities StockReservationService::shelfQuantities(
    SqlExecutor &executor, const QString &groupToken, const Quantities &soldLines, bool *holdsReservations)
{
    // The active reservation when the group still holds one, the sold lines otherwise (a reservation
    // released or expired meanwhile).
    QList<qint64> products;
    QHash<qint64, double> reserved;
    QHash<qint64, double> sold;
    for (const auto &[productId, quantity] : soldLines) {
        // The list keeps the order of first appearance, which a QHash does not. The test must
        // precede the addition, since operator[] creates the entry.
        if (!sold.contains(productId))
            products.append(productId);
        sold[productId] += quantity;
    }
    const Quantities rows = StockReservationStore(executor).activeRowsOfGroup(groupToken);
    for (const auto &[productId, quantity] : rows) {
        if (!sold.contains(productId) && !reserved.contains(productId))
            products.append(productId);
        reserved[productId] += quantity;
    }
    // Optional: consumption asks for it to know whether there are rows to mark, the forecast does
    // not.
    if (holdsReservations)
        *holdsReservations = !rows.empty();

    Quantities quantities;
    quantities.reserve(products.size());
    for (const qint64 productId : std::as_const(products)) {
        const double quantity = reserved.contains(productId) ? reserved.value(productId) : sold.value(productId);
        if (quantity > 0)
            quantities.append({productId, quantity});
    }
    return quantities;
}

// The part of the quantity that the stock cannot cover. Stock 5 and quantity 8: updated is max(-3,
// 0) = 0, so 3 are missing. Stock -2 and quantity 4: updated stays -2, so all 4 are missing. Stock
// 10 and quantity 4: updated is 6 and nothing is missing.
double StockReservationService::shortfallOf(double quantity, double stock)
{
    // Never below zero, and a stock already below zero is left as it is.
    const double updated = std::max(stock - quantity, std::min(stock, 0.0));
    return quantity - (stock - updated);
}

StockReservationService::Quantities StockReservationService::consumptionShortfalls(
    const QString &groupToken, const Quantities &soldLines)
{
    SqliteConnection &db = m_database.database();
    ProductStore products(db);
    Quantities shortfalls;
    for (const auto &[productId, quantity] : shelfQuantities(db, groupToken, soldLines)) {
        // An unknown product counts as empty stock here, so its whole quantity is missing, whereas
        // consumption throws for it.
        const double shortfall = shortfallOf(quantity, products.stockOf(productId).value_or(0.0));
        if (shortfall > 0)
            shortfalls.append({productId, shortfall});
    }
    return shortfalls;
}

void StockReservationService::consumeReservationsInExecutor(
    Transaction &transaction, const QString &groupToken, const Quantities &soldLines)
{
    const QDateTime now = Clock::now();
    ProductStore products(transaction);

    bool holdsReservations = false;
    for (const auto &[productId, quantity] : shelfQuantities(transaction, groupToken, soldLines, &holdsReservations)) {
        const std::optional<double> stored = products.stockOf(productId);
        if (!stored)
            throw reservedProductNotFound(productId);
        const double stock = *stored;
        const double shortfall = shortfallOf(quantity, stock);
        // Takes only what the shelf can give: with stock 5, quantity 8 and shortfall 3, it is 5 -
        // (8 - 3) = 0.
        const double updated = stock - (quantity - shortfall);
        const QString note = shortfall > 0
            ? QStringLiteral("vente de %1, manque %2 en stock").arg(formatQuantity(quantity), formatQuantity(shortfall))
            : QString();
        products.setStock(productId, updated, now);
        // The history gets the change really made, -5 in that example and not -8, so the old stock
        // plus the change equals the new one; the note carries the missing 3.
        m_history.recordProductDeltaInExecutor(transaction, productId, now, updated - stock, updated, stock, note);
    }
    // Comes after the loop, because shelfQuantities finds the held quantities through rows that
    // are still active; marking them first would make it fall back on the sold lines.
    if (holdsReservations)
        StockReservationStore(transaction).markActiveRowsOfGroup(groupToken, QStringLiteral("consumed"), now);
}

void StockReservationService::cleanupExpiredReservations()
{
    cleanupExpired(m_database.database());
}
