#include "payments/webhook_payment_sync_service.h"
#include "support/await_task.h"
#include "support/papi_sandbox_process.h"
#include "support/payment_fixture.h"

#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;
// Period between two polling ticks. The waits in the polling test are multiples of it: four
// periods give 1200 ms, two give 600 ms.
constexpr std::chrono::milliseconds kInterval {300};

// The payment side of a running local server, talking to the stand-in.
struct Server {
    // Only borrowed: the test class owns the process, which has to outlive each Server.
    PapiSandboxProcess &sandbox;
    // Declaration order matters from here on. Members are built from top to bottom, and the
    // services below take fixture.helper() in their initialisers, so the fixture has to come
    // first.
    PaymentFixture fixture;
    PapiSettingsService settings {fixture.helper()};
    // This limit is what ends a request to a capture service that hangs; the "no answer within
    // 1500 ms" text of the skipped-tick test comes from it.
    WebhookSiteService site {std::chrono::milliseconds(1500)};
    PaymentTransactionService transactions {fixture.helper()};
    PaymentService payments {
        fixture.helper(), fixture.cashierSync, fixture.serviceSync, std::chrono::milliseconds(1500)};
    // Last because it uses the four services above. Being last, it is also destroyed first, while
    // they still exist.
    WebhookPaymentSyncService sync {settings, site, transactions, payments, kInterval};

    // The default name is enough for tests that never look at stored notifications.
    explicit Server(PapiSandboxProcess &standIn, const QString &clientName = QStringLiteral("Chez Lova"))
        : sandbox(standIn)
    {
        fixture.configurePapi(
            PapiSandboxProcess::kApiKey, sandbox.captureUrl(), PapiSandboxProcess::kCaptureApiKey, clientName);
    }

    CheckoutResult papiCheckout()
    {
        // The two pizzas are the whole stock of the fixture: 0.0 is left once the payment is
        // consumed, 2.0 once the reservation is released.
        return TestAwait::value(payments.checkout(PaymentCheckoutMode::papiSandbox, {{fixture.pizza, 2}},
            fixture.tableId, {std::nullopt, "ORANGE_MONEY", QUrl("http://127.0.0.1:8080/order/checkout")}));
    }
    // Needs a result that carries a token. A checkout that ended in technical_error has one too,
    // which the error tests rely on.
    qint64 attemptId(const CheckoutResult &result) { return payments.paymentAttemptByToken(*result.attemptToken)->id; }

    // The service must outlive its synchronisations: a tick's may still wait for the capture service when
    // a test ends.
    ~Server()
    {
        // Stopping comes first, so that no new tick can start while the running one is waited for.
        sync.stopPolling();
        // qWaitFor keeps the event loop turning, which the suspended synchronisation needs in
        // order to finish. Ten seconds leaves ample room beyond the 1500 ms limit of one request.
        if (!QTest::qWaitFor([this] { return !sync.isSyncing(); }, 10000))
            qWarning("A synchronisation was still running after 10 s");
    }
};

} // namespace

// Qt Test calls initTestCase once, init before each test function and each data row, and
// cleanupTestCase at the end. A slot ending in _data supplies the rows for the slot of the same
// name.
class TestWebhookPaymentSyncService : public QObject {
    Q_OBJECT

    std::unique_ptr<PapiSandboxProcess> m_sandbox;

private Q_SLOTS:
    void initTestCase()
    {
        m_sandbox = std::make_unique<PapiSandboxProcess>();
        QVERIFY2(m_sandbox->isRunning(), qPrintable(m_sandbox->error()));
        // The address comes from the running process, so it can be exported only after the check
        // above, and has to be in place before a test makes its first checkout.
        qputenv("SERVORA_PAPI_BASE_URL", m_sandbox->baseUrl().toUtf8());
    }
    void init() { m_sandbox->control({{"mode", "normal"}, {"captureMode", "normal"}}); }
    void cleanupTestCase()
    {
        m_sandbox.reset();
        qunsetenv("SERVORA_PAPI_BASE_URL");
    }

