// Servora's own clients of the payment-link API and of the capture service, pointed at the sandbox: every
// answer the sandbox can give must come out as the text Servora is meant to show.
#include "papi/papi_payment_service.h"
#include "papi/webhook_site_service.h"
#include "sandbox_options.h"
#include "sandbox_server.h"
#include "support/await_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using nlohmann::ordered_json;

namespace {

// The two keys differ on purpose of the checks: a client that sent one service's key to the other
// would be refused, as the "wrong key" rows are.
const QString kLinkKey = QStringLiteral("link-key");
const QString kCaptureKey = QStringLiteral("capture-key");
// Serves twice: it is the name put in each link request and the name by which the listing picks
// out notifications, so both sides must use the same constant.
const QString kClientName = QStringLiteral("Chez Lova");

} // namespace

// Each data row gets its own server, because Qt Test calls init() and cleanup() around every row.
// Modes and captured notifications therefore never carry over from one row to the next, and the
// counts checked below can be exact.
class TestPapiSandboxClients : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SandboxServer> m_server;
    // Scheme, host and port without a trailing slash; the paths appended to it start with their
    // own. It is filled by init(), since the port changes with each server.
    QString m_base;

    // Depends on m_base, so it is only meaningful once init() has run. The payment key is the one
    // value a caller can vary, which is how the "wrong key" row gets its refusal.
    PapiSettings settings(const QString &apiKey = kLinkKey) const
    {
        PapiSettings settings;
        settings.apiKey = apiKey;
        settings.webhookSiteUrl = m_base + QStringLiteral("/servora-hook");
        settings.webhookSiteApiKey = kCaptureKey;
        settings.clientName = kClientName;
        return settings;
    }

    PapiPaymentLinkRequest linkRequest(const QString &reference) const
    {
        PapiPaymentLinkRequest request;
        request.amount = 8000;
        request.clientName = kClientName;
        request.reference = reference;
        request.description = QStringLiteral("Paiement servora ") + reference;
        request.successUrl = QStringLiteral("http://127.0.0.1:8080/order/payment/success?attempt=ATT-1");
        request.failureUrl = QStringLiteral("http://127.0.0.1:8080/order/payment/failure?attempt=ATT-1");
        // The notification address is the same capture address that the listing later reads, which
        // is what closes the loop in the round-trip test.
        request.notificationUrl = settings().webhookSiteUrl;
        request.provider = QStringLiteral("MVOLA");
        request.testReason = QStringLiteral("Tests internes servora");
        return request;
    }

    // The message goes along with every mode, but among the rows below only "fail422" expects to
    // see it in the text shown. The capture side returns to "normal" unless a mode is named.
    void setModes(const QString &mode, const QString &captureMode = QStringLiteral("normal"))
    {
        m_server->paymentLinks().setMode(mode, QStringLiteral("Plafond dépassé."));
        m_server->captures().setMode(captureMode);
    }

    // The payer presses a button of the link's page, as a browser would.
    int decide(const QString &link, const QByteArray &decision)
    {
        QNetworkAccessManager browser;
        QNetworkRequest post {QUrl(link)};
        // The redirect itself is the answer being tested. If it were followed, the status would
        // come from the success or failure address on port 8080, which this test does not serve,
        // and the 303 would be lost.
        post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        // Declared after the manager so that it is destroyed first. The manager is the reply's
        // parent, and would otherwise delete it before this pointer did so again.
        std::unique_ptr<QNetworkReply> reply(browser.post(post, "decision=" + decision));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // A reply that had already finished would not signal again, hence the check before
        // waiting. After 15 seconds without an end the result is 0, as it also is when no HTTP
        // status was received, so neither can pass for a 303.
        if (!reply->isFinished() && !finished.wait(15000))
            return 0;
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Puts notifications straight into the capture store, without a payment or an HTTP request.
    // References run from PAY-0 to PAY-(count - 1) in order of capture, so a test can tell from a
    // reference how old a record is.
    void captureNotifications(int count, const QString &clientName)
    {
        for (int i = 0; i < count; ++i) {
            const ordered_json body {{"clientName", clientName.toStdString()},
                {"merchantPaymentReference", QStringLiteral("PAY-%1").arg(i).toStdString()},
                {"paymentStatus", "SUCCESS"}};
            m_server->captures().capture(QStringLiteral("servora-hook"), QStringLiteral("POST"),
                m_base + QStringLiteral("/servora-hook"), {}, {}, QByteArray::fromStdString(body.dump()));
        }
    }

private Q_SLOTS:
    void init()
    {
        SandboxOptions options;
        options.apiKey = kLinkKey;
        options.captureApiKey = kCaptureKey;
        m_server = std::make_unique<SandboxServer>(options);
        // Port 0 lets the system choose a free port, and listen() returns the one obtained. The
        // base address, and the environment variable made from it, can only be set after this.
        m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server->listen(0));
        qputenv("SERVORA_PAPI_BASE_URL", m_base.toUtf8());
    }

    void cleanup()
    {
        m_server.reset();
        // Removed along with the server, so that nothing run later in this process is pointed at a
        // port that no longer answers.
        qunsetenv("SERVORA_PAPI_BASE_URL");
    }

    void linkCreationFailuresReadAsServoraShowsThem_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("expected"); // the start of the text shown
        const QString key = kLinkKey;
        const QString mvola = QStringLiteral("MVOLA");
        QTest::addRow("error message") << "fail422" << key << mvola << "Bad state: Plafond dépassé.";
        // The sandbox is in normal mode here: the refusal comes from the lower-case provider in
        // the request, not from a forced failure.
        QTest::addRow("refused request") << "normal" << key << "mvola"
                                         << "Bad state: Demande de lien de paiement invalide: provider doit valoir";
        QTest::addRow("wrong key") << "normal"
                                   << "other-key" << mvola << "Bad state: Token d’API invalide.";
        QTest::addRow("500 with empty body")
            << "fail500" << key << mvola << "Bad state: Impossible de créer le lien de paiement Papi.";
        // An empty body, a missing data member and a null one must all end in the same text, so
        // the three rows share one expectation.
        QTest::addRow("empty body") << "empty" << key << mvola
                                    << "Bad state: Papi n’a retourné aucune donnée exploitable.";
        QTest::addRow("no data") << "noData" << key << mvola
                                 << "Bad state: Papi n’a retourné aucune donnée exploitable.";
        QTest::addRow("null data") << "nullData" << key << mvola
                                   << "Bad state: Papi n’a retourné aucune donnée exploitable.";
        QTest::addRow("no notification token")
            << "incomplete" << key << mvola << "Bad state: La réponse Papi est incomplète.";
        QTest::addRow("link not a string") << "wrongTypes" << key << mvola << "Type error in the Papi answer";
        QTest::addRow("error not an object") << "badError" << key << mvola << "Type error in the Papi answer";
        QTest::addRow("body an array") << "notObject" << key << mvola << "Type error in the Papi answer";
        QTest::addRow("body not JSON") << "notJson" << key << mvola << "[json.exception.parse_error";
        QTest::addRow("body not UTF-8") << "notUtf8" << key << mvola << "The answer is not valid UTF-8";
        QTest::addRow("connection cut") << "drop" << key << mvola
                                        << "Bad state: Connexion au sandbox Papi impossible: ";
        // Shares its text with the cut connection, but gets there only when the client's own time
        // limit runs out.
        QTest::addRow("no answer") << "hang" << key << mvola << "Bad state: Connexion au sandbox Papi impossible: ";
    }

    void linkCreationFailuresReadAsServoraShowsThem()
    {
        QFETCH(QString, mode);
        QFETCH(QString, apiKey);
        QFETCH(QString, provider);
        QFETCH(QString, expected);
        setModes(mode);
        PapiPaymentLinkRequest request = linkRequest(QStringLiteral("PAY-1797335064163-000001"));
        request.provider = provider;
        // The short limit is for the "hang" mode, where no answer comes and the row would
        // otherwise last as long as the default limit.
        PapiPaymentService papi(std::chrono::milliseconds(1500));
        const QString shown = TestAwait::failure(papi.createPaymentLink(request, settings(apiKey)));
        // Only the start is compared, because some texts go on with details, such as those of a
        // JSON parse error. The full text is printed on a mismatch.
        QVERIFY2(shown.startsWith(expected), qPrintable(shown));
    }

    void paymentRoundTripThroughServoraClients_data()
    {
        QTest::addColumn<QByteArray>("decision");
        QTest::addColumn<QString>("paymentStatus");
        QTest::addRow("paid") << QByteArray("pay") << "SUCCESS";
        QTest::addRow("refused") << QByteArray("refuse") << "FAILED";
    }

    void paymentRoundTripThroughServoraClients()
    {
        QFETCH(QByteArray, decision);
        QFETCH(QString, paymentStatus);
        const QString reference = QStringLiteral("PAY-1797335064163-000002");
        PapiPaymentService papi;
        const PapiPaymentLinkResult link = TestAwait::value(papi.createPaymentLink(linkRequest(reference), settings()));
        QVERIFY(link.paymentLink.startsWith(m_base + QStringLiteral("/pay/")));
        // The listing below follows at once, with no wait or retry, so the test relies on the
        // notification being captured by the time the 303 arrives.
        QCOMPARE(decide(link.paymentLink, decision), 303);

        WebhookSiteService captures;
        const QList<WebhookSitePayloadRecord> records = TestAwait::value(
            captures.listRecentJsonPayloads(kClientName, kCaptureKey, settings().webhookSiteRetrievalUrl()));
        QCOMPARE(records.size(), 1);
        const ordered_json &notification = records.constFirst().rawPayload;
        QCOMPARE(QString::fromStdString(notification.at("paymentStatus").get<std::string>()), paymentStatus);
        // The token ties the notification to the link created above, not merely to the same client
        // or reference.
        QCOMPARE(
            QString::fromStdString(notification.at("notificationToken").get<std::string>()), link.notificationToken);
        // QVERIFY leaves the function when it fails, so the next line never dereferences an empty
        // optional.
        QVERIFY(records.constFirst().webhookReceivedAt.has_value());
        // The difference is signed, hence qAbs. A minute leaves room for a slow run, yet a time
        // read in the wrong zone, off by 3600 seconds or so, would fail.
        QVERIFY(qAbs(records.constFirst().webhookReceivedAt->secsTo(QDateTime::currentDateTime())) < 60);

        // The same notification is looked up a second way, by payment reference instead of client
        // name, and must give the same status.
        const std::optional<ordered_json> latest = TestAwait::value(
            captures.findLatestJsonPayload(reference, kCaptureKey, settings().webhookSiteRetrievalUrl()));
        QVERIFY(latest.has_value());
        QCOMPARE(QString::fromStdString(latest->at("paymentStatus").get<std::string>()), paymentStatus);
    }

    // The counts sit around a page of 50 and a limit of three pages: 120 is read as 50 + 50 + 20,
    // while 170 stops at 3 × 50 = 150.
    void listingIsReadPageByPage_data()
    {
        QTest::addColumn<int>("captured");
        QTest::addColumn<int>("read");
        QTest::addRow("one short page") << 49 << 49;
        QTest::addRow("one full page then an empty one") << 50 << 50;
        QTest::addRow("two pages") << 120 << 120;
        QTest::addRow("beyond three pages") << 170 << 150;
    }

    void listingIsReadPageByPage()
    {
        QFETCH(int, captured);
        QFETCH(int, read);
        // Seven notifications of another client come first and must not be counted: with 49
        // captured, a listing that ignored the name would return 56. Their references also start
        // at PAY-0, so only the name tells them apart.
        captureNotifications(7, QStringLiteral("Autre restaurant"));
        captureNotifications(captured, kClientName);
        WebhookSiteService captures;
        const QList<WebhookSitePayloadRecord> records = TestAwait::value(
            captures.listRecentJsonPayloads(kClientName, kCaptureKey, settings().webhookSiteRetrievalUrl()));
        // Must come before the lookups by index: a wrong size ends the test here, so read - 1 is a
        // valid position below.
        QCOMPARE(records.size(), read);
        // Oldest first, and the newest are the ones read.
        const auto referenceOf = [&](qsizetype index) {
            return QString::fromStdString(
                records.at(index).rawPayload.at("merchantPaymentReference").get<std::string>());
        };
        // With 170 captured and 150 read, the first record is PAY-20 and the last PAY-169, so the
        // 20 left out are the oldest. When all 120 are read, they are PAY-0 and PAY-119.
        QCOMPARE(referenceOf(0), QStringLiteral("PAY-%1").arg(captured - read));
        QCOMPARE(referenceOf(read - 1), QStringLiteral("PAY-%1").arg(captured - 1));
    }

    // A server error and a refused key give the same text, whereas an unreadable body and a
    // missing answer each have their own.
    void listingFailuresReadAsServoraShowsThem_data()
    {
        QTest::addColumn<QString>("captureMode");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("expected");
        QTest::addRow("server error") << "fail500" << kCaptureKey
                                      << "Bad state: Impossible de lire les notifications Captahook.";
        QTest::addRow("wrong key") << "normal"
                                   << "other-key"
                                   << "Bad state: Impossible de lire les notifications Captahook.";
        QTest::addRow("body not JSON") << "notJson" << kCaptureKey << "[json.exception.parse_error";
        QTest::addRow("no answer") << "hang" << kCaptureKey << "Bad state: Connexion a Captahook impossible: ";
    }

    void listingFailuresReadAsServoraShowsThem()
    {
        QFETCH(QString, captureMode);
        QFETCH(QString, apiKey);
        QFETCH(QString, expected);
        setModes(QStringLiteral("normal"), captureMode);
        // One matching notification is present, so an empty store cannot be the reason for the
        // failure.
        captureNotifications(1, kClientName);
        WebhookSiteService captures(std::chrono::milliseconds(1500));
        const QString shown = TestAwait::failure(
            captures.listRecentJsonPayloads(kClientName, apiKey, settings().webhookSiteRetrievalUrl()));
        QVERIFY2(shown.startsWith(expected), qPrintable(shown));
    }
};

// The network classes need an application object and its event loop but no display, which is what
// the guiless variant provides.
QTEST_GUILESS_MAIN(TestPapiSandboxClients)
#include "tst_papi_sandbox_clients.moc"
