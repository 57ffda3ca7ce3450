/*
 * Tests the payment link client against a local scripted HTTP server instead of the real provider.
 * Tests that make a call point SERVORA_PAPI_BASE_URL at a local address, run createPaymentLink to
 * its end through TestAwait, then compare the result or the error text, and in some cases the
 * requests the server recorded. The environment variable is shared by the whole process, so it has
 * to be set before the call and cleared after each test. Error texts are compared literally, so
 * rewording one in the service means changing it here too.
 */
#include "common/errors.h"
#include "papi/papi_payment_service.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QTcpServer>
#include <QTest>

#include <QCoroTask>

namespace {

// The key is padded with spaces so that the header check in postsOneRequestAndReadsTheLink also
// proves that it is trimmed before being sent.
PapiSettings configuredSettings()
{
    PapiSettings settings;
    settings.apiKey = QStringLiteral("  papi-secret  ");
    settings.webhookSiteUrl = QStringLiteral("https://capture.example/abc");
    return settings;
}

// payerPhone and validDuration are left unset, so the expected body shows their defaults, null and
// 5. The accented client name takes non-ASCII text through the JSON encoding.
PapiPaymentLinkRequest sampleRequest()
{
    PapiPaymentLinkRequest request;
    request.amount = 15000;
    request.clientName = QStringLiteral("Table Été");
    request.reference = QStringLiteral("PAY-101500-123456");
    request.description = QStringLiteral("Paiement servora PAY-101500-123456");
    request.successUrl = QStringLiteral("http://192.168.1.5:8080/order/payment/success?attempt=a-1");
    request.failureUrl = QStringLiteral("http://192.168.1.5:8080/order/payment/failure?attempt=a-1");
    request.notificationUrl = QStringLiteral("https://capture.example/abc");
    request.provider = QStringLiteral("MVOLA");
    request.testReason = QStringLiteral("Tests internes servora");
    request.isTestMode = true;
    return request;
}

} // namespace

