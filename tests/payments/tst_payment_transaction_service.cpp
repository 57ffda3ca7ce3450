/*
 * Tests how payment webhook payloads are stored as rows of payment_transactions and which of those
 * rows are handed out again. Payloads enter through storeWebhookPayloads, the mark methods then
 * change a row's state, and pendingTransactions and findLatestByPaymentReference read the rows
 * back. Each test makes its own TestDatabase and service, so row counts and ids start afresh and
 * no test depends on another. Plain SQL is used where a test must see the columns themselves or
 * plant a row by hand.
 */
#include "common/clock.h"
#include "payments/payment_transaction_service.h"
#include "support/test_database.h"

#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

// The payload is taken by value, so a test can pass a temporary or a Json it still needs for a
// later comparison.
WebhookSitePayloadRecord record(const QString &uuid, Json payload, std::optional<QDateTime> receivedAt = std::nullopt)
{
    return {uuid, std::move(payload), receivedAt};
}

// The values cover several forms a field may take: amount is a JSON number, fee is a number inside
// a string, estimatedAmount and payerPhone are null. Only merchantPaymentReference varies;
// paymentReference is always MP-77, and findsTheLatestByEitherReference relies on payloads sharing
// it.
Json successPayload(const QString &reference)
{
    return {{"paymentStatus", "SUCCESS"}, {"paymentMethod", "MVOLA"}, {"currency", "MGA"}, {"amount", 15000},
        {"fee", "250.5"}, {"estimatedAmount", nullptr}, {"clientName", "Chez Lova"},
        {"merchantPaymentReference", reference.toStdString()}, {"paymentReference", "MP-77"},
        {"notificationToken", "tok"}, {"payerPhone", nullptr}};
}

int rowCount(TestDatabase &db)
{
    // -1 stands for a query that gave no integer, so such a failure cannot pass for an empty
    // table.
    return int(
        firstIntValueFromQueryResult(db.connection().query("SELECT COUNT(*) FROM payment_transactions")).value_or(-1));
}

} // namespace

