#pragma once

#include "database/sqlite_connection.h"

#include <QString>

// Damages a Servora database file the way a failing disk might, while it still opens: the index on
// payment_transactions(payment_reference) no longer matches its table, which PRAGMA integrity_check
// reports. Close every connection to the file first.
inline void corruptPaymentReferenceIndex(const QString &path)
{
    SqliteConnection connection(path);
    connection.executeScript(QStringLiteral(
        "INSERT INTO payment_transactions (webhook_request_uuid, payment_reference, merchant_payment_reference, "
        "raw_payload, created_at, updated_at) VALUES ('uuid-1', 'PAY-A', 'MERCH-B', '{}', "
        "'2026-01-01T10:00:00.000', '2026-01-01T10:00:00.000');"
        "PRAGMA writable_schema = ON;"
        "UPDATE sqlite_master SET sql = 'CREATE INDEX idx_payment_transactions_payment_reference ON "
        "payment_transactions(merchant_payment_reference)' WHERE name = 'idx_payment_transactions_payment_reference';"
        "PRAGMA writable_schema = OFF;"));
}
