// The venue keeps serving while the mobile-money services hang: the Papi stand-in holds every payment-link
// request (or every capture listing) and phones on other loopback addresses order, confirm and serve as
// on a quiet day. Also: one phone cannot stack returns from Papi.
#include "models/papi_settings.h"
#include "services/papi_settings_service.h"
#include "support/local_server_fixture.h"
#include "support/papi_sandbox_process.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Checks that requests held open by an outside payment service do not delay the other phones. A
// test starts its slow requests as tasks kept in a vector, then sends quick ones through timed()
// and compares their duration with kQuickMs. The sandbox process lives as long as the test class
// and control() switches its modes, while the server and its product are rebuilt for each test.
// The modes must return to normal before the held tasks are awaited, since that is what lets them
// finish.
const QByteArray kHangingTable = "mesa-uno-qrzz";
// Well under a second on a quiet day; the hanging requests wait for up to 20 s.
constexpr qint64 kQuickMs = 1000;
// Given to the held requests alone. It is longer than the 20 s they may wait on the server, so the
// phone's side does not give up first.
constexpr int kHangingMs = 30000;

// Content-Length is taken from the form itself: "qty_7=1" announces 7 bytes. The staff actions
// pass an empty form and announce 0.
QByteArray postHanging(const QByteArray &target, const QByteArray &form)
{
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        + "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

QByteArray getRequest(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

struct Timed {
    RawHttpResponse response;
    qint64 ms = 0;
};

// One request from a phone, waited for, with how long it took.
Timed timed(const QString &clientAddress, quint16 port, const QByteArray &request)
{
    QElapsedTimer clock;
    clock.start();
    RawHttpResponse response = QCoro::waitFor(rawExchangeFrom(clientAddress, port, request));
    // The wait has ended before this line, so the time read here covers the whole exchange.
    return {std::move(response), clock.elapsed()};
}

} // namespace

class TestLocalHttpHangingPapi : public QObject {
    Q_OBJECT

    std::unique_ptr<PapiSandboxProcess> m_sandbox;
    // Declared after m_sandbox, so if both are still alive at the end the server is destroyed
    // before the process it talks to.
    std::unique_ptr<LocalServerFixture> f;
    // Id of the product added by init(); it becomes part of the form field name, so id 7 is
    // ordered as qty_7=1.
    qint64 m_soup = 0;

    QByteArray papiCheckout() const
    {
        return postHanging(
            "/order/checkout?table=" + kHangingTable, "qty_" + QByteArray::number(m_soup) + "=1&payment_method=MVOLA");
    }
    QByteArray cashOrder() const
    {
        return postHanging("/order/manual-confirm?table=" + kHangingTable, "qty_" + QByteArray::number(m_soup) + "=1");
    }
    // The highest id is the newest attempt, so this must be called after the answer to the order
    // in question and before another one is sent.
    qint64 lastAttempt() { return f->count(QStringLiteral("SELECT MAX(id) FROM payment_attempts")); }

private Q_SLOTS:
    void initTestCase()
    {
        m_sandbox = std::make_unique<PapiSandboxProcess>();
        QVERIFY2(m_sandbox->isRunning(), qPrintable(m_sandbox->error()));
        qputenv("SERVORA_PAPI_BASE_URL", m_sandbox->baseUrl().toUtf8());
    }
    void cleanupTestCase()
    {
        m_sandbox.reset();
        qunsetenv("SERVORA_PAPI_BASE_URL");
    }
    void init()
    {
        // The sandbox outlives each test, so its modes are set here as well and do not depend on
        // how the previous test ended.
        m_sandbox->control({{"mode", "normal"}, {"captureMode", "normal"}});
        f = std::make_unique<LocalServerFixture>();
        PapiSettings settings;
        settings.mobileMoneyEnabled = true;
        settings.apiKey = QLatin1String(PapiSandboxProcess::kApiKey);
        // The test's own name is part of the capture address, which keeps the two tests from
        // reading each other's captures.
        settings.webhookSiteUrl = m_sandbox->captureUrl(QStringLiteral("hang-%1").arg(QTest::currentTestFunction()));
        settings.webhookSiteApiKey = QLatin1String(PapiSandboxProcess::kCaptureApiKey);
        settings.clientName = QStringLiteral("Chez Lova");
        PapiSettingsService(f->db().helper()).save(settings);
        // The longest test orders five single portions, so a stock of 50 cannot be the reason for
        // a refusal.
        m_soup = f->addProduct(QStringLiteral("Soupe"), 50);
    }
    void cleanup()
    {
        // Held requests are answered once the modes change, before the server goes.
        m_sandbox->control({{"mode", "normal"}, {"captureMode", "normal"}});
        f.reset();
    }

    void aHangingPapiHoldsUpNoOtherPhone()
    {
        m_sandbox->control({{"mode", "hang"}});
        // A QCoro task starts running when it is created: the requests leave inside the loop, not
        // when they are awaited further down.
        std::vector<QCoro::Task<RawHttpResponse>> hanging;
        for (const char *phone : {"127.0.0.2", "127.0.0.3", "127.0.0.4"})
            hanging.push_back(rawExchangeFrom(QLatin1String(phone), f->port(), papiCheckout(), kHangingMs));
        // The three attempts are written and wait for their links.
        QTRY_COMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 3);
        // The attempt rows exist before their links do, so a short pause lets the server get as
        // far as asking for them.
        QTest::qWait(200);

        // The quick requests come from addresses that hold no waiting request, so a limit per
        // phone cannot influence the timings.
        const Timed cash = timed(QStringLiteral("127.0.0.5"), f->port(), cashOrder());
        QCOMPARE(cash.response.status, 200);
        QVERIFY2(cash.response.text().contains(QStringLiteral("Retour automatique au menu...")),
            qPrintable(cash.response.text()));
        const qint64 attempt = lastAttempt();

        const QByteArray cashier = f->cashierToken();
        const Timed confirm = timed(QStringLiteral("127.0.0.6"), f->port(),
            postHanging("/cashier/attempts/" + QByteArray::number(attempt) + "/confirm?token=" + cashier, {}));
        QCOMPARE(confirm.response.status, 303);
        const qint64 order
            = f->count(QStringLiteral("SELECT confirmed_order_id FROM payment_attempts WHERE id = ?"), {attempt});
        QVERIFY(order > 0);

        const Timed served = timed(QStringLiteral("127.0.0.7"), f->port(),
            postHanging("/service/orders/" + QByteArray::number(order) + "/serve?token=" + f->serviceToken(), {}));
        QCOMPARE(served.response.status, 303);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE service_status = 'served'")), 1);

        // The first cash attempt is already confirmed, so a second one is declared for the
        // refusal. Its own duration is dropped; the value kept is that of the refusal.
        const Timed refuseAnother = [&] {
            timed(QStringLiteral("127.0.0.5"), f->port(), cashOrder());
            return timed(QStringLiteral("127.0.0.6"), f->port(),
                postHanging("/cashier/attempts/" + QByteArray::number(lastAttempt()) + "/refuse?token=" + cashier, {}));
        }();
        QCOMPARE(refuseAnother.response.status, 303);

        // Printed ahead of the time checks, so the figures are there even when one of them fails.
        qInfo("Papi hanging, 3 checkouts waiting: cash order %lld ms, cashier confirm %lld ms, refuse %lld ms, "
              "served %lld ms",
            cash.ms, confirm.ms, refuseAnother.ms, served.ms);
        QVERIFY2(cash.ms < kQuickMs, qPrintable(QString::number(cash.ms)));
        QVERIFY2(confirm.ms < kQuickMs, qPrintable(QString::number(confirm.ms)));
        QVERIFY2(refuseAnother.ms < kQuickMs, qPrintable(QString::number(refuseAnother.ms)));
        QVERIFY2(served.ms < kQuickMs, qPrintable(QString::number(served.ms)));
        // If a checkout had already ended, the quick answers above would prove nothing about a
        // hanging service.
        for (const auto &checkout : hanging)
            QVERIFY(!checkout.isReady());

        // Papi answers at last: each waiting phone is sent to its own link, recorded on its attempt.
        m_sandbox->control({{"mode", "normal"}});
        QSet<QByteArray> links;
        for (auto &checkout : hanging) {
            const RawHttpResponse response = QCoro::waitFor(checkout);
            QCOMPARE(response.status, 303);
            QVERIFY(response.header("location").startsWith(m_sandbox->baseUrl().toUtf8()));
            links.insert(response.header("location"));
        }
        // The set drops duplicates, so a size of 3 means that no two phones were given the same
        // link.
        QCOMPARE(links.size(), 3);
        // Five attempts exist by now; the two cash ones must not match, as they have no payment
        // link.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE payment_link IS NOT NULL AND "
                                         "notification_token IS NOT NULL AND status = 'processing'")),
            3);
    }

    void aHangingCaptureServiceHoldsUpNoOtherPhone()
    {
        const RawHttpResponse checkout = QCoro::waitFor(rawExchangeFrom("127.0.0.2", f->port(), papiCheckout()));
        QCOMPARE(checkout.status, 303);
        // The return addresses name the attempt by this token, not by its row id.
        const QByteArray attempt
            = f->db()
                  .connection()
                  .query(QStringLiteral("SELECT attempt_token FROM payment_attempts WHERE id = ?"), {lastAttempt()})
                  .front()
                  .value("attempt_token")
                  .toString()
                  .toUtf8();
        m_sandbox->control({{"captureMode", "hang"}});

        // The phone comes back from Papi three times while the capture service hangs: each return waits
        // for it; a fourth from the same phone is turned away at once and changes nothing.
        const QByteArray success = getRequest("/order/payment/success?attempt=" + attempt);
        std::vector<QCoro::Task<RawHttpResponse>> hanging;
        for (int i = 0; i < 3; ++i)
            hanging.push_back(rawExchangeFrom("127.0.0.2", f->port(), success, kHangingMs));
        // Time for the three returns to reach the capture service; the check that follows shows
        // that they are held there.
        QTest::qWait(300);
        for (const auto &ret : hanging)
            QVERIFY(!ret.isReady());
        // Sent to the failure address while the held ones used the success address: both kinds of
        // return share the same three places.
        const Timed fourth
            = timed(QStringLiteral("127.0.0.2"), f->port(), getRequest("/order/payment/failure?attempt=" + attempt));
        QCOMPARE(fourth.response.status, 429);
        QCOMPARE(fourth.response.header("retry-after"), QByteArray("2"));
        QVERIFY2(fourth.response.text().contains(QStringLiteral("Vérification déjà en cours"))
                && fourth.response.text().contains(QStringLiteral(
                    "Le paiement de cet appareil est déjà en cours de vérification. Réessayez dans un instant.")),
            qPrintable(fourth.response.text()));
        QVERIFY(fourth.ms < kQuickMs);

        // Other phones order and the cashier decides meanwhile.
        const Timed cash = timed(QStringLiteral("127.0.0.3"), f->port(), cashOrder());
        QCOMPARE(cash.response.status, 200);
        const Timed confirm = timed(QStringLiteral("127.0.0.4"), f->port(),
            postHanging(
                "/cashier/attempts/" + QByteArray::number(lastAttempt()) + "/confirm?token=" + f->cashierToken(), {}));
        QCOMPARE(confirm.response.status, 303);
        // The one order is the cash order. The mobile payment is still unconfirmed, so its returns
        // must not have created another.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
        qInfo("capture service hanging, 3 returns waiting: cash order %lld ms, cashier confirm %lld ms", cash.ms,
            confirm.ms);
        QVERIFY2(cash.ms < kQuickMs, qPrintable(QString::number(cash.ms)));
        QVERIFY2(confirm.ms < kQuickMs, qPrintable(QString::number(confirm.ms)));

        // The capture service answers (nothing captured yet): each return reads that Papi has not confirmed.
        m_sandbox->control({{"captureMode", "normal"}});
        for (auto &ret : hanging) {
            const RawHttpResponse response = QCoro::waitFor(ret);
            QCOMPARE(response.status, 200);
            QVERIFY2(response.text().contains(QStringLiteral("Retour reçu depuis Papi")), qPrintable(response.text()));
        }
        // The places are free again.
        QCOMPARE(QCoro::waitFor(rawExchangeFrom("127.0.0.2", f->port(), success)).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestLocalHttpHangingPapi)
#include "tst_local_http_hanging_papi.moc"
