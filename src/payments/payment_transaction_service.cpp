/*
 * Keeps captured payment notifications as database rows and moves each through its processing
 * states. Storing converts the JSON fields to columns, and a conversion error closes that one row
 * instead of stopping the batch. A row is pending while processed_at is empty; processing_error
 * then separates rows never tried from those that failed and may be retried. The marking methods
 * change these two columns, and the pending query reads them to decide what is offered next and in
 * which order.
 */
#include "payments/payment_transaction_service.h"

#include "common/errors.h"
#include "common/timestamps.h"
#include "payments/rejected_notification.h"

namespace {

using Json = nlohmann::ordered_json;

// Throws the one exception type that the storing loop catches per record, so a wrong field type
// closes that record alone.
[[noreturn]] void typeError(const std::string &what)
{
    throw MalformedNotification("Type error in a Papi notification: " + what);
}

// A text column: the JSON string, or NULL when the key is absent or null.
QVariant textValue(const Json &payload, const char *key)
{
    const auto found = payload.find(key);
    // The null variant still carries the string type, and it binds as SQL NULL, which keeps an
    // absent value distinct from an empty string.
    if (found == payload.end() || found->is_null())
        return QVariant(QMetaType(QMetaType::QString));
    // No conversion is tried for text: a JSON number 5 in a text field is an error, not "5".
    if (!found->is_string())
        typeError(std::string("\"") + key + "\" is not a string");
    return QString::fromStdString(found->get<std::string>());
}

// A real column: a JSON number as it is, any other value read as a number from its text.
QVariant realValue(const Json &payload, const char *key)
{
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null())
        return QVariant(QMetaType(QMetaType::Double));
    if (found->is_number())
        return found->get<double>();
    const QString text = found->is_string() ? QString::fromStdString(found->get<std::string>())
                                            : QString::fromStdString(found->dump());
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        typeError(std::string("\"") + key + "\" is not a number: " + text.toStdString());
    return value;
}

QVariant receivedAtText(const std::optional<QDateTime> &receivedAt)
{
    if (!receivedAt)
        return QVariant(QMetaType(QMetaType::QString));
    // A UTC time keeps its milliseconds and ends in Z, so 7 ms past 03:04:05 ends in
    // "03:04:05.007Z". Other time specs take the format of timestampText.
    if (receivedAt->timeSpec() == Qt::UTC)
        return receivedAt->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
    return timestampText(*receivedAt);
}