    void aPaymentOnTheStandInBecomesAnOrderWithinOneTick()
    {
        // The capture service fails at first: the first sync's error is swallowed, a later tick succeeds.
        m_sandbox->control({{"captureMode", "fail500"}});
        Server server(*m_sandbox, QString("Chez Lova %1").arg(QTest::currentTestFunction()));
        // Waits for the start to complete without an error although the capture service answers
        // with failures, then checks that polling goes on.
        TestAwait::done(server.sync.startPolling());
        QVERIFY(server.sync.isPolling());
        // From here on the ticks can read notifications, so the payment below can be picked up.
        m_sandbox->control({{"captureMode", "normal"}});

        const CheckoutResult checkout = server.papiCheckout();
        QVERIFY2(checkout.success, qPrintable(checkout.message));
        QVERIFY(checkout.redirectUri);
        // Makes the decision on the payment page and returns the address the browser would be sent
        // to. The test doesn't call the success handler yet, so the order below can only come from
        // a tick.
        const QUrl back = m_sandbox->decide(*checkout.redirectUri, "pay");
        QCOMPARE(back.path(), QStringLiteral("/order/payment/success"));
        QCOMPARE(QUrlQuery(back).queryItemValue("attempt"), *checkout.attemptToken);

        // Polls for up to 1200 ms, because the payment may land anywhere between two ticks.
        QTRY_COMPARE_WITH_TIMEOUT(server.fixture.count("orders"), 1, int(kInterval.count()) * 4);
        const qint64 id = server.attemptId(checkout);
        QCOMPARE(server.fixture.attempt(id).value("status").toString(), QStringLiteral("accepted"));
        // The hold on the stock has become a real withdrawal: the two reserved pizzas are gone,
        // leaving 0.0.
        QCOMPARE(server.fixture.reservationStatuses(id), QStringList {"consumed"});
        QCOMPARE(server.fixture.stock(server.fixture.pizza), 0.0);
        // Waited for rather than checked at once, since the order can be visible before its
        // notification is closed.
        QTRY_VERIFY(server.transactions.pendingTransactions().isEmpty());

        // The browser comes back afterwards; more ticks list the same notification again.
        QCOMPARE(TestAwait::value(server.payments.markPaymentSuccessful(*checkout.attemptToken)).message,
            QStringLiteral("La commande a déjà été finalisée."));
        // 600 ms leaves time for further ticks. The counts below must stay at one: a notification
        // listed again may not add a transaction, an order or a stock movement.
        QTest::qWait(int(kInterval.count()) * 2);
        server.sync.stopPolling();
        QVERIFY(!server.sync.isPolling());
        QCOMPARE(server.fixture.count("payment_transactions"), 1);
        QCOMPARE(server.fixture.count("orders"), 1);
        QCOMPARE(server.fixture.count("inventory_history"), 1);
    }

    void aRefusalOnTheStandInReleasesTheStock()
    {
        Server server(*m_sandbox, QString("Chez Lova %1").arg(QTest::currentTestFunction()));
        const CheckoutResult checkout = server.papiCheckout();
        QCOMPARE(m_sandbox->decide(*checkout.redirectUri, "refuse").path(), QStringLiteral("/order/payment/failure"));
        // Calls the sync directly instead of polling, so the outcome can be checked right away
        // without waiting for a tick.
        TestAwait::done(server.sync.syncNow());
        const qint64 id = server.attemptId(checkout);
        QCOMPARE(server.fixture.attempt(id).value("status").toString(), QStringLiteral("refused"));
        // The opposite of the paid case: the hold is given back rather than consumed, and no order
        // is made.
        QCOMPARE(server.fixture.reservationStatuses(id), QStringList {"released"});
        QCOMPARE(server.fixture.count("orders"), 0);
    }

