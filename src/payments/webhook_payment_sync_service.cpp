/*
 * Brings captured payment notifications into the database and hands the pending ones to the
 * payment service, on a timer or for one payment on request. Both paths store first and then work
 * from the pending rows, so a notification already closed is not handled again. Each outcome is
 * written back to its row, which decides whether a later run offers it again. The timer path
 * swallows errors, whereas the single-payment path passes them to its caller.
 */
#include "payments/webhook_payment_sync_service.h"

#include "common/errors.h"
#include "payments/rejected_notification.h"

#include <optional>

WebhookPaymentSyncService::WebhookPaymentSyncService(PapiSettingsService &settings, WebhookSiteService &webhookSite,
    PaymentTransactionService &transactions, PaymentService &payments, std::chrono::milliseconds interval)
    : m_settings(settings)
    , m_webhookSite(webhookSite)
    , m_transactions(transactions)
    , m_payments(payments)
    , m_interval(interval)
{
}

QCoro::Task<void> WebhookPaymentSyncService::startPolling()
{
    if (m_timer)
        co_return;
    // The timer exists from now on, so a second start while the first sync runs does nothing.
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(m_interval);
    QTimer *timer = m_timer.get();
    // The timer is also the context object, so destroying it removes the connection. The task is
    // not awaited here, which is why it must catch its own errors.
    QObject::connect(timer, &QTimer::timeout, timer, [this] { runSyncSafely(); });
    co_await runSyncSafely();
    // stopPolling() may have run during the first sync, perhaps followed by a new start. Comparing
    // pointers leaves the ticks off in the first case and does not touch the destroyed timer in
    // either.
    if (m_timer.get() == timer)
        timer->start();
}

void WebhookPaymentSyncService::stopPolling()
{
    m_timer.reset();
}

QCoro::Task<void> WebhookPaymentSyncService::runSyncSafely()
{
    try {
        co_await syncNow();
    } catch (const std::exception &) {
        // Swallowed: the next tick starts over.
    }
}

QCoro::Task<void> WebhookPaymentSyncService::syncNow()
{
    if (m_isSyncing)
        co_return;
    m_isSyncing = true;
    // Clears the flag on every way out, whether an early return, an exception or the normal end; a
    // flag left set would make every later sync return at once.
    struct ClearFlag {
        bool &flag;
        ~ClearFlag() { flag = false; }
    } clearFlag {m_isSyncing};

    const PapiSettings settings = m_settings.load();
    // Incomplete settings end the tick quietly, while syncPayment() raises an error for its
    // caller.
    if (!settings.hasWebhookSiteUrl() || !settings.hasWebhookSiteApiKey() || !settings.hasClientName())
        co_return;

    const QList<WebhookSitePayloadRecord> records = co_await m_webhookSite.listRecentJsonPayloads(
        settings.clientName, settings.webhookSiteApiKey, settings.webhookSiteRetrievalUrl());
    m_transactions.storeWebhookPayloads(records);

    // Each notification is awaited before the next begins, so they are handled in the pending
    // order. A handling failure is recorded on its row and does not end the loop.
    for (const StoredPaymentTransaction &transaction : m_transactions.pendingTransactions())
        co_await processTransaction(transaction);
}

QCoro::Task<std::optional<QString>> WebhookPaymentSyncService::syncPayment(QString merchantReference)
{
    const PapiSettings settings = m_settings.load();
    if (!settings.hasWebhookSiteUrl() || !settings.hasWebhookSiteApiKey())
        throw StateError(QStringLiteral("Configurez l’URL et la clé Captahook dans l’écran Validation."));
    const std::optional<WebhookSitePayloadRecord> record = co_await m_webhookSite.findLatestRecord(
        merchantReference, settings.webhookSiteApiKey, settings.webhookSiteRetrievalUrl());
    if (!record)
        co_return std::nullopt;
    // Storing comes first because handling works on pending rows; if the poller already stored
    // this request, the insert changes nothing.
    m_transactions.storeWebhookPayloads({*record});
    // Handled only while pending: one the poller already handled has left its mark on the attempt.
    for (const StoredPaymentTransaction &transaction : m_transactions.pendingTransactions()) {
        if (transaction.webhookRequestUuid == record->webhookRequestUuid)
            co_return co_await processTransaction(transaction);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> WebhookPaymentSyncService::processTransaction(StoredPaymentTransaction transaction)
{
    std::optional<QString> failure;
    bool closed = false;
    try {
        co_await m_payments.handlePapiNotification(transaction.rawPayload);
        // Inside the try, so if this update fails after successful handling, the code tries to
        // record a retryable error.
        m_transactions.markProcessed(transaction.webhookRequestUuid);
    } catch (const RejectedNotification &error) {
        failure = describeError(error);
        closed = true;
    } catch (const MalformedNotification &error) {
        failure = describeError(error);
        closed = true;
    } catch (const std::exception &error) {
        // The two final kinds must be caught above this handler, which would otherwise take them
        // too and leave the row open for retries.
        failure = describeError(error);
    }
    // A notification that no retry can change is closed with its error; any other failure (the
    // database, a confirmation that failed) is offered again at the next tick.
    if (failure && closed)
        m_transactions.markRejected(transaction.webhookRequestUuid, *failure);
    else if (failure)
        m_transactions.markProcessingError(transaction.webhookRequestUuid, *failure);
    co_return failure;
}
