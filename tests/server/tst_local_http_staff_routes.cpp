// The staff routes against the real server: token checks, the cashier's decisions, the waiters' serve
// action, and failures that end as server errors with their line on standard error.
#include "database/sqlite_connection.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "server/cashier_access_token_service.h"
#include "server/local_http_server_service.h"
#include "support/local_server_fixture.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

namespace {

// Sends staff requests to a real server and checks both the answers and what they leave in the
// database. init() builds a new LocalServerFixture for each test and data row, so stock, ids and
// the count of wrong tokens start afresh. The usual path is declareOrder(), which posts a
// customer's cash order and returns the attempt id, then a confirm with the cashier token, which
// creates the order, then a serve with the service token. StderrCapture has to be in place before
// the request whose log line is to be read.
const QByteArray kStaffTable = "mesa-uno-qrzz";

// Everything written to standard error while it lives.
class StderrCapture {
public:
    // Points descriptor 2 at a temporary file. The server runs in this process, so its lines land
    // there as well. Flushing first sends text that is already buffered to the old target, and the
    // duplicate kept in m_saved is the way back.
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    // Covers a test that ends before it calls text(); without it the output of later tests would
    // go to a file that is gone.
    ~StderrCapture() { restore(); }
    // Ends the capture and returns what was collected. A further call reads the same file again
    // but catches nothing new.
    QString text()
    {
        restore();
        // Reading has to begin at the start of the file, not where the last line was written.
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        // Makes a second call harmless: text() restores first and the destructor runs later.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still leads to the file; later the buffered lines would come
        // out on the real standard error and be missing from the text.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    // Duplicate of the original standard error, or -1 when there is nothing to put back.
    int m_saved = -1;
};

} // namespace

class TestLocalHttpStaffRoutes : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LocalServerFixture> f;

    // A cashier-paid order declared by a customer; returns the attempt id.
    qint64 declareOrder(qint64 product, double quantity = 1)
    {
        // Product 7 with quantity 3 is sent as qty_7=3.
        const RawHttpResponse response = f->post("/order/manual-confirm?table=" + kStaffTable,
            "qty_" + QByteArray::number(product) + "=" + QByteArray::number(quantity));
        // Returns -1 when the order is not accepted, for example for lack of stock, so a caller
        // can tell it from a real id.
        if (response.status != 200)
            return -1;
        // The tests send one order at a time, so the highest id belongs to the one just accepted.
        return f->count(QStringLiteral("SELECT MAX(id) FROM payment_attempts"));
    }

private Q_SLOTS:
    void init() { f = std::make_unique<LocalServerFixture>(); }
    void cleanup() { f.reset(); }