std::optional<QString> optionalColumnText(const QVariant &value)
{
    // Only a NULL column becomes nullopt; an empty string stays a present, empty value.
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

PaymentTransactionService::PaymentTransactionService(DatabaseHelper &database)
    : m_database(database)
{
}

void PaymentTransactionService::storeWebhookPayloads(const QList<WebhookSitePayloadRecord> &records)
{
    if (records.isEmpty())
        return;
    // The 20 placeholders are filled by position from the values list below, so a column added
    // here needs its value at the same place there. On a known uuid the insert does nothing, so
    // listing a request again never reopens a processed row or erases its error.
    static const QString sql = QStringLiteral(
        "INSERT INTO payment_transactions (webhook_request_uuid, webhook_received_at, payment_status, "
        "payment_method, currency, display_currency, amount, estimated_amount, fee, client_name, description, "
        "merchant_payment_reference, payment_reference, notification_token, message, payer_email, payer_phone, "
        "raw_payload, processing_error, processed_at, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?) "
        "ON CONFLICT(webhook_request_uuid) DO NOTHING");
    // Unlike the statement above, this one fills processed_at at insertion, so the pending query
    // never returns the row.
    static const QString malformedSql
        = QStringLiteral("INSERT INTO payment_transactions (webhook_request_uuid, webhook_received_at, raw_payload, "
                         "processing_error, processed_at, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?) "
                         "ON CONFLICT(webhook_request_uuid) DO NOTHING");
    const QString now = nowTimestampText();
    Transaction transaction(m_database.database());
    for (const WebhookSitePayloadRecord &record : records) {
        // On a payload that is not an object, find() returns end(), so every field column becomes
        // NULL and no type error is raised. The row is stored as pending, and
        // pendingTransactions() closes it.
        const Json &payload = record.rawPayload;
        QVariantList values;
        // The try covers only the building of the values. A database error from either insert
        // leaves the method before the commit.
        try {
            values = {
                record.webhookRequestUuid,
                receivedAtText(record.webhookReceivedAt),
                textValue(payload, "paymentStatus"),
                textValue(payload, "paymentMethod"),
                textValue(payload, "currency"),
                textValue(payload, "displayCurrency"),
                realValue(payload, "amount"),
                realValue(payload, "estimatedAmount"),
                realValue(payload, "fee"),
                textValue(payload, "clientName"),
                textValue(payload, "description"),
                textValue(payload, "merchantPaymentReference"),
                textValue(payload, "paymentReference"),
                textValue(payload, "notificationToken"),
                textValue(payload, "message"),
                textValue(payload, "payerEmail"),
                textValue(payload, "payerPhone"),
                QString::fromStdString(payload.dump()),
                now,
                now,
            };
        } catch (const MalformedNotification &error) {
            transaction.execute(malformedSql,
                {record.webhookRequestUuid, receivedAtText(record.webhookReceivedAt),
                    QString::fromStdString(payload.dump()), describeError(error), now, now, now});
            continue;
        }
        transaction.execute(sql, values);
    }
    transaction.commit();
}

// This read can also write: rows whose stored payload does not parse to an object are closed
// before it returns, so they are not picked up again by the next call.
QList<StoredPaymentTransaction> PaymentTransactionService::pendingTransactions()
{
    // Never handled first: those are few (what the last listing brought), and a pile of old failures
    // must not push them out of the batch.
    static const QString sql
        = QStringLiteral("SELECT webhook_request_uuid, raw_payload, COALESCE(processing_error, '') <> '' AS tried "
                         "FROM payment_transactions WHERE processed_at IS NULL OR processed_at = '' "
                         "ORDER BY tried ASC, COALESCE(NULLIF(webhook_received_at, ''), created_at) ASC, id ASC");
    QList<StoredPaymentTransaction> pending;
    QStringList unreadable;
    int retries = 0;
    for (const Row &row : m_database.database().query(sql)) {
        // Untried rows sort first and never reach the increment, so they are not limited. With 130
        // untried and 150 tried rows, the loop reads all 130, then 100 tried ones, and stops when
        // the counter reaches 101. A tried row counts even if its payload turns out unreadable.
        if (row.value("tried").toBool() && ++retries > kPendingLimit)
            break;
        const QString raw = row.value("raw_payload").toString();
        // With exceptions turned off, invalid JSON yields a discarded value, for which is_object()
        // is false, so broken text and valid non-objects end up in the same list.
        Json payload = Json::parse(raw.toStdString(), nullptr, false);
        if (payload.is_object())
            pending.append({row.value("webhook_request_uuid").toString(), std::move(payload)});
        else
            unreadable.append(row.value("webhook_request_uuid").toString());
    }
    // A stored payload that is not a JSON object can never be handled.
    for (const QString &uuid : std::as_const(unreadable))
        markRejected(uuid, QStringLiteral("Type error in a Papi notification: not a JSON object"));
    return pending;
}

void PaymentTransactionService::markProcessed(const QString &webhookRequestUuid)
{
    const QString now = nowTimestampText();
    // Clearing the error matters after a retry: a row that failed earlier and now succeeds keeps
    // no trace of the old failure.
    m_database.database().execute(
        QStringLiteral("UPDATE payment_transactions SET processed_at = ?, updated_at = ?, processing_error = NULL "
                       "WHERE webhook_request_uuid = ?"),
        {now, now, webhookRequestUuid});
}

void PaymentTransactionService::markProcessingError(const QString &webhookRequestUuid, const QString &error)
{
    // processed_at is left alone, which is what keeps the row pending. The error text must not be
    // empty, or the pending query would still rank the row as never tried and leave it outside the
    // retry limit.
    m_database.database().execute(QStringLiteral("UPDATE payment_transactions SET processing_error = ?, updated_at = ? "
                                                 "WHERE webhook_request_uuid = ?"),
        {error, nowTimestampText(), webhookRequestUuid});
}

void PaymentTransactionService::markRejected(const QString &webhookRequestUuid, const QString &error)
{
    const QString now = nowTimestampText();
    // Setting both columns is what marks a final failure: processed_at takes the row out of the
    // pending query while the error stays readable.
    m_database.database().execute(
        QStringLiteral("UPDATE payment_transactions SET processing_error = ?, processed_at = ?, updated_at = ? "
                       "WHERE webhook_request_uuid = ?"),
        {error, now, now, webhookRequestUuid});
}

std::optional<StoredPaymentTransactionStatus> PaymentTransactionService::findLatestByPaymentReference(
    const QString &reference)
{
    const QString trimmed = reference.trimmed();
    // A blank reference stops here, as it would otherwise match rows that store an empty
    // reference.
    if (trimmed.isEmpty())
        return std::nullopt;
    // The one reference is bound twice, once for each column. Rows with equal times are settled by
    // the higher id, the one inserted later.
    static const QString sql
        = QStringLiteral("SELECT webhook_request_uuid, payment_status, merchant_payment_reference, payment_reference "
                         "FROM payment_transactions WHERE merchant_payment_reference = ? OR payment_reference = ? "
                         "ORDER BY COALESCE(NULLIF(webhook_received_at, ''), created_at) DESC, id DESC LIMIT 1");
    const Rows rows = m_database.database().query(sql, {trimmed, trimmed});
    if (rows.empty())
        return std::nullopt;
    const Row &row = rows.front();
    return StoredPaymentTransactionStatus {row.value("webhook_request_uuid").toString(),
        optionalColumnText(row.value("payment_status")), optionalColumnText(row.value("merchant_payment_reference")),
        optionalColumnText(row.value("payment_reference"))};
}
