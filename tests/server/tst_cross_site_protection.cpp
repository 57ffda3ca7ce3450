// Requests from pages of other sites, and the headers every answer carries: against the real server on
// loopback.
#include "http/cross_site_check.h"
#include "server/cashier_access_token_service.h"
#include "server/local_http_server_service.h"
#include "server/service_access_token_service.h"
#include "support/http_test_client.h"
#include "support/server_stack.h"
#include "support/test_database.h"

#include <QTest>

namespace {

// The refusals are French pages of the face the route belongs to.
const QString kRefusal = QStringLiteral("elle a été refusée");

// The path of a route with its parameters filled in ("<attemptId|[0-9]+>" becomes "1").
QByteArray concretePath(const QString &pattern)
{
    // Splitting with SkipEmptyParts and putting a slash before each part drops doubled and
    // trailing slashes, and a pattern of just "/" gives an empty path. A parameter is recognised
    // by its opening "<" and replaced whole, so its expression must not contain a slash, or it
    // would be cut into two parts.
    QByteArray path;
    for (const QString &part : pattern.split(u'/', Qt::SkipEmptyParts))
        path += '/' + (part.startsWith(u'<') ? QByteArray("1") : part.toUtf8());
    return path;
}

} // namespace

// Two kinds of test share this fixture: one feeds header sets straight to comesFromAnotherSite,
// the others send requests over a socket to a running server and judge the answers.
class TestCrossSiteProtection : public QObject {
    Q_OBJECT

private:
    // Declared before the stack because the stack is built on this database's helper: members are
    // destroyed in reverse order, so the stack goes first even without cleanup().
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ServerStack> m_stack;
    quint16 m_port = 0;

    // Must match what a browser would send for this server, port included, since the same text
    // serves as the Host header and as the server's own origin.
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(m_port); }

    // extraHeaders is pasted in as it stands, so each header in it must end with CRLF; an empty
    // value adds nothing. The length is taken from the form, 7 bytes for "qty_1=1", and must stay
    // in step with the body.
    RawHttpResponse post(const QByteArray &target, const QByteArray &extraHeaders)
    {
        const QByteArray form = "qty_1=1";
        return rawRequest(m_port,
            "POST " + target + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extraHeaders
                + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                + QByteArray::number(form.size()) + "\r\nConnection: close\r\n\r\n" + form);
    }