    void unhandleableNotificationsAreClosedOnceWithTheirError_data()
    {
        // "%REF%" stands for the checkout's own "PAY-" reference.
        QTest::addColumn<QByteArray>("notification");
        QTest::addColumn<QString>("error");
        // The reference is the right one and only the token is wrong, so a matching reference
        // alone must not be enough to accept a payment.
        QTest::addRow("forged token") << QByteArray(R"({"merchantPaymentReference":"%REF%","notificationToken":"forged",
            "paymentStatus":"SUCCESS"})")
                                      << "Bad state: Notification Papi invalide.";
        QTest::addRow("unknown reference (an older database)") << QByteArray(
            R"({"merchantPaymentReference":"PAY-000000-000000","notificationToken":"t",
                "paymentStatus":"SUCCESS"})") << "Bad state: Tentative Papi introuvable.";
        QTest::addRow("no reference") << QByteArray(R"({"notificationToken":"t","paymentStatus":"SUCCESS"})")
                                      << "Bad state: Notification Papi incomplete.";
        // 42 is valid JSON but not a string; the type error has to be recorded like any other
        // refusal instead of ending the sync.
        QTest::addRow("a reference that is not a text")
            << QByteArray(R"({"merchantPaymentReference":42,"notificationToken":"t","paymentStatus":"SUCCESS"})")
            << "Type error in a Papi notification: \"merchantPaymentReference\" is not a string";
        // The token is wrong here as well, yet the expected error is about the amount: its type is
        // checked before the token.
        QTest::addRow("an amount that is not a number")
            << QByteArray(R"({"merchantPaymentReference":"%REF%","notificationToken":"t","amount":{"v":1}})")
            << "Type error in a Papi notification: \"amount\" is not a number: {\"v\":1}";
    }

    void unhandleableNotificationsAreClosedOnceWithTheirError()
    {
        QFETCH(QByteArray, notification);
        QFETCH(QString, error);
        const QString client = QString("Chez Lova %1 %2").arg(QTest::currentTestFunction(), QTest::currentDataTag());
        Server server(*m_sandbox, client);
        const CheckoutResult checkout = server.papiCheckout();
        // The marker is replaced in the raw text before parsing; rows without it pass through
        // unchanged.
        Json body = Json::parse(notification.replace("%REF%", checkout.providerReference->toUtf8()).toStdString());
        // Must equal the name the server was configured with, as the notification is meant for
        // this server.
        body["clientName"] = client.toStdString();
        // Goes straight to the capture address, so the payment page takes no part and the body can
        // hold anything.
        m_sandbox->postToCapture(m_sandbox->captureUrl(), body);
        // The second round syncs again after the notification was closed. There must still be one
        // row with the same error, and nothing pending.
        for (int tick = 0; tick < 2; ++tick) {
            TestAwait::done(server.sync.syncNow());
            const Rows rows
                = server.fixture.connection().query("SELECT processed_at, processing_error FROM payment_transactions");
            QCOMPARE(rows.size(), size_t(1));
            // A filled processed_at is what closes a notification, even one that ended in an
            // error.
            QVERIFY(!rows.front().value(0).toString().isEmpty());
            QCOMPARE(rows.front().value(1).toString(), error);
            QVERIFY(server.transactions.pendingTransactions().isEmpty());
        }
        // A notification that can't be used must not settle the attempt: it stays open and no
        // order appears.
        QCOMPARE(server.fixture.attempt(server.attemptId(checkout)).value("status").toString(),
            QStringLiteral("processing"));
        QCOMPARE(server.fixture.count("orders"), 0);
    }

    void aNewPaymentIsSettledAtTheFirstTickBehindUnhandleableOnes_data()
    {
        QTest::addColumn<bool>("leftByAnEarlierRelease");
        QTest::addRow("captured now") << false;
        QTest::addRow("left pending by an earlier release") << true;
    }

    void aNewPaymentIsSettledAtTheFirstTickBehindUnhandleableOnes()
    {
        QFETCH(bool, leftByAnEarlierRelease);
        const QString client = QString("Chez Lova %1 %2").arg(QTest::currentTestFunction(), QTest::currentDataTag());
        Server server(*m_sandbox, client);
        // Every reference has its own number, from PAY-OLD-0 to PAY-OLD-149, so these are 150
        // separate notifications and not repeats of one.
        for (int i = 0; i < 150; ++i) {
            const Json junk = {{"clientName", client.toStdString()},
                {"merchantPaymentReference", QString("PAY-OLD-%1").arg(i).toStdString()}, {"notificationToken", "t"},
                {"paymentStatus", "SUCCESS"}};
            if (leftByAnEarlierRelease) {
                // What an earlier release left: handled once, failed, still pending.
                server.fixture.connection().execute(
                    "INSERT INTO payment_transactions (webhook_request_uuid, webhook_received_at, raw_payload, "
                    "processing_error, created_at, updated_at) VALUES (?, '2026-01-01T10:00:00.000', ?, "
                    "'Bad state: Tentative Papi introuvable.', '2026-01-01T10:00:00.000', '2026-01-01T10:00:00.000')",
                    {QString("old-%1").arg(i), QString::fromStdString(junk.dump())});
            } else {
                m_sandbox->postToCapture(m_sandbox->captureUrl(), junk);
            }
        }
        // Lets the server take in the old notifications before the real payment exists.
        TestAwait::done(server.sync.syncNow());

        const CheckoutResult checkout = server.papiCheckout();
        QCOMPARE(m_sandbox->decide(*checkout.redirectUri, "pay").path(), QStringLiteral("/order/payment/success"));
        // One sync has to be enough: the order must appear now, however many unusable
        // notifications came earlier.
        TestAwait::done(server.sync.syncNow());
        QCOMPARE(server.fixture.count("orders"), 1);
        QCOMPARE(
            server.fixture.attempt(server.attemptId(checkout)).value("status").toString(), QStringLiteral("accepted"));
    }

    void aFailureThatMayPassIsRetriedAtTheNextTick()
    {
        const QString client = QString("Chez Lova %1").arg(QTest::currentTestFunction());
        Server server(*m_sandbox, client);
        const CheckoutResult checkout = server.papiCheckout();
        m_sandbox->decide(*checkout.redirectUri, "pay");
        // Makes each insert into orders fail inside the database. The notification itself is good,
        // so the cause can go away, unlike the errors of the refused notifications above.
        server.fixture.connection().execute("CREATE TRIGGER no_orders BEFORE INSERT ON orders "
                                            "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
        TestAwait::done(server.sync.syncNow());
        const Row failed = server.fixture.connection()
                               .query("SELECT processed_at, processing_error FROM payment_transactions")
                               .front();
        // Still null, so the notification stays open for another try, although the error text is
        // already stored for information.
        QVERIFY(failed.value(0).isNull());
        QVERIFY2(failed.value(1).toString().contains("disk trouble"), qPrintable(failed.value(1).toString()));
        QCOMPARE(server.fixture.count("orders"), 0);

        server.fixture.connection().execute("DROP TRIGGER no_orders");
        // With the trigger gone, the same notification goes through without being sent again.
        TestAwait::done(server.sync.syncNow());
        QCOMPARE(server.fixture.count("orders"), 1);
        QVERIFY(server.transactions.pendingTransactions().isEmpty());
    }

    void aTickWhileASyncRunsIsSkipped()
    {
        Server server(*m_sandbox);
        m_sandbox->control({{"captureMode", "hang"}});
        // A QCoro task runs at once up to its first suspension, so the sync is already waiting for
        // the hung service when the next line looks at isSyncing().
        QCoro::Task<void> slow = server.sync.syncNow();
        QVERIFY(server.sync.isSyncing());
        QCoro::Task<void> skipped = server.sync.syncNow();
        // The second call finishes immediately: it is dropped, not queued behind the first.
        QVERIFY(skipped.isReady());
        QVERIFY(!slow.isReady());
        // Called directly, syncNow() passes the failure on to its caller, whereas the polling test
        // above sees none from startPolling().
        QCOMPARE(TestAwait::failure(std::move(slow)),
            QStringLiteral("Bad state: Connexion a Captahook impossible: no answer within 1500 ms"));
        // The flag has to be cleared after a failure too, or each later tick would be skipped.
        QVERIFY(!server.sync.isSyncing());
    }

    void incompleteSettingsSyncNothing_data()
    {
        QTest::addColumn<QString>("blankKey");
        QTest::addRow("no client name") << "papi_client_name";
        QTest::addRow("no capture API key") << "papi_webhook_site_api_key";
        QTest::addRow("no capture URL") << "papi_webhook_site_url";
    }
    void incompleteSettingsSyncNothing()
    {
        QFETCH(QString, blankKey);
        Server server(*m_sandbox, QString("Chez Lova %1").arg(QTest::currentTestFunction()));
        // The checkout and the payment happen while the settings are still complete, so a
        // notification is there to be fetched and only the blanked setting can hold it back.
        const CheckoutResult checkout = server.papiCheckout();
        m_sandbox->decide(*checkout.redirectUri, "pay");
        // The value is a single space, not an empty text: a setting made of blanks has to count as
        // missing.
        server.fixture.connection().execute(
            "UPDATE app_settings SET setting_value = ' ' WHERE setting_key = ?", {blankKey});
        // Incomplete settings are no error: the sync ends normally and stores nothing.
        TestAwait::done(server.sync.syncNow());
        QCOMPARE(server.fixture.count("payment_transactions"), 0);
        QCOMPARE(server.fixture.count("orders"), 0);
    }

    void aHungStandInEndsTheCheckoutInTechnicalError()
    {
        Server server(*m_sandbox);
        m_sandbox->control({{"mode", "hang"}});
        const CheckoutResult checkout = server.papiCheckout();
        QVERIFY(!checkout.success);
        QCOMPARE(checkout.status, QStringLiteral("technical_error"));
        QCOMPARE(checkout.message,
            QStringLiteral("Bad state: Connexion au sandbox Papi impossible: no answer within 1500 ms"));
        // The attempt was recorded before the link was requested, so it exists and carries the
        // failure.
        const qint64 id = server.attemptId(checkout);
        QCOMPARE(server.fixture.attempt(id).value("status").toString(), QStringLiteral("technical_error"));
        // Nobody can pay without a link, so the hold must not survive the failed checkout: the
        // stock is back at 2.0.
        QCOMPARE(server.fixture.reservationStatuses(id), QStringList {"released"});
        QCOMPARE(server.fixture.stock(server.fixture.pizza), 2.0);
    }

    void standInErrorModesReachTheCheckout_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::addRow("422") << "fail422"
                             << "Bad state: Montant refusé.";
        QTest::addRow("500") << "fail500"
                             << "Bad state: Impossible de créer le lien de paiement Papi.";
        QTest::addRow("no data") << "noData"
                                 << "Bad state: Papi n’a retourné aucune donnée exploitable.";
        QTest::addRow("incomplete") << "incomplete"
                                    << "Bad state: La réponse Papi est incomplète.";
        // Fails while the answer is being read as text, and its message has no "Bad state: "
        // prefix.
        QTest::addRow("not UTF-8") << "notUtf8"
                                   << "The answer is not valid UTF-8";
    }
    void standInErrorModesReachTheCheckout()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        Server server(*m_sandbox);
        m_sandbox->control({{"mode", mode.toStdString()}, {"message", "Montant refusé."}});
        const CheckoutResult checkout = server.papiCheckout();
        QCOMPARE(checkout.status, QStringLiteral("technical_error"));
        QCOMPARE(checkout.message, message);
        QCOMPARE(server.fixture.reservationStatuses(server.attemptId(checkout)), QStringList {"released"});
    }
};

QTEST_GUILESS_MAIN(TestWebhookPaymentSyncService)
#include "tst_webhook_payment_sync_service.moc"
