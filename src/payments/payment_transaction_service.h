#pragma once

#include "database/database_helper.h"
#include "models/stored_payment_transaction.h"
#include "models/stored_payment_transaction_status.h"
#include "models/webhook_site_payload_record.h"

#include <QList>
#include <QString>

#include <optional>

// The store of captured Papi notifications (`payment_transactions`): each captured request once, with
// its processing state.
class PaymentTransactionService {
public:
    static constexpr int kPendingLimit = 100;

    explicit PaymentTransactionService(DatabaseHelper &database);

    // Inserts the records not stored yet, in one transaction. A record with a value of the wrong JSON
    // type is stored as it came (its columns left empty) and closed at once with the type error: it
    // never holds back the others.
    void storeWebhookPayloads(const QList<WebhookSitePayloadRecord> &records);
    // Not processed yet, oldest first (received time, else insertion time): every one never handled
    // before, then at most 100 whose handling failed before and may succeed now. However many captured
    // requests can never be handled, a new notification is offered at the first sync that stores it.
    QList<StoredPaymentTransaction> pendingTransactions();
    void markProcessed(const QString &webhookRequestUuid);
    // A failure that may pass (the notification stays pending and is offered again).
    void markProcessingError(const QString &webhookRequestUuid, const QString &error);
    // A failure that no retry can change: the error is kept and the notification closed.
    void markRejected(const QString &webhookRequestUuid, const QString &error);
    // The newest stored notification whose merchant or payer-side reference is the given one.
    std::optional<StoredPaymentTransactionStatus> findLatestByPaymentReference(const QString &reference);

private:
    DatabaseHelper &m_database;
};
