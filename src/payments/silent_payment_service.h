#pragma once

#include "database/database_helper.h"
#include "models/payment_attempt_details.h"
#include "models/silent_payment.h"
#include "papi/webhook_site_service.h"
#include "payments/payment_service.h"
#include "payments/payment_transaction_service.h"
#include "payments/webhook_payment_sync_service.h"
#include "services/papi_settings_service.h"

#include <QList>
#include <QString>

#include <QCoroTask>

// What a check of a silent payment found.
struct SilentPaymentCheck {
    enum class Outcome { Confirmed, Refused, StillWaiting, Failed };
    Outcome outcome = Outcome::StillWaiting;
    QString message;
};

// Brings the silent mobile-money payments to light: which ones have waited longer than the alert delay
// (a setting), and a check of one of them at once against the capture service, handled exactly as
// the notification poller handles it. The cashier may refuse such a payment as any waiting one.
class SilentPaymentService {
public:
    static constexpr int kDefaultAlertMinutes = 5;
    static constexpr int kMaxAlertMinutes = 240;

    explicit SilentPaymentService(PaymentService &payments, DatabaseHelper &database);
    SilentPaymentService(const SilentPaymentService &) = delete;
    SilentPaymentService &operator=(const SilentPaymentService &) = delete;

    // The stored delay; the default for a missing value or one outside 1 to kMaxAlertMinutes.
    int alertMinutes() { return alertMinutes(m_database); }
    static int alertMinutes(DatabaseHelper &database);
    // Raises ArgumentError on "minutes" outside 1 to kMaxAlertMinutes.
    void saveAlertMinutes(int minutes) { saveAlertMinutes(m_database, minutes); }
    static void saveAlertMinutes(DatabaseHelper &database, int minutes);

    // The payments silent for at least the alert delay, the newest first.
    QList<SilentPayment> silentPayments();
    // How many there are, read in one query (the home screen's notice).
    static int silentPaymentCount(DatabaseHelper &database);
    // Reads the capture service for this payment now, hands what it finds to the payment service (the
    // poller's handling), and tells where the payment stands. Raises "Tentative de paiement
    // introuvable." for an unknown attempt and refuses one that is not a mobile-money payment.
    QCoro::Task<SilentPaymentCheck> checkNow(qint64 attemptId);

private:
    DatabaseHelper &m_database;
    PaymentService &m_payments;
    PapiSettingsService m_settings;
    WebhookSiteService m_webhookSite;
    PaymentTransactionService m_transactions;
    WebhookPaymentSyncService m_sync;
};
