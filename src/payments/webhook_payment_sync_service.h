#pragma once

#include "papi/webhook_site_service.h"
#include "payments/payment_service.h"
#include "payments/payment_transaction_service.h"
#include "services/papi_settings_service.h"

#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <memory>

// Polls the capture service for Papi notifications while the local server runs: stores each captured
// notification once, then hands every pending one to the payment service. A tick that comes while the
// previous synchronisation still runs is skipped. The service must outlive any synchronisation it runs.
class WebhookPaymentSyncService {
public:
    static constexpr std::chrono::milliseconds kDefaultInterval {15000};

    WebhookPaymentSyncService(PapiSettingsService &settings, WebhookSiteService &webhookSite,
        PaymentTransactionService &transactions, PaymentService &payments,
        std::chrono::milliseconds interval = kDefaultInterval);
    WebhookPaymentSyncService(const WebhookPaymentSyncService &) = delete;
    WebhookPaymentSyncService &operator=(const WebhookPaymentSyncService &) = delete;

    // Runs a first synchronisation (awaited), then one at every tick. Does nothing when already polling.
    QCoro::Task<void> startPolling();
    // Stops the ticks; a synchronisation already running finishes on its own.
    void stopPolling();
    bool isPolling() const { return m_timer != nullptr; }
    bool isSyncing() const { return m_isSyncing; }

    // One synchronisation; raises its errors. Returns at once while another one runs.
    QCoro::Task<void> syncNow();
    // The same for one payment at once: its newest captured notification is looked up by its merchant
    // reference, stored, and handled as a tick would. Yields the handling's failure text, if it failed;
    // raises when the capture service cannot be read or is not configured.
    QCoro::Task<std::optional<QString>> syncPayment(QString merchantReference);

private:
    QCoro::Task<void> runSyncSafely();
    // Hands one stored notification to the payment service and records the outcome on it; yields the
    // failure text, if any.
    QCoro::Task<std::optional<QString>> processTransaction(StoredPaymentTransaction transaction);

    PapiSettingsService &m_settings;
    WebhookSiteService &m_webhookSite;
    PaymentTransactionService &m_transactions;
    PaymentService &m_payments;
    std::chrono::milliseconds m_interval;
    std::unique_ptr<QTimer> m_timer;
    bool m_isSyncing = false;
};
