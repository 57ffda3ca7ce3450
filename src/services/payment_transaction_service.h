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

    explicit PaymentTransactionService(DatabaseHelper &database = DatabaseHelper::instance());

    // Inserts the records not stored yet, in one transaction; a value of the wrong JSON type fails the
    // whole batch and stores nothing.
    void storeWebhookPayloads(const QList<WebhookSitePayloadRecord> &records);
    // Not processed yet, oldest first (received time, else insertion time), at most 100.
    QList<StoredPaymentTransaction> pendingTransactions();
    void markProcessed(const QString &webhookRequestUuid);
    void markProcessingError(const QString &webhookRequestUuid, const QString &error);
    // The newest stored notification whose merchant or payer-side reference is the given one.
    std::optional<StoredPaymentTransactionStatus> findLatestByPaymentReference(const QString &reference);

private:
    DatabaseHelper &m_database;
};