    // The two pages explain how to get a new link, while actions and refreshes give a shorter
    // message about the token. Both serve methods have a row, since each is a separate route.
    void refusedTokens_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("cashier"); // which page's token the route expects
        QTest::addColumn<QString>("message");
        const QString cashierLink = QStringLiteral(
            "Le lien caisse est invalide ou a été régénéré. Demandez la nouvelle URL à l’administrateur.");
        const QString serviceLink = QStringLiteral("Le lien service est invalide ou a été régénéré. Demandez le "
                                                   "nouveau QR ou la nouvelle URL à l’administrateur.");
        const QString cashierToken = QStringLiteral("Le token caisse fourni est invalide.");
        const QString serviceToken = QStringLiteral("Le token service fourni est invalide.");
        QTest::addRow("cashier page") << QByteArray("GET") << QByteArray("/cashier") << true << cashierLink;
        QTest::addRow("confirm") << QByteArray("POST") << QByteArray("/cashier/attempts/1/confirm") << true
                                 << cashierToken;
        QTest::addRow("refuse") << QByteArray("POST") << QByteArray("/cashier/attempts/1/refuse") << true
                                << cashierToken;
        QTest::addRow("cashier refresh") << QByteArray("GET") << QByteArray("/cashier/refresh") << true << cashierToken;
        QTest::addRow("service page") << QByteArray("GET") << QByteArray("/service") << false << serviceLink;
        QTest::addRow("serve (POST)") << QByteArray("POST") << QByteArray("/service/orders/1/serve") << false
                                      << serviceToken;
        QTest::addRow("serve (GET)") << QByteArray("GET") << QByteArray("/service/orders/1/serve") << false
                                     << serviceToken;
        QTest::addRow("service refresh") << QByteArray("GET") << QByteArray("/service/refresh") << false
                                         << serviceToken;
    }

    void refusedTokens()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(bool, cashier);
        QFETCH(QString, message);
        const QByteArray otherToken = cashier ? f->serviceToken() : f->cashierToken();
        const QByteArray ownToken = cashier ? f->cashierToken() : f->serviceToken();
        // Five refused forms: no token, an empty one, a blank one, the other page's token and the
        // right token in capitals. Five is also the number of wrong tries that
        // wrongTokensFromOneAddressAreSlowedDown() finds free, so a sixth form could make each row
        // slower.
        for (const QByteArray &query : {QByteArray(), QByteArray("?token="), QByteArray("?token=%20"),
                 "?token=" + otherToken, "?token=" + ownToken.toUpper()}) {
            // Content-Length: 0 is sent with GET too, so the same text serves for both methods.
            const QByteArray request
                = method + ' ' + path + query + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
            const RawHttpResponse response = rawRequest(f->port(), request);
            // The ids in the paths belong to no row in this new database, yet the answer is about
            // the token: it is checked before the id is looked up.
            QCOMPARE(response.status, 403);
            QCOMPARE(response.header("content-type"), QByteArray("text/html; charset=utf-8"));
            QVERIFY2(response.text().contains(message), qPrintable(query));
        }
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE service_status = 'served'")), 0);
    }

    void cashierConfirmsOnceAndTheServicePageShowsTheOrder()
    {
        const qint64 product = f->addProduct(QStringLiteral("Mofo"), 4);
        const qint64 attempt = declareOrder(product, 3);
        QVERIFY(attempt > 0);
        const QByteArray token = f->cashierToken();

        // The token is wrapped in an encoded space and tab, which the page ignores.
        const RawHttpResponse page = f->get("/cashier?token=%20" + token + "%09");
        QCOMPARE(page.status, 200);
        QVERIFY(page.text().contains(QStringLiteral("Mofo")));

        const QByteArray confirm = "/cashier/attempts/" + QByteArray::number(attempt) + "/confirm?token=" + token;
        // Confirming twice, as with a double tap, gives the same redirect both times. The second
        // call must neither fail nor create another order.
        for (int i = 0; i < 2; ++i) {
            const RawHttpResponse response = f->post(confirm, {});
            QCOMPARE(response.status, 303);
            QCOMPARE(response.header("location"), "/cashier?token=" + token);
        }
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
        // Stock 4 less 3 ordered leaves 1. A second deduction would show here.
        QCOMPARE(f->count(QStringLiteral("SELECT stock_quantity FROM products WHERE id = ?"), {product}), 1);
        // A confirmed attempt leaves the cashier page; from here on the waiters' page shows the
        // product.
        QVERIFY(!f->get("/cashier?token=" + token).text().contains(QStringLiteral("Mofo")));

        const QByteArray serviceToken = f->serviceToken();
        const RawHttpResponse service = f->get("/service?token=" + serviceToken);
        QCOMPARE(service.status, 200);
        QVERIFY(service.text().contains(QStringLiteral("Mofo")));
        QVERIFY(service.text().contains(QStringLiteral("Table 1")));
    }

    void refusingReleasesTheStock()
    {
        const qint64 product = f->addProduct(QStringLiteral("Mofo"), 4);
        // Takes the whole stock of 4, so the check for 0 reserved after the refusal shows that the
        // full quantity was released.
        const qint64 attempt = declareOrder(product, 4);
        const RawHttpResponse response
            = f->post("/cashier/attempts/" + QByteArray::number(attempt) + "/refuse?token=" + f->cashierToken(), {});
        QCOMPARE(response.status, 303);
        QCOMPARE(f->reserved(product), 0.0);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 0);
    }

    void serveByGetMarksTheOrderAndRedirects()
    {
        const qint64 product = f->addProduct(QStringLiteral("Mofo"), 4);
        const qint64 attempt = declareOrder(product);
        f->post("/cashier/attempts/" + QByteArray::number(attempt) + "/confirm?token=" + f->cashierToken(), {});
        const qint64 order = f->count(QStringLiteral("SELECT MAX(id) FROM orders"));
        const QByteArray token = f->serviceToken();
        const RawHttpResponse response
            = f->get("/service/orders/" + QByteArray::number(order) + "/serve?token=" + token);
        QCOMPARE(response.status, 303);
        QCOMPARE(response.header("location"), "/service?token=" + token);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE service_status = 'served'")), 1);
        // Serving marks the lines as well as the order: no item may be left without its time.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE served_at IS NULL")), 0);
    }

    // Each row sends a valid token, so what decides is where the request says it comes from. Same
    // origin or no site at all is accepted; another site, or another origin on the same site, is
    // refused. Without fetch metadata the Referer or Origin is compared with the Host header.
    void serveLinkSentByAnotherSiteIsRefused_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("served");
        QTest::addRow("a link on another site") << QByteArray("Sec-Fetch-Site: cross-site\r\n") << false;
        QTest::addRow("another site, its referer only") << QByteArray("Referer: http://evil.example/page\r\n") << false;
        // Same host name x but port 9000: the same site to a browser, yet a different origin, and
        // the origin is what counts.
        QTest::addRow("another port of the venue's computer")
            << QByteArray("Sec-Fetch-Site: same-site\r\nReferer: http://x:9000/\r\n") << false;
        QTest::addRow("an image of another site")
            << QByteArray("Sec-Fetch-Site: cross-site\r\nSec-Fetch-Dest: image\r\n") << false;
        QTest::addRow("the waiters' page") << QByteArray("Sec-Fetch-Site: same-origin\r\n") << true;
        QTest::addRow("the waiters' page, with its address as referer")
            << QByteArray("Referer: http://x/service?token=t\r\n") << true;
        QTest::addRow("scanned or typed") << QByteArray("Sec-Fetch-Site: none\r\n") << true;
        // Plain HTTP to the venue computer's address: no fetch metadata, only the page's own origin.
        QTest::addRow("the waiters' page outside a secure context") << QByteArray("Origin: http://x\r\n") << true;
        // "null" is what a browser sends when it withholds the origin. It counts as a foreign one,
        // unlike a request without the header.
        QTest::addRow("a page hiding its origin") << QByteArray("Origin: null\r\n") << false;
    }

    void serveLinkSentByAnotherSiteIsRefused()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, served);
        const qint64 product = f->addProduct(QStringLiteral("Mofo"), 4);
        const qint64 attempt = declareOrder(product);
        f->post("/cashier/attempts/" + QByteArray::number(attempt) + "/confirm?token=" + f->cashierToken(), {});
        const qint64 order = f->count(QStringLiteral("SELECT MAX(id) FROM orders"));
        const QByteArray target = "/service/orders/" + QByteArray::number(order) + "/serve?token=" + f->serviceToken();

        const RawHttpResponse response
            = rawRequest(f->port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
        QCOMPARE(response.status, served ? 303 : 403);
        QCOMPARE(
            f->count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE service_status = 'served'")), served ? 1 : 0);
        // The lines are checked too, so a refused link cannot leave an order half served.
        QCOMPARE(
            f->count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE served_at IS NOT NULL")), served ? 1 : 0);
    }

    // "Vérifier maintenant" sent for what has nothing to check: said plainly, never a bare server error.
    void checkingWhatCannotBeChecked_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::addRow("unknown payment") << QByteArray("987654") << 404 << QStringLiteral("introuvable");
        // The digits match the route's [0-9]+ but fit no 64-bit integer. The answer is the same as
        // for an unknown payment.
        QTest::addRow("id beyond any integer")
            << QByteArray("99999999999999999999999") << 404 << QStringLiteral("introuvable");
        // The id is not known while the rows are built, so {cash} stands in its place until the
        // test has declared an order.
        QTest::addRow("a cash payment") << QByteArray("{cash}") << 409 << QStringLiteral("rien à vérifier");
    }

    void checkingWhatCannotBeChecked()
    {
        QFETCH(QByteArray, id);
        QFETCH(int, status);
        QFETCH(QString, says);
        // The argument is evaluated in each row, so a cash order is waiting even where the id
        // contains no {cash}.
        id.replace("{cash}", QByteArray::number(declareOrder(f->addProduct(QStringLiteral("Mofo"), 4))));
        const RawHttpResponse response = f->post("/cashier/attempts/" + id + "/check?token=" + f->cashierToken(), {});
        QCOMPARE(response.status, status);
        QVERIFY2(response.text().contains(says), qPrintable(response.text()));
        QVERIFY(response.header("content-type").startsWith("text/html"));
        // Asking for a check must not confirm the cash order that is waiting.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders")), 0);
    }

    // These are requests that software may send without a tap by the waiter. The older header
    // names have rows of their own, because either one must be enough.
    void headAndPrefetchNeverServeAnOrder_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("extraHeader");
        QTest::addRow("HEAD") << QByteArray("HEAD") << QByteArray();
        QTest::addRow("HEAD of a link preview") << QByteArray("HEAD") << QByteArray("X-Purpose: preview\r\n");
        QTest::addRow("GET by a prefetch") << QByteArray("GET") << QByteArray("Sec-Purpose: prefetch\r\n");
        QTest::addRow("GET by an older prefetch") << QByteArray("GET") << QByteArray("Purpose: prefetch\r\n");
    }

    void headAndPrefetchNeverServeAnOrder()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, extraHeader);
        const qint64 product = f->addProduct(QStringLiteral("Mofo"), 4);
        const qint64 attempt = declareOrder(product);
        f->post("/cashier/attempts/" + QByteArray::number(attempt) + "/confirm?token=" + f->cashierToken(), {});
        const qint64 order = f->count(QStringLiteral("SELECT MAX(id) FROM orders"));
        const QByteArray target = "/service/orders/" + QByteArray::number(order) + "/serve?token=" + f->serviceToken();

        const RawHttpResponse response = rawRequest(
            f->port(), method + ' ' + target + " HTTP/1.1\r\nHost: x\r\n" + extraHeader + "\r\n", method == "HEAD");
        // The token is valid, so the refusal is about the kind of request. Allow names GET alone,
        // where a PUT of the same address is told "POST, GET".
        QCOMPARE(response.status, 405);
        QCOMPARE(response.header("allow"), QByteArray("GET"));
        // The order must still be pending and its lines without a served time, so the later tap
        // finds it untouched.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE service_status = 'pending'")), 1);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE served_at IS NOT NULL")), 0);

        // The waiter's own tap still serves it; a HEAD of a page that changes nothing still answers.
        QCOMPARE(f->get(target).status, 303);
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE service_status = 'served'")), 1);
        QCOMPARE(httpHead(f->port(), "/service?token=" + f->serviceToken()).status, 200);
    }

    void wrongTokensFromOneAddressAreSlowedDown()
    {
        // Has the shape of a cashier token but is not the stored one.
        const QByteArray wrong = "/cashier/updates?token=cashier-1700000000000-123456";
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 5; ++i) // a few mistakes are free
            QCOMPARE(f->get(wrong).status, 403);
        // restart() returns the time so far and starts again from zero, so the two readings that
        // follow cover one request each.
        const qint64 freeTries = clock.restart();

        QCOMPARE(f->get(wrong).status, 403);
        const qint64 sixth = clock.restart();
        QCOMPARE(f->get(wrong).status, 403);
        const qint64 seventh = clock.restart();
        // The sixth try must take at least 450 ms and the seventh at least 950 ms: the wait grows
        // with each further mistake. The seventh alone must also outlast the five free tries
        // together.
        QVERIFY2(sixth >= 450, qPrintable(QString::number(sixth)));
        QVERIFY2(seventh >= 950, qPrintable(QString::number(seventh)));
        QVERIFY2(seventh > freeTries, qPrintable(QString::number(freeTries)));

        // Another kind of token is not held up by the cashier guesses; the right cashier token still opens
        // the page once its turn comes, and ends the penalty.
        QCOMPARE(f->get("/service/updates?token=" + f->serviceToken()).status, 200);
        QCOMPARE(f->get("/cashier/updates?token=" + f->cashierToken()).status, 200);
        clock.restart();
        QCOMPARE(f->get(wrong).status, 403);
        QCOMPARE(f->get("/cashier/updates?token=" + f->cashierToken()).status, 200);
        // After the right token the next mistake is free again. One wrong and one right request
        // together must stay below 450 ms plus the time of the free tries, which allows for a slow
        // machine: if those took 30 ms, the bound is 480.
        QVERIFY2(clock.elapsed() < 450 + freeTries, qPrintable(QString::number(clock.elapsed())));
    }

    // The staff tokens are kept in memory: renewing one, here or by another process on the same file, still
    // shuts the old links at their next request.
    void aRenewedTokenShutsTheOldLinksAtOnce_data()
    {
        QTest::addColumn<bool>("otherProcess");
        QTest::addRow("renewed here") << false;
        QTest::addRow("renewed by another process") << true;
    }

    void aRenewedTokenShutsTheOldLinksAtOnce()
    {
        QFETCH(bool, otherProcess);
        const QByteArray old = f->cashierToken();
        // This first request makes the server read the old token, so the renewal has to replace a
        // value that is already in memory.
        QCOMPARE(f->get("/cashier/updates?token=" + old).status, 200);
        QByteArray renewed = "cashier-1765800000000-999999";
        if (otherProcess) {
            // A separate connection writes straight to the file without passing through the token
            // service, so the server gets no notice from inside its own process.
            SqliteConnection other(f->db().filePath());
            other.execute(QStringLiteral("UPDATE app_settings SET setting_value = ? WHERE setting_key = ?"),
                {QString::fromLatin1(renewed), QStringLiteral("cashier_access_token")});
        } else {
            renewed = CashierAccessTokenService(f->db().helper()).regenerateToken().toUtf8();
        }
        // No pause comes before this request: the old link must be shut by the first request after
        // the renewal, not after some delay.
        QCOMPARE(f->get("/cashier/updates?token=" + old).status, 403);
        QCOMPARE(f->get("/cashier/updates?token=" + renewed).status, 200);
        QCOMPARE(f->get("/cashier?token=" + old).status, 403);
        QCOMPARE(f->get("/cashier?token=" + renewed).status, 200);
    }

    // The update answers are kept per revision: a new revision is answered at once.
    void theUpdateAnswerFollowsTheRevision()
    {
        CashierDashboardSyncService &sync = f->stack().cashierSync;
        const QByteArray target = "/cashier/updates?token=" + f->cashierToken() + "&since=";
        const qint64 revision = sync.revision();
        QCOMPARE(f->get(target + QByteArray::number(revision)).text(),
            QStringLiteral(R"({"revision":%1,"changed":false})").arg(revision));
        // With revision 4 the three requests go like this: since=4 gives no change, the mark
        // raises it to 5 and since=4 now gives a change, then since=5 gives none. A kept answer
        // from before the mark would fail the second.
        sync.markPaymentsChanged();
        QCOMPARE(f->get(target + QByteArray::number(revision)).text(),
            QStringLiteral(R"({"revision":%1,"changed":true})").arg(revision + 1));
        QCOMPARE(f->get(target + QByteArray::number(revision + 1)).text(),
            QStringLiteral(R"({"revision":%1,"changed":false})").arg(revision + 1));
    }

    // The row is written straight into the settings table, because the token service would create
    // a value of its own. The second request differs in the last digit alone.
    void aTokenStoredInTheShortFormStillOpensItsPage()
    {
        // Links printed before the tokens grew keep working until the manager renews them.
        f->db().connection().execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (setting_key, setting_value, "
                                                    "updated_at) VALUES ('cashier_access_token', "
                                                    "'cashier-1765800000000-483920', '2026-12-15T10:00:00.000')"));
        QCOMPARE(f->get("/cashier?token=cashier-1765800000000-483920").status, 200);
        QCOMPARE(f->get("/cashier?token=cashier-1765800000000-483921").status, 403);
    }

    void uncaughtFailuresAnswer500AndAreLogged_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("logged");
        QTest::addRow("unknown attempt") << QByteArray("/cashier/attempts/987654/confirm")
                                         << "Bad state: Tentative de paiement introuvable.";
        // The cashier's check answers 404 for such an id, but a refusal ends as a server error,
        // and the log must quote the digits.
        QTest::addRow("id too long") << QByteArray("/cashier/attempts/99999999999999999999999/refuse")
                                     << "99999999999999999999999";
    }

    void uncaughtFailuresAnswer500AndAreLogged()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, logged);
        // Set up before the request, since the line is written while the request is being
        // answered.
        StderrCapture capture;
        const RawHttpResponse response = f->post(path + "?token=" + f->cashierToken(), {});
        // Reading the text also ends the capture, so the messages of the checks below reach the
        // real standard error.
        const QString log = capture.text();
        QCOMPARE(response.status, 500);
        QCOMPARE(response.body, QByteArray("Internal Server Error"));
        // The log must begin with this, so nothing else may be written to standard error during
        // the request.
        QVERIFY2(log.startsWith(QStringLiteral("ERROR - ")), qPrintable(log));
        // The staff token is a key to the cashier page: the log names the parameter, never its value.
        QVERIFY2(log.contains(QStringLiteral("POST ") + QString::fromLatin1(path) + QStringLiteral("?token=***\n")),
            qPrintable(log));
        QVERIFY2(!log.contains(QString::fromLatin1(f->cashierToken())), qPrintable(log));
        QVERIFY2(log.contains(logged), qPrintable(log));
        // A failure in one request must not bring the server down.
        QCOMPARE(f->get("/health").status, 200);
    }
};

QTEST_GUILESS_MAIN(TestLocalHttpStaffRoutes)
#include "tst_local_http_staff_routes.moc"