private Q_SLOTS:
    // Qt Test calls this before each data row, not once per test, so every row gets a fresh
    // database and server and nothing written by one row reaches the next.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->seedDemoData();
        // Port 0 lets the system pick a free one, so the real number can be read only after
        // start() has finished.
        m_stack = std::make_unique<ServerStack>(m_db->helper(), quint16(0));
        QCoro::waitFor(m_stack->server.start());
        m_port = m_stack->server.port();
    }

    void cleanup()
    {
        // The reverse of init(): the server stops, then the stack goes, and only then the database
        // it was built on.
        QCoro::waitFor(m_stack->server.stop());
        m_stack.reset();
        m_db.reset();
    }

    void judgesTheSourceAgainstTheHost_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("foreign");
        const auto row = [](const char *name, const QByteArray &headers, bool foreign) {
            QTest::newRow(name) << headers << foreign;
        };
        row("no origin, no referer", "Host: 10.0.0.2:8080\r\n", false);
        row("same origin", "Host: 10.0.0.2:8080\r\nOrigin: http://10.0.0.2:8080\r\n", false);
        row("same origin, host in another case", "Host: Caisse.Local\r\nOrigin: http://caisse.local\r\n", false);
        row("default port written or not", "Host: caisse.local:80\r\nOrigin: http://caisse.local\r\n", false);
        // The Host header carries no scheme, so an https origin with the same host and no port on
        // either side counts as the same site.
        row("page behind https", "Host: caisse.local\r\nOrigin: https://caisse.local\r\n", false);
        row("same IPv6 origin", "Host: [fe80::1]:8080\r\nOrigin: http://[fe80::1]:8080\r\n", false);
        row("other host", "Host: 10.0.0.2:8080\r\nOrigin: http://evil.example\r\n", true);
        row("other port", "Host: 10.0.0.2:8080\r\nOrigin: http://10.0.0.2:8081\r\n", true);
        // Guards against a comparison by prefix: the foreign origin begins with the whole of the
        // expected host.
        row("host as a prefix", "Host: caisse.local\r\nOrigin: http://caisse.local.evil.example\r\n", true);
        // The referer alone would pass here; the row holds only if it is not consulted once the
        // origin has failed.
        row("origin wins over referer",
            "Host: 10.0.0.2:8080\r\nOrigin: http://evil.example\r\nReferer: http://10.0.0.2:8080/cashier\r\n", true);
        row("same-host referer", "Host: 10.0.0.2:8080\r\nReferer: http://10.0.0.2:8080/order?table=x\r\n", false);
        row("other-host referer", "Host: 10.0.0.2:8080\r\nReferer: http://evil.example/form.html\r\n", true);
        row("opaque origin", "Host: 10.0.0.2:8080\r\nOrigin: null\r\n", true);
        row("opaque origin, cross-site fetch", "Host: 10.0.0.2:8080\r\nOrigin: null\r\nSec-Fetch-Site: cross-site\r\n",
            true);
        // The same null origin as in the two rows above, but the fetch metadata says same-origin
        // and turns the verdict round.
        row("opaque origin of the page's own form",
            "Host: 10.0.0.2:8080\r\nOrigin: null\r\nSec-Fetch-Site: same-origin\r\n", false);
        row("cross-site fetch without origin", "Host: 10.0.0.2:8080\r\nSec-Fetch-Site: cross-site\r\n", true);
        row("same-site fetch: another port of this host", "Host: 10.0.0.2:8080\r\nSec-Fetch-Site: same-site\r\n", true);
        row("same-origin fetch", "Host: 10.0.0.2:8080\r\nSec-Fetch-Site: same-origin\r\n", false);
        row("address typed or scanned", "Host: 10.0.0.2:8080\r\nSec-Fetch-Site: none\r\n", false);
        row("unreadable origin", "Host: 10.0.0.2:8080\r\nOrigin: not an address\r\n", true);
        // With no Host there is nothing to compare the origin with, and the expected verdict is
        // foreign.
        row("origin without host header", "Origin: http://10.0.0.2:8080\r\n", true);
    }

    void judgesTheSourceAgainstTheHost()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, foreign);
        HttpRequest request;
        for (const QByteArray &line : headers.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.emplace_back(line.first(colon), line.sliced(colon + 1).trimmed());
        }
        QCOMPARE(comesFromAnotherSite(request), foreign);
    }

    // Every route that changes something by POST: another site's form is refused before the route runs;
    // the same site, and a server that sends neither header (Papi's notifications), get through.
    void refusesOtherSitesOnEveryPostRoute_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("refused");
        QTest::newRow("another site's form") << QByteArray("Origin: http://evil.example\r\n") << true;
        QTest::newRow("another site, referer only") << QByteArray("Referer: http://evil.example/x\r\n") << true;
        // A sandboxed frame or a page hiding where it comes from, outside a secure context (no fetch metadata).
        QTest::newRow("opaque origin") << QByteArray("Origin: null\r\n") << true;
        QTest::newRow("the server's own page") << QByteArray("Origin: http://{host}\r\n") << false;
        QTest::newRow("server to server") << QByteArray() << false;
    }

    void refusesOtherSitesOnEveryPostRoute()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, refused);
        // The port is not known when the data function runs, before init(), so the rows hold a
        // placeholder that is filled in here.
        headers.replace("{host}", host());
        const QByteArray cashier = CashierAccessTokenService(m_db->helper()).getOrCreateToken().toUtf8();
        const QByteArray service = ServiceAccessTokenService(m_db->helper()).getOrCreateToken().toUtf8();
        int postRoutes = 0;
        // The list comes from the router itself, so a POST route added later is tested without a
        // change here.
        for (const HttpRouter::Route &route : m_stack->server.router().routes()) {
            if (route.method != HttpRequest::Method::Post)
                continue;
            ++postRoutes;
            QByteArray target = concretePath(route.pattern);
            // The prefix decides which token goes along; other routes get a table that need not
            // exist, since only the refusal matters.
            target += target.startsWith("/cashier") ? "?token=" + cashier
                : target.startsWith("/service")     ? "?token=" + service
                                                    : QByteArray("?table=none");
            const RawHttpResponse answer = post(target, headers);
            QVERIFY2(answer.status != 0, target.constData());
            // All three conditions are needed: a 403 given for another reason, such as a bad
            // token, must not pass for a cross-site refusal.
            const bool refusedInFrench = answer.status == 403 && answer.text().contains(kRefusal)
                && answer.header("content-type").startsWith("text/html");
            // Checks both directions. In the rows that should get through, any other answer will
            // do, even an error about the made-up id 1.
            QVERIFY2(refusedInFrench == refused, target.constData());
        }
        // Without this floor, an empty or shortened route list would let the loop pass having
        // checked little or nothing.
        QVERIFY(postRoutes >= 7);
    }

    void getRoutesReachedFromOtherSitesStillWork()
    {
        // Papi's payment page sends the customer back by a link: a GET with Papi's address as referer.
        const RawHttpResponse answer = rawRequest(m_port,
            "GET /order/payment/success?attempt=unknown HTTP/1.1\r\nHost: " + host()
                + "\r\nReferer: https://papi.example/pay/1\r\nConnection: close\r\n\r\n");
        // The 400 with this text, rather than a 403, shows that the request was answered about its
        // unknown payment and not refused for its referer.
        QCOMPARE(answer.status, 400);
        QVERIFY(answer.text().contains(QStringLiteral("Paiement introuvable")));
    }

    void everyAnswerCarriesTheSecurityHeaders_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("page");
        QTest::addColumn<bool>("staff");
        QTest::newRow("health") << QByteArray("/health") << false << false;
        QTest::newRow("menu error page") << QByteArray("/order?table=unknown") << true << false;
        QTest::newRow("cashier page") << QByteArray("/cashier?token={cashier}") << true << true;
        // A wrong token still expects the staff referrer policy: the headers go with the address,
        // not with a successful login.
        QTest::newRow("cashier refusal page") << QByteArray("/cashier?token=wrong") << true << true;
        QTest::newRow("cashier updates") << QByteArray("/cashier/updates?token={cashier}&since=0") << false << true;
        QTest::newRow("service page") << QByteArray("/service?token={service}") << true << true;
        QTest::newRow("service redirect") << QByteArray("/service/refresh?token={service}") << false << true;
        QTest::newRow("unknown route") << QByteArray("/nowhere") << false << false;
    }

    void everyAnswerCarriesTheSecurityHeaders()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, page);
        QFETCH(bool, staff);
        // Rows without a placeholder are left unchanged by these replacements.
        target.replace("{cashier}", CashierAccessTokenService(m_db->helper()).getOrCreateToken().toUtf8());
        target.replace("{service}", ServiceAccessTokenService(m_db->helper()).getOrCreateToken().toUtf8());
        const RawHttpResponse answer = httpGet(m_port, target);
        QVERIFY(answer.status != 0);
        QCOMPARE(answer.header("x-content-type-options"), QByteArray("nosniff"));
        QCOMPARE(answer.header("x-frame-options"), QByteArray("DENY"));
        // Staff addresses carry their token: it never reaches another site, while the pages' own forms still
        // say where they come from.
        QCOMPARE(answer.header("referrer-policy"), staff ? QByteArray("same-origin") : QByteArray());
        // The policy is checked for HTML answers only; the other rows end at the return below.
        // Each directive is searched for separately, so their order and any additional ones do not
        // matter.
        const QByteArray policy = answer.header("content-security-policy");
        QCOMPARE(answer.header("content-type").startsWith("text/html"), page);
        if (!page)
            return;
        QVERIFY(policy.contains("default-src 'self'"));
        QVERIFY(policy.contains("script-src 'self' 'unsafe-inline'"));
        QVERIFY(policy.contains("style-src 'self' 'unsafe-inline'"));
        QVERIFY(policy.contains("img-src 'self' data: http: https:"));
        QVERIFY(policy.contains("frame-ancestors 'none'"));
    }
};

// Runs the tests with a QCoreApplication, which gives the event loop that the sockets and waitFor
// need without a display. The moc file is included after it because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestCrossSiteProtection)
#include "tst_cross_site_protection.moc"