class TestPaymentTransactionService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storesEachFieldInItsColumn()
    {
        TestDatabase db;
        PaymentTransactionService service(db.helper());
        const QDateTime utc(QDate(2026, 12, 15), QTime(6, 0, 1, 250), Qt::UTC);
        // u2 carries a single key, so a payload that lacks all the other fields must still be
        // stored.
        service.storeWebhookPayloads({record("u1", successPayload("PAY-1"), utc),
            record("u2", Json {{"paymentStatus", "FAILED"}},
                QDateTime(QDate(2026, 12, 15), QTime(9, 0, 2), Qt::LocalTime))});

        const Row row = db.connection()
                            .query("SELECT webhook_received_at, payment_status, payment_method, currency, amount, fee, "
                                   "estimated_amount, payer_phone, merchant_payment_reference, raw_payload, "
                                   "processed_at, processing_error FROM payment_transactions ORDER BY id")
                            .front();
        // The text keeps the kind of time it was given: UTC ends in Z, while the local time of u2
        // below has neither Z nor offset, so the expected strings hold in any time zone.
        // Milliseconds are written even when they are zero.
        QCOMPARE(row.value(0).toString(), QStringLiteral("2026-12-15T06:00:01.250Z"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("SUCCESS"));
        QCOMPARE(row.value(2).toString(), QStringLiteral("MVOLA"));
        QCOMPARE(row.value(3).toString(), QStringLiteral("MGA"));
        QCOMPARE(row.value(4).toDouble(), 15000.0);
        // The payload holds the fee as the string "250.5"; numeric text is accepted and read back
        // as a number.
        QCOMPARE(row.value(5).toDouble(), 250.5);
        // A JSON null must become an SQL NULL, not a zero or an empty text.
        QVERIFY(row.value(6).isNull());
        QVERIFY(row.value(7).isNull());
        QCOMPARE(row.value(8).toString(), QStringLiteral("PAY-1"));
        // Both sides are compared as parsed JSON, so spacing in the stored text is irrelevant, but
        // ordered_json also compares the order of the keys.
        QVERIFY(Json::parse(row.value(9).toString().toStdString()) == successPayload("PAY-1"));
        // No processing time and no error is the state of a row that has not been tried yet.
        QVERIFY(row.value(10).isNull());
        QVERIFY(row.value(11).isNull());
        QCOMPARE(db.connection()
                     .query("SELECT webhook_received_at FROM payment_transactions WHERE id = 2")
                     .front()
                     .value(0)
                     .toString(),
            QStringLiteral("2026-12-15T09:00:02.000"));
    }

    void storingTheSameRequestTwiceKeepsTheFirstRowAndItsState()
    {
        TestDatabase db;
        PaymentTransactionService service(db.helper());
        service.storeWebhookPayloads({record("u1", successPayload("PAY-1")), record("u2", successPayload("PAY-2"))});
        // The two rows get different states, one finished and one failed, so that the second store
        // could damage either kind.
        service.markProcessed("u1");
        service.markProcessingError("u2", "Bad state: Tentative Papi introuvable.");
        const Rows before = db.connection().query(
            "SELECT processed_at, processing_error, raw_payload FROM payment_transactions ORDER BY id");

        Json changed = successPayload("PAY-1");
        changed["paymentStatus"] = "FAILED";
        // u1 comes twice in this batch, first with a changed status: the duplicate must be ignored
        // both against the stored row and within one call.
        service.storeWebhookPayloads(
            {record("u1", changed), record("u2", successPayload("PAY-2")), record("u1", successPayload("PAY-1"))});

        QCOMPARE(rowCount(db), 2);
        const Rows after = db.connection().query(
            "SELECT processed_at, processing_error, raw_payload FROM payment_transactions ORDER BY id");
        for (int i = 0; i < 2; ++i)
            QCOMPARE(after.at(i).toMap(), before.at(i).toMap());
        // An error recorded by markProcessingError leaves u2 in the queue for another try, whereas
        // u1 left it when it was processed.
        QCOMPARE(service.pendingTransactions().size(), 1);
        QCOMPARE(service.pendingTransactions().first().webhookRequestUuid, QStringLiteral("u2"));
    }

    // Qt Test calls this slot first, then runs the test once per row. Each row replaces one key of
    // a valid payload with a JSON value, given as text so that its type can vary.
    void aMistypedRecordIsClosedAndTheOthersStored_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("valueJson");
        QTest::addColumn<QString>("error");
        QTest::addRow("number as status") << "paymentStatus"
                                          << "1"
                                          << "Type error in a Papi notification: \"paymentStatus\" is not a string";
        QTest::addRow("object as reference")
            << "merchantPaymentReference"
            << "{}"
            << "Type error in a Papi notification: \"merchantPaymentReference\" is not a string";
        // Being a string is not the fault here, since the fee "250.5" is accepted; the text has to
        // read as a number. The message quotes the value without its JSON quotes.
        QTest::addRow("word as amount") << "amount"
                                        << "\"beaucoup\""
                                        << "Type error in a Papi notification: \"amount\" is not a number: beaucoup";
        QTest::addRow("boolean as fee") << "fee"
                                        << "true"
                                        << "Type error in a Papi notification: \"fee\" is not a number: true";
    }
    void aMistypedRecordIsClosedAndTheOthersStored()
    {
        // One odd request on the capture URL must not keep every later payment out of the store.
        QFETCH(QString, key);
        QFETCH(QString, valueJson);
        QFETCH(QString, error);
        TestDatabase db;
        PaymentTransactionService service(db.helper());
        Json bad = successPayload("PAY-2");
        bad[key.toStdString()] = Json::parse(valueJson.toStdString());
        // The bad record sits between two good ones, which shows that neither the one before it is
        // rolled back nor the one after it skipped.
        service.storeWebhookPayloads(
            {record("good", successPayload("PAY-1")), record("bad", bad), record("later", successPayload("PAY-3"))});
        QCOMPARE(rowCount(db), 3);
        const Row stored = db.connection()
                               .query("SELECT processed_at, processing_error, raw_payload, merchant_payment_reference "
                                      "FROM payment_transactions WHERE webhook_request_uuid = 'bad'")
                               .front();
        // A processing time together with an error closes the row, so it is not retried; the
        // payload stays whole for anyone who looks into it.
        QVERIFY(!stored.value(0).toString().isEmpty());
        QCOMPARE(stored.value(1).toString(), error);
        QVERIFY(Json::parse(stored.value(2).toString().toStdString()) == bad);
        // The reference is NULL even in the rows where only the amount or fee is wrong and PAY-2
        // was readable: a closed record does not get its columns half filled.
        QVERIFY(stored.value(3).isNull());
        const QList<StoredPaymentTransaction> pending = service.pendingTransactions();
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.first().webhookRequestUuid, QStringLiteral("good"));
        QCOMPARE(pending.last().webhookRequestUuid, QStringLiteral("later"));
    }

    void pendingGivesEveryNewOneThenTheHundredOldestRetries()
    {
        TestDatabase db;
        PaymentTransactionService service(db.helper());
        const QDateTime base(QDate(2026, 12, 15), QTime(8, 0), Qt::LocalTime);
        QList<WebhookSitePayloadRecord> records;
        // Stored newest first, with one undated record that sorts by its insertion time (later than all).
        for (int i = 149; i >= 0; --i)
            records.append(
                record(QStringLiteral("u%1").arg(i, 3, 10, QChar(u'0')), successPayload("PAY"), base.addSecs(i)));
        records.append(record("undated", successPayload("PAY")));
        {
            // The insertion time is fixed one day after base, past the last reception time of base
            // plus 149 seconds. With the real clock, the place of the undated record would depend
            // on the day the test runs.
            ScopedFixedClock clock(base.addDays(1));
            service.storeWebhookPayloads(records);
        }
        service.markProcessed("u000");
        // Unlike a processing error, a rejection is final: u001 must not show up among the
        // retries.
        service.markRejected("u001", "Bad state: Tentative Papi introuvable.");
        // 119 rows fail, u002 to u120, which is more than the hundred retries one call gives.
        for (int i = 2; i <= 120; ++i)
            service.markProcessingError(QStringLiteral("u%1").arg(i, 3, 10, QChar(u'0')), "failed once");

        // The 29 never tried and the undated one first, however many failures wait before them; then the
        // hundred oldest failures, to be tried again.
        const QList<StoredPaymentTransaction> pending = service.pendingTransactions();
        // 29 rows from u121 to u149, the undated one and 100 retries make 130. The retries fill
        // indexes 30 to 129, so they end at u101, and u102 to u120 wait for a later call.
        QCOMPARE(pending.size(), 130);
        QCOMPARE(pending.at(0).webhookRequestUuid, QStringLiteral("u121"));
        QCOMPARE(pending.at(28).webhookRequestUuid, QStringLiteral("u149"));
        QCOMPARE(pending.at(29).webhookRequestUuid, QStringLiteral("undated"));
        QCOMPARE(pending.at(30).webhookRequestUuid, QStringLiteral("u002"));
        QCOMPARE(pending.last().webhookRequestUuid, QStringLiteral("u101"));
        QVERIFY(pending.first().rawPayload == successPayload("PAY"));
    }

    void anUnreadableStoredPayloadIsClosedInsteadOfStoppingEverySync()
    {
        TestDatabase db;
        PaymentTransactionService service(db.helper());
        service.storeWebhookPayloads({record("good", successPayload("PAY-1"))});
        // The row is planted with SQL because the service is given parsed Json and could not be
        // handed this cut text.
        db.connection().execute("INSERT INTO payment_transactions (webhook_request_uuid, raw_payload, created_at, "
                                "updated_at) VALUES ('broken', '{\"cut', '2026-01-01T00:00:00.000', "
                                "'2026-01-01T00:00:00.000')");
        // This call does more than read: it closes the row it cannot parse, which the query below
        // then finds.
        const QList<StoredPaymentTransaction> pending = service.pendingTransactions();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().webhookRequestUuid, QStringLiteral("good"));
        const Row broken = db.connection()
                               .query("SELECT processed_at, processing_error FROM payment_transactions "
                                      "WHERE webhook_request_uuid = 'broken'")
                               .front();
        QVERIFY(!broken.value(0).toString().isEmpty());
        QCOMPARE(broken.value(1).toString(), QStringLiteral("Type error in a Papi notification: not a JSON object"));
    }

    void findsTheLatestByEitherReference()
    {
        TestDatabase db;
        PaymentTransactionService service(db.helper());
        const QDateTime base(QDate(2026, 12, 15), QTime(8, 0), Qt::LocalTime);
        Json pending = successPayload("PAY-1");
        pending["paymentStatus"] = "PENDING";
        // The newest PAY-1 record is stored before the older one, so picking the last inserted row
        // would give the wrong answer.
        service.storeWebhookPayloads({record("later", successPayload("PAY-1"), base.addSecs(60)),
            record("earlier", pending, base), record("other", successPayload("PAY-2"), base.addSecs(120))});

        // Spaces around the reference are ignored.
        const auto byMerchant = service.findLatestByPaymentReference(" PAY-1 ");
        QVERIFY(byMerchant);
        QCOMPARE(byMerchant->webhookRequestUuid, QStringLiteral("later"));
        QCOMPARE(byMerchant->paymentStatus, std::optional<QString>("SUCCESS"));
        QCOMPARE(byMerchant->paymentReference, std::optional<QString>("MP-77"));

        // All three payloads share MP-77, so the one received last wins, at base plus 120 seconds,
        // although its merchant reference differs.
        const auto byPayerSide = service.findLatestByPaymentReference("MP-77");
        QVERIFY(byPayerSide);
        QCOMPARE(byPayerSide->webhookRequestUuid, QStringLiteral("other"));
        // A reference that is blank after trimming finds nothing, just like an unknown one.
        QVERIFY(!service.findLatestByPaymentReference("  "));
        QVERIFY(!service.findLatestByPaymentReference("PAY-3"));
    }
};

QTEST_GUILESS_MAIN(TestPaymentTransactionService)
#include "tst_payment_transaction_service.moc"
