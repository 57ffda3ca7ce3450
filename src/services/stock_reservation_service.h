#pragma once

#include "database/database_helper.h"
#include "services/inventory_history_service.h"
#include "services/order_number_service.h"

#include <QList>
#include <QPair>
#include <QString>

// Holds the stock of a cart while its payment runs. One checkout makes one group of reservations (one
// row per product) valid for 300 seconds; the group is then consumed (order confirmed), released
// (payment failed) or marked expired by the cleanup. The only service that writes `stock_reservations` (through
// StockReservationStore).
class StockReservationService {
public:
    static constexpr int kHoldSeconds = 300;

    // (product identifier, quantity) in cart order.
    using Quantities = QList<QPair<qint64, double>>;

    explicit StockReservationService(DatabaseHelper &database);
    StockReservationService(DatabaseHelper &database, OrderNumberService numbers);

    // Writes every row of the group in one transaction and returns the group token; on any refusal
    // (unknown product, quantity not above 0, not enough available stock) nothing is written.
    QString createReservations(const Quantities &quantities);
    // The same inside the caller's transaction (with the rows that record what the stock is held for),
    // after marking the holds that ran out "expired". A refusal raises with no row of the group written
    // and the transaction still usable.
    QString createReservationsInExecutor(Transaction &transaction, const Quantities &quantities);
    // Every "active" row of the group becomes "released"; other rows are left alone.
    void releaseReservations(const QString &groupToken);
    void releaseReservationsInExecutor(Transaction &transaction, const QString &groupToken);
    // Inside the caller's transaction, when a sale is confirmed: decreases each product's stock once, by
    // the group's active reservation for it when there is one (expired in time or not), else by the sold
    // quantity of `soldLines`; logs each decrease and marks the active rows "consumed". The stock never
    // goes below zero: a product whose shelf no longer holds what was sold goes to zero, and its history
    // row records the change actually made with the missing quantity in a note.
    void consumeReservationsInExecutor(
        Transaction &transaction, const QString &groupToken, const Quantities &soldLines = {});
    // What confirming the sale now would lack, by the same rule: (product, units missing from the shelf)
    // for each product short of stock, in the order of the sale; empty when the shelf holds it all.
    Quantities consumptionShortfalls(const QString &groupToken, const Quantities &soldLines);
    // Every "active" row whose hold has run out becomes "expired".
    void cleanupExpiredReservations();

    // "3.0", "0.5", "-2.0": the shortest decimal form, with at least one decimal.
    static QString formatAvailable(double value);

private:
    QString reserveInExecutor(Transaction &transaction, const Quantities &quantities);
    // What leaves the shelf for each product when the group's sale is confirmed, in the order of the
    // sale; tells whether the group still holds active reservations.
    static Quantities shelfQuantities(SqlExecutor &executor, const QString &groupToken, const Quantities &soldLines,
        bool *holdsReservations = nullptr);
    // The part of `quantity` a shelf of `stock` cannot give (the stock never goes below zero).
    static double shortfallOf(double quantity, double stock);

    DatabaseHelper &m_database;
    OrderNumberService m_numbers;
    InventoryHistoryService m_history;
};
