#pragma once

#include "database/database_helper.h"
#include "models/checkout_result.h"
#include "models/order_draft_item.h"
#include "models/payment_attempt_details.h"
#include "models/payment_checkout_mode.h"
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

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>

// What a checkout needs beyond its cart and table.
struct PaymentCheckoutOptions {
    std::optional<QString> customerPaymentReference; // manual
    std::optional<QString> papiProvider; // papiSandbox: MVOLA, ORANGE_MONEY, AIRTEL_MONEY
    // papiSandbox: the checkout request's URL as the browser sent it; only its scheme, host and
    // port are used, to build the return URLs.
    std::optional<QUrl> publicBaseUri;
    // The one-time key of the basket form: a second submission of the same form, from the same client
    // address, answers with the attempt the first one created. Ignored unless it has the shape of a key.
    std::optional<QString> formKey = {};
    // The customer's address: bounds the unpaid attempts one client holds at once. Empty: no bound.
    QString clientAddress = {};
};

// Turns a cart into a payment attempt and carries the attempt until it becomes an order or fails.
//
// Every operation that changes an attempt runs on one serial queue, one at a time, in the order in
// which it was called; a failing operation does not hold up the next. Inside the queue the operations'
// bodies call one another directly. Reads do not queue. Database work never spans an await.
class PaymentService {
public:
    static constexpr int kAttemptHoldSeconds = 300;

    // (product identifier, quantity) in the customer's order.
    using Cart = QList<QPair<qint64, double>>;

    using CheckoutOptions = PaymentCheckoutOptions;

    explicit PaymentService(DatabaseHelper &database = DatabaseHelper::instance(),
        CashierDashboardSyncService &cashierSync = CashierDashboardSyncService::instance(),
        std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout);
    PaymentService(const PaymentService &) = delete;
    PaymentService &operator=(const PaymentService &) = delete;

    // Queued operations.
    QCoro::Task<CheckoutResult> checkout(
        PaymentCheckoutMode mode, Cart cart, qint64 tableId, CheckoutOptions options = {});
    QCoro::Task<CheckoutResult> cashierConfirmPayment(qint64 attemptId);
    QCoro::Task<CheckoutResult> cashierRefusePayment(qint64 attemptId);
    QCoro::Task<CheckoutResult> submitCustomerPaymentReference(
        QString customerPaymentReference, QString paymentAttemptToken);
    QCoro::Task<void> handlePapiNotification(nlohmann::ordered_json notification);
    QCoro::Task<CheckoutResult> markPaymentSuccessful(QString attemptToken);
    QCoro::Task<CheckoutResult> markPaymentFailed(QString attemptToken);
    // The answer to a basket form already submitted (the attempt it created), once the checkouts queued
    // before it have run; nothing when this form created no attempt.
    QCoro::Task<std::optional<CheckoutResult>> previousCheckout(QString clientAddress, qint64 tableId, QString formKey);

    // Reads (not queued).
    // Raises "Tentative de paiement introuvable." for an unknown id (or an attempt whose table is gone).
    PaymentAttemptDetails paymentAttemptById(qint64 attemptId);
    // Nothing for a blank or unknown token.
    std::optional<PaymentAttemptDetails> paymentAttemptByToken(const QString &token);
    // Accepted, still pending at the cashier and without order; newest first.
    QList<PaymentAttemptDetails> cashierPendingApprovals();

    // Helpers with rules of their own (public for their tests).
    static QString requirePapiProvider(const std::optional<QString> &text);
    static QString routeFromBase(const QUrl &base, const QString &path, const QList<QPair<QString, QString>> &query);
    static QString extractMerchantPaymentReference(const nlohmann::ordered_json &notification);
    static std::optional<QString> extractProviderPaymentReference(
        const nlohmann::ordered_json &notification, const QString &merchantReference);
    static QString bestPaymentReferenceForAttempt(const PaymentAttemptDetails &details);

private:
    QCoro::Task<CheckoutResult> performCheckout(
        PaymentCheckoutMode mode, Cart cart, qint64 tableId, CheckoutOptions options);
    QCoro::Task<CheckoutResult> startPapiSandboxCheckout(QString provider, qint64 attemptId, QString attemptToken,
        QString paymentReference, std::optional<QUrl> publicBaseUri, double total);
    CheckoutResult failPapiCheckoutStartup(const PaymentAttemptDetails &details, const QString &text, qint64 attemptId);
    static QString paymentProviderStorageValue(PaymentCheckoutMode mode, const std::optional<QString> &papiProvider);
    std::optional<CheckoutResult> resultForFormKey(
        const QString &clientAddress, qint64 tableId, const std::optional<QString> &formKey);
    CheckoutResult resultForExistingAttempt(const PaymentAttemptDetails &details);

    std::optional<PaymentAttemptDetails> findAttemptById(qint64 attemptId);
    PaymentAttemptDetails requirePaymentAttempt(const QString &token);
    // Releases the hold whose group the attempt names (read afresh), if any.
    void releaseAttemptReservationsInExecutor(Transaction &transaction, qint64 attemptId);
    // Ends an attempt without order: its hold released and its status and error written, in one commit.
    void failAttempt(qint64 attemptId, const QString &status, const QString &errorMessage);

    CheckoutResult confirmAcceptedAttempt(const PaymentAttemptDetails &details, qint64 attemptId,
        const std::optional<QString> &providerReference, const QString &message);
    QString requireReservationGroupToken(qint64 attemptId);
    QList<OrderDraftItem> loadOrderDraftItems(qint64 attemptId);

    CheckoutResult performCashierConfirmPayment(qint64 attemptId);
    CheckoutResult performCashierRefusePayment(qint64 attemptId);
    CheckoutResult performSubmitCustomerPaymentReference(const QString &reference, const QString &token);

    void performHandlePapiNotification(const nlohmann::ordered_json &notification);
    QCoro::Task<PaymentAttemptDetails> refreshPapiAttemptFromWebhookSite(PaymentAttemptDetails details);
    QCoro::Task<CheckoutResult> performMarkPaymentSuccessful(QString attemptToken);
    QCoro::Task<CheckoutResult> performMarkPaymentFailed(QString attemptToken);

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