class TestPapiPaymentService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, even a failed one. Without
    // it, a later test would inherit the address of a server that no longer exists.
    void cleanup() { qunsetenv("SERVORA_PAPI_BASE_URL"); }

    void bodyHasTheKeysInOrderAndARealAmount()
    {
        const std::string body = sampleRequest().toJson().dump();
        QCOMPARE(QString::fromStdString(body),
            QStringLiteral("{\"amount\":15000.0,\"clientName\":\"Table Été\",\"reference\":\"PAY-101500-123456\","
                           "\"description\":\"Paiement servora PAY-101500-123456\","
                           "\"successUrl\":\"http://192.168.1.5:8080/order/payment/success?attempt=a-1\","
                           "\"failureUrl\":\"http://192.168.1.5:8080/order/payment/failure?attempt=a-1\","
                           "\"notificationUrl\":\"https://capture.example/abc\",\"validDuration\":5,"
                           "\"provider\":\"MVOLA\",\"payerPhone\":null,\"testReason\":\"Tests internes servora\","
                           "\"isTestMode\":true}"));
    }

    void endpointIsTheConstantUnlessOverridden()
    {
        // Needs the override to be unset. Only scheme and path are compared, so the default host
        // is not pinned by this test.
        QCOMPARE(PapiPaymentService::paymentLinksEndpoint().scheme(), QStringLiteral("https"));
        QCOMPARE(PapiPaymentService::paymentLinksEndpoint().path(), QStringLiteral("/dashboard/api/payment-links"));
        // The trailing slash is deliberate: joining it with the path must give one slash, not
        // "//dashboard".
        qputenv("SERVORA_PAPI_BASE_URL", "http://127.0.0.1:9/");
        QCOMPARE(PapiPaymentService::paymentLinksEndpoint(),
            QUrl(QStringLiteral("http://127.0.0.1:9/dashboard/api/payment-links")));
    }

    void postsOneRequestAndReadsTheLink()
    {
        // Link and token come back with spaces around them, and the comparisons below expect them
        // trimmed.
        ScriptedHttpServer papi([](const ScriptedHttpServer::Request &) {
            return ScriptedHttpServer::Reply {
                200, "{\"data\":{\"paymentLink\":\" https://pay.example/l/1 \",\"notificationToken\":\" tok-1 \"}}"};
        });
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());

        const PapiPaymentLinkResult result
            = TestAwait::value(PapiPaymentService().createPaymentLink(sampleRequest(), configuredSettings()));
        QCOMPARE(result.paymentLink, QStringLiteral("https://pay.example/l/1"));
        QCOMPARE(result.notificationToken, QStringLiteral("tok-1"));

        // QCOMPARE leaves the test function on a mismatch, so first() below is never called on an
        // empty list. The count also shows that a successful call sends its request once.
        QCOMPARE(papi.requests().size(), 1);
        const ScriptedHttpServer::Request &request = papi.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QStringLiteral("/dashboard/api/payment-links"));
        QCOMPARE(request.headers.value("token"), QByteArray("papi-secret"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        // Ties the bytes on the wire to toJson(), whose exact output is checked in
        // bodyHasTheKeysInOrderAndARealAmount.
        QCOMPARE(request.body, QByteArray::fromStdString(sampleRequest().toJson().dump()));
    }

    void failuresGiveTheirTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // For an error status, the provider's own message is used when there is one; the next two
        // rows check the generic text used when the body is empty or the error object has no
        // message.
        QTest::addRow("422 with an error message")
            << 422 << QByteArray("{\"error\":{\"message\":\"Montant invalide\"}}") << "Bad state: Montant invalide";
        QTest::addRow("500 with an empty body")
            << 500 << QByteArray() << "Bad state: Impossible de créer le lien de paiement Papi.";
        QTest::addRow("500 with an error but no message")
            << 500 << QByteArray("{\"error\":{}}") << "Bad state: Impossible de créer le lien de paiement Papi.";
        // A 200 alone is not success: the body must hold a data object with a non-blank link and a
        // token, and the rows down to the blank link each break one of these conditions.
        QTest::addRow("200 with an empty body")
            << 200 << QByteArray() << "Bad state: Papi n’a retourné aucune donnée exploitable.";
        QTest::addRow("200 with data null")
            << 200 << QByteArray("{\"data\":null}") << "Bad state: Papi n’a retourné aucune donnée exploitable.";
        QTest::addRow("200 without notification token")
            << 200 << QByteArray("{\"data\":{\"paymentLink\":\"https://pay.example/l/1\"}}")
            << "Bad state: La réponse Papi est incomplète.";
        QTest::addRow("200 with a blank link")
            << 200 << QByteArray("{\"data\":{\"paymentLink\":\"  \",\"notificationToken\":\"t\"}}")
            << "Bad state: La réponse Papi est incomplète.";
        // The bytes 0xFF and 0xFE can never occur in UTF-8, so this must be reported as an
        // encoding error and not as a JSON one.
        QTest::addRow("not UTF-8") << 200 << QByteArray("{\"data\":\"\xff\xfe\"}") << "The answer is not valid UTF-8";
        // Wrong JSON types get their own message naming the key, and this applies to error
        // statuses as well as to 200.
        QTest::addRow("error is not an object")
            << 422 << QByteArray("{\"error\":\"nope\"}") << "Type error in the Papi answer: \"error\" is not an object";
        QTest::addRow("token is a number")
            << 200 << QByteArray("{\"data\":{\"paymentLink\":\"https://x\",\"notificationToken\":12}}")
            << "Type error in the Papi answer: \"notificationToken\" is not a string";
        QTest::addRow("body is a list") << 200 << QByteArray("[]")
                                        << "Type error in the Papi answer: the body is not an object";
    }
    void failuresGiveTheirTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // The handler captures status and body by reference. This works because both are declared
        // before the server and so are destroyed after it.
        ScriptedHttpServer papi([&](const ScriptedHttpServer::Request &) {
            return ScriptedHttpServer::Reply {status, body};
        });
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        QCOMPARE(TestAwait::failure(PapiPaymentService().createPaymentLink(sampleRequest(), configuredSettings())),
            expected);
    }

    void notJsonRaisesTheDecoderError()
    {
        ScriptedHttpServer papi([](const ScriptedHttpServer::Request &) {
            return ScriptedHttpServer::Reply {200, "<html>oops</html>"};
        });
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        // Only a fragment is matched, since the rest of the message is worded by the JSON library
        // and includes details such as the position.
        QVERIFY(TestAwait::failure(PapiPaymentService().createPaymentLink(sampleRequest(), configuredSettings()))
                    .contains(QLatin1String("parse error")));
    }

    void missingKeyOrCaptureUrlFailsBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("captureUrl");
        // Both rows expect the same text, so a blank capture URL is reported with the message
        // about the key. Values made only of spaces count as blank.
        QTest::addRow("blank key") << "  "
                                   << "https://capture.example/abc";
        QTest::addRow("blank capture URL") << "key"
                                           << " ";
    }
    void missingKeyOrCaptureUrlFailsBeforeAnyRequest()
    {
        QFETCH(QString, apiKey);
        QFETCH(QString, captureUrl);
        // No reply is scripted, because the server is there only to record requests; its list must
        // still be empty after the failure.
        ScriptedHttpServer papi;
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        PapiSettings settings;
        settings.apiKey = apiKey;
        settings.webhookSiteUrl = captureUrl;
        QCOMPARE(TestAwait::failure(PapiPaymentService().createPaymentLink(sampleRequest(), settings)),
            QStringLiteral("Bad state: La clé API Papi sandbox est manquante."));
        QVERIFY(papi.requests().isEmpty());
    }

    void providerDownIsAConnectionFailure()
    {
        QTcpServer closed;
        // Port 0 lets the system pick a free port. Closing the listener then leaves a port number
        // on which nothing accepts connections, so the connection is refused at once instead of
        // timing out.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        qputenv("SERVORA_PAPI_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
        QCOMPARE(TestAwait::failure(PapiPaymentService().createPaymentLink(sampleRequest(), configuredSettings())),
            QStringLiteral("Bad state: Connexion au sandbox Papi impossible: Connection refused"));
    }

    void hungProviderHitsTheTransferTimeout()
    {
        ScriptedHttpServer papi([](const ScriptedHttpServer::Request &) {
            // With the third field set to true, the client is expected to see no answer, even
            // though a 200 is scripted.
            return ScriptedHttpServer::Reply {200, {}, true};
        });
        qputenv("SERVORA_PAPI_BASE_URL", papi.baseUrl().toUtf8());
        QElapsedTimer elapsed;
        elapsed.start();
        // The constructor argument shortens the timeout to 300 ms, and the same number must show
        // up in the error text.
        QCOMPARE(TestAwait::failure(PapiPaymentService(std::chrono::milliseconds(300))
                                        .createPaymentLink(sampleRequest(), configuredSettings())),
            QStringLiteral("Bad state: Connexion au sandbox Papi impossible: no answer within 300 ms"));
        // A loose upper bound: the wait should be near 300 ms, so 5000 ms leaves room for a slow
        // machine yet still catches a timeout that is ignored.
        QVERIFY(elapsed.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(TestPapiPaymentService)
#include "tst_papi_payment_service.moc"
