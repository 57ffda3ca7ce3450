#pragma once

#include "database/database_helper.h"
#include "database/transaction.h"
#include "models/payment_attempt_details.h"
#include "papi/papi_payment_service.h"
#include "papi/webhook_site_service.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "payments/checkout_guard.h"
#include "payments/serial_queue.h"
#include "services/order_number_service.h"
#include "services/order_service.h"
#include "services/papi_settings_service.h"
#include "services/service_dashboard_sync_service.h"
#include "services/stock_reservation_service.h"

#include <QString>

#include <chrono>
#include <optional>

// What the roles of PaymentService (checkout, cashier decisions, notifications) share: the database,
// the services an attempt goes through, the Papi clients, the checkout guard and the serial queue; and
// the reads of an attempt and the one failure write that every role needs.
class PaymentContext {
public:
    PaymentContext(DatabaseHelper &database, CashierDashboardSyncService &cashierSync,
        ServiceDashboardSyncService &serviceSync, std::chrono::milliseconds transferTimeout);
    PaymentContext(const PaymentContext &) = delete;
    PaymentContext &operator=(const PaymentContext &) = delete;

    SqliteConnection &connection() { return m_database.database(); }
    StockReservationService &reservations() { return m_reservations; }
    OrderService &orders() { return m_orders; }
    OrderNumberService &numbers() { return m_numbers; }
    ServiceDashboardSyncService &serviceSync() { return m_serviceSync; }
    CashierDashboardSyncService &cashierSync() { return m_cashierSync; }
    PapiSettingsService &papiSettings() { return m_papiSettings; }
    PapiPaymentService &papi() { return m_papi; }
    WebhookSiteService &webhookSite() { return m_webhookSite; }
    CheckoutGuard &guard() { return m_guard; }
    SerialQueue &queue() { return m_queue; }

    // Nothing for an unknown id (or an attempt whose table is gone).
    std::optional<PaymentAttemptDetails> findAttemptById(qint64 attemptId);
    // Raises "Tentative de paiement introuvable." where findAttemptById gives nothing.
    PaymentAttemptDetails attemptById(qint64 attemptId);
    // Nothing for a blank or unknown token.
    std::optional<PaymentAttemptDetails> attemptByToken(const QString &token);
    // Raises "Tentative de paiement introuvable." where attemptByToken gives nothing.
    PaymentAttemptDetails requireAttempt(const QString &token);

    // Releases the hold whose group the attempt names (read afresh), if any.
    void releaseAttemptReservationsInExecutor(Transaction &transaction, qint64 attemptId);
    // Ends an attempt without order: its hold released and its status and error written, in one commit.
    void failAttempt(qint64 attemptId, const QString &status, const QString &errorMessage);

private:
    DatabaseHelper &m_database;
    StockReservationService m_reservations;
    OrderService m_orders;
    OrderNumberService m_numbers;
    ServiceDashboardSyncService &m_serviceSync;
    CashierDashboardSyncService &m_cashierSync;
    PapiSettingsService m_papiSettings;
    PapiPaymentService m_papi;
    WebhookSiteService m_webhookSite;
    CheckoutGuard m_guard;
    SerialQueue m_queue;
};
