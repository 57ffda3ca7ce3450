#pragma once

#include "payments/cashier_dashboard_sync_service.h"
#include "services/service_dashboard_sync_service.h"
#include "support/test_database.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// A small catalogue for payment tests: one open table, one closed, three products (one withdrawn), and
// helpers to read what a payment left behind.
class PaymentFixture {
public:
    PaymentFixture();

    TestDatabase &db() { return m_db; }
    DatabaseHelper &helper() { return m_db.helper(); }
    SqliteConnection &connection() { return m_db.connection(); }

    qint64 tableId = 0; // "Terrasse 1", active
    qint64 closedTableId = 0; // "Salle fermée", inactive
    qint64 soda = 0; // 3000 MGA, stock 10
    qint64 pizza = 0; // 12000 MGA, stock 2
    qint64 withdrawn = 0; // inactive

    // The change counters a payment engine of this database signals, as the application's root owns them.
    CashierDashboardSyncService cashierSync;
    ServiceDashboardSyncService serviceSync;

    double stock(qint64 productId);
    // Statuses of the reservations of an attempt's group, in row order ("-" when it has no group).
    QStringList reservationStatuses(qint64 attemptId);
    int count(const QString &table);
    QVariantMap attempt(qint64 attemptId);
    void setAttempt(qint64 attemptId, const QString &assignments, const QVariantList &values = {});
    QVariantMap order(qint64 orderId);

    // Stores mobile-money settings (all nine keys).
    void configurePapi(const QString &apiKey, const QString &captureUrl, const QString &captureApiKey,
        const QString &clientName = QStringLiteral("Chez Lova"));

private:
    TestDatabase m_db;
};
