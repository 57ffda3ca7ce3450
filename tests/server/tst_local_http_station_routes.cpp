// The stations' screens against the real server: their tokens, the tickets each station sees, the moves
// of lines and tickets (and the screen told when another was faster), the revision they poll, the
// refusal of a move sent from another site, and the waiters' page and the guest's progress that follow.
#include "server/local_http_server_service.h"
#include "services/station_presence.h"
#include "services/station_service.h"
#include "support/local_server_fixture.h"

#include <QTest>
#include <QUrl>

namespace {

// The value every order in this file sends as table=, both in paidOrder() and in the tests that
// post a basket themselves.
const QByteArray kStationTable = "mesa-uno-qrzz";

// Reads the token straight from the database, so it is the one in force at the moment of the call;
// a copy taken earlier goes stale once the token is renewed. The station must exist, because
// front() takes the first row without checking that there is one.
QByteArray tokenOf(LocalServerFixture &f, const QString &station)
{
    return f.db()
        .connection()
        .query(QStringLiteral("SELECT access_token FROM stations WHERE name = ?"), {station})
        .front()
        .value(0)
        .toByteArray();
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each data row,
// so no test sees another's orders, tokens or revision. The tests act through HTTP and use SQL to
// find ids and tokens and to check what was stored.
class TestLocalHttpStationRoutes : public QObject {
    Q_OBJECT

private:
    // Rebuilt for every run. The queries on MAX(id), on a product's name and on plain counts rely
    // on this: they hold only while the database contains nothing but the current test's orders.
    std::unique_ptr<LocalServerFixture> f;

    // A paid order of a dish and a drink (the demo's "Boissons" go to the bar); returns its attempt token.
    QByteArray paidOrder(const QByteArray &noteField = {})
    {
        // The form names its fields by product id, as in qty_<id>, so the ids are looked up by
        // name instead of being fixed here.
        const qint64 fries = f->count(QStringLiteral("SELECT id FROM products WHERE name = 'Frites'"));
        const qint64 coke = f->count(QStringLiteral("SELECT id FROM products WHERE name = 'Coca Cola'"));
        const RawHttpResponse declared = f->post("/order/manual-confirm?table=" + kStationTable,
            "qty_" + QByteArray::number(fries) + "=2&qty_" + QByteArray::number(coke) + "=1" + noteField);
        // An empty token tells the caller that the declaration failed. QVERIFY cannot be used
        // here, since it expands to a bare return, which a function returning a value does not
        // allow.
        if (declared.status != 200)
            return {};
        // The highest id is the attempt just declared, as the post above has been answered and
        // nothing else is ordering.
        const qint64 attempt = f->count(QStringLiteral("SELECT MAX(id) FROM payment_attempts"));
        f->post("/cashier/attempts/" + QByteArray::number(attempt) + "/confirm?token=" + f->cashierToken(), {});
        // The guest's pages are addressed by this token and not by the numeric id: /order/progress
        // and /order/track both take it as attempt=.
        return f->db()
            .connection()
            .query(QStringLiteral("SELECT attempt_token FROM payment_attempts WHERE id = ?"), {attempt})
            .front()
            .value(0)
            .toByteArray();
    }

    // Meant for a product that has a single line. When a note splits a product over two lines, as
    // in the notes test, this would give just one of their ids.
    qint64 lineOf(const QString &product)
    {
        return f->count(QStringLiteral("SELECT id FROM order_items WHERE product_name = ?"), {product});
    }

    // Posts to /station/ followed by what, for example "lines/7/ready" or "orders/3/start". The
    // request is written by hand so that the caller can choose Accept: JSON gets a status with an
    // error text, while text/html gets the redirect a browser without script needs. Content-Length
    // must match the form, 11 for "seen=queued" and 0 for an empty one. No Origin header is sent.
    RawHttpResponse move(const QByteArray &token, const QByteArray &what, const QByteArray &form = {},
        const QByteArray &accept = "application/json")
    {
        const QByteArray request = "POST /station/" + what + "?token=" + token + " HTTP/1.1\r\nHost: x\r\nAccept: "
            + accept + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(form.size()) + "\r\n\r\n" + form;
        return rawRequest(f->port(), request);
    }

private Q_SLOTS:
    void init() { f = std::make_unique<LocalServerFixture>(); }
    void cleanup() { f.reset(); }

    void refusedTokens_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("message");
        QTest::addRow("page") << QByteArray("GET") << QByteArray("/station")
                              << QStringLiteral("Le lien du poste est invalide ou a été régénéré.");
        QTest::addRow("line move") << QByteArray("POST") << QByteArray("/station/lines/1/ready")
                                   << QStringLiteral("Le token du poste fourni est invalide.");
        QTest::addRow("ticket move") << QByteArray("POST") << QByteArray("/station/orders/1/start")
                                     << QStringLiteral("Le token du poste fourni est invalide.");
    }

    void refusedTokens()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QString, message);
        // Six queries per row: no token, an empty one, an encoded space, the tokens of two other
        // roles, and the bar's own token in capitals. The last one shows that case counts, which
        // needs a token with at least one lowercase letter.
        for (const QByteArray &query :
            {QByteArray(), QByteArray("?token="), QByteArray("?token=%20"), "?token=" + f->serviceToken(),
                "?token=" + f->cashierToken(), "?token=" + tokenOf(*f, QStringLiteral("Bar")).toUpper()}) {
            const RawHttpResponse response = rawRequest(
                f->port(), method + ' ' + path + query + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
            QCOMPARE(response.status, 403);
            QCOMPARE(response.header("referrer-policy"), QByteArray("same-origin"));
            // The query is printed on failure because the loop shares these checks; without it the
            // log would not tell which token got through.
            QVERIFY2(response.text().contains(message), qPrintable(query));
        }
        // The polling address answers with a JSON error code instead of a sentence for the reader,
        // so it is checked apart from the rows.
        const RawHttpResponse updates = f->get("/station/updates?token=nope&since=0");
        QCOMPARE(updates.status, 403);
        QVERIFY(jsonOf(updates)["error"] == "invalid-token");
    }

    void eachStationSeesItsOwnLinesAndMovesThem()
    {
        const QByteArray kitchen = tokenOf(*f, QStringLiteral("Cuisine"));
        const QByteArray bar = tokenOf(*f, QStringLiteral("Bar"));
        // This poll comes before the order to obtain a starting revision. Asking again with that
        // number after the payment must report a change.
        const RawHttpResponse before = f->get("/station/updates?token=" + bar + "&since=-1");
        QCOMPARE(before.status, 200);
        const qint64 revision = jsonOf(before)["revision"].get<qint64>();
        const QByteArray attempt = paidOrder();
        QVERIFY(!attempt.isEmpty());
        QVERIFY(jsonOf(f->get("/station/updates?token=" + bar + "&since=" + QByteArray::number(revision)))["changed"]
            == true);

        RawHttpResponse page = f->get("/station?token=" + kitchen);
        QCOMPARE(page.status, 200);
        QCOMPARE(page.header("referrer-policy"), QByteArray("same-origin"));
        QVERIFY(page.text().contains(QStringLiteral("Frites")));
        QVERIFY(!page.text().contains(QStringLiteral("Coca Cola")));
        QVERIFY(page.text().contains(QStringLiteral("Activer le son")));
        page = f->get("/station?token=" + bar);
        QVERIFY(page.text().contains(QStringLiteral("Coca Cola")));
        QVERIFY(!page.text().contains(QStringLiteral("Frites")));
        // By now the bar's token has been used both to poll and to open the page, so the server
        // must have noted the station as present.
        QVERIFY(f->stack().stationPresence.lastSeen(
            f->count(QStringLiteral("SELECT id FROM stations WHERE name = 'Bar'"))));

        // The kitchen cannot touch the bar's line; the bar can.
        const QByteArray drink = "lines/" + QByteArray::number(lineOf(QStringLiteral("Coca Cola")));
        // The field seen carries the state the screen was showing. It is correct here, so the 409
        // comes from the line belonging to the other station; the token itself is valid, hence no
        // 403.
        RawHttpResponse moved = move(kitchen, drink + "/ready", "seen=queued");
        QCOMPARE(moved.status, 409);
        QVERIFY(QString::fromStdString(jsonOf(moved)["error"].get<std::string>()).contains(u"autre poste"));
        QCOMPARE(move(bar, drink + "/ready", "seen=queued").status, 200);
        // A second screen of the bar that still showed the line to prepare is told.
        moved = move(bar, drink + "/start", "seen=queued");
        QCOMPARE(moved.status, 409);
        QVERIFY(QString::fromStdString(jsonOf(moved)["error"].get<std::string>()).contains(u"autre écran"));
        // The drink is ready but the fries are still queued: one finished line does not yet make
        // the order "preparing" for the guest.
        QVERIFY(jsonOf(f->get("/order/progress?attempt=" + attempt))["service"] == "pending");

        // The kitchen starts its whole ticket (without script: back to its screen), the guest sees it.
        const QByteArray ticket
            = "orders/" + QByteArray::number(f->count(QStringLiteral("SELECT MAX(id) FROM orders")));
        // A ticket move covers the station's lines in that order and is sent here without seen.
        moved = move(kitchen, ticket + "/start", {}, "text/html");
        QCOMPARE(moved.status, 303);
        QCOMPARE(moved.header("location"), "/station?token=" + kitchen);
        QVERIFY(jsonOf(f->get("/order/progress?attempt=" + attempt))["service"] == "preparing");
        const RawHttpResponse service = f->get("/service?token=" + f->serviceToken());
        // The drink's line shows as ready while the fries are being made, so the service page must
        // mark that line without declaring the whole order ready.
        QVERIFY(service.text().contains(QStringLiteral("<span class=\"line-ready\">Prête</span>")));
        QVERIFY(!service.text().contains(QStringLiteral("Tout est prêt")));

        QCOMPARE(move(kitchen, ticket + "/ready").status, 200);
        // The kitchen's lines were the last ones missing; with the drink already ready, the order
        // as a whole turns ready.
        QVERIFY(jsonOf(f->get("/order/progress?attempt=" + attempt))["service"] == "ready");
        QVERIFY(f->get("/service?token=" + f->serviceToken()).text().contains(QStringLiteral("Tout est prêt")));
        QVERIFY(f->get("/order/track?attempt=" + attempt).text().contains(QStringLiteral("Commande prête")));
        // Gone from the kitchen's board, kept among its finished tickets, and recalled from there.
        QVERIFY(f->get("/station?token=" + kitchen).text().contains(QStringLiteral("Aucun ticket en attente.")));
        QVERIFY(f->get("/station?token=" + kitchen + "&view=done").text().contains(QStringLiteral("Frites")));
        QCOMPARE(move(kitchen, ticket + "/recall").status, 200);
        // Recalling takes the order from ready back to preparing, not to pending.
        QVERIFY(jsonOf(f->get("/order/progress?attempt=" + attempt))["service"] == "preparing");
    }

    void aMoveFromAnotherSiteIsRefused()
    {
        paidOrder();
        const QByteArray kitchen = tokenOf(*f, QStringLiteral("Cuisine"));
        const QByteArray form = "seen=queued";
        // Written out instead of using move(), which sends no Origin. Token, line and form are all
        // valid, so the Origin that differs from Host is the one reason left for a refusal.
        const RawHttpResponse response = rawRequest(f->port(),
            "POST /station/lines/" + QByteArray::number(lineOf(QStringLiteral("Frites"))) + "/ready?token=" + kitchen
                + " HTTP/1.1\r\nHost: 10.0.0.2:8080\r\nOrigin: http://evil.example\r\nContent-Type: "
                  "application/x-www-form-urlencoded\r\nContent-Length: "
                + QByteArray::number(form.size()) + "\r\n\r\n" + form);
        QCOMPARE(response.status, 403);
        QCOMPARE(response.header("referrer-policy"), QByteArray("same-origin"));
        // A bad token also gives 403, so the sentence is what proves which check refused.
        QVERIFY(response.text().contains(QStringLiteral("ne vient pas de l’écran du poste")));
        // Both lines are still queued. There are two and not three because two portions of fries
        // without a note share one line.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE prep_state = 'queued'")), 2);
    }

    void notesTravelToEveryPageEscaped()
    {
        const qint64 fries = f->count(QStringLiteral("SELECT id FROM products WHERE name = 'Frites'"));
        // Holds angle brackets, an ampersand and double quotes, each of which must be escaped in
        // HTML, followed by a plain word.
        const QByteArray hostile = "<img src=x onerror=alert(1)>&\"sans\" piment";
        // The "1:" prefix gives the note to one portion of the two ordered. Percent-encoding is
        // needed because a bare & in the text would end the form field there.
        const QByteArray field = "&note_" + QByteArray::number(fries) + "=" + QUrl::toPercentEncoding("1:" + hostile);
        // The review page carries the note on to the confirmation.
        const RawHttpResponse review = f->post("/order/checkout?table=" + kStationTable,
            "payment_method=CASH&qty_" + QByteArray::number(fries) + "=2" + field);
        QCOMPARE(review.status, 200);
        const QString escaped = QStringLiteral("&lt;img src=x onerror=alert(1)&gt;&amp;&quot;sans&quot; piment");
        QVERIFY(review.text().contains(escaped));
        QVERIFY(!review.text().contains(QString::fromUtf8(hostile)));
        const QByteArray attempt = paidOrder(field);
        QVERIFY(!attempt.isEmpty());

        // Two lines of fries: one with the note, one without; the same words everywhere, escaped.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE product_name = 'Frites'")), 2);
        // The database keeps the note exactly as typed; escaping belongs to the pages. Storing it
        // escaped would make them escape it twice.
        QCOMPARE(f->db()
                     .connection()
                     .query(QStringLiteral("SELECT note FROM order_items WHERE note IS NOT NULL"))
                     .front()
                     .value(0)
                     .toByteArray(),
            hostile);
        for (const QByteArray &page : {"/station?token=" + tokenOf(*f, QStringLiteral("Cuisine")),
                 "/service?token=" + f->serviceToken(), "/order/track?attempt=" + attempt}) {
            const RawHttpResponse answer = f->get(page);
            QCOMPARE(answer.status, 200);
            QVERIFY2(!answer.text().contains(QString::fromUtf8(hostile)), page.constData());
            // The guest's tracking page is only required not to show the raw text; the station and
            // service pages must also show the escaped note.
            if (!page.startsWith("/order/track"))
                QVERIFY2(answer.text().contains(escaped), page.constData());
        }
        QVERIFY(f->get("/station?token=" + tokenOf(*f, QStringLiteral("Cuisine")))
                    .text()
                    .contains(QStringLiteral("<strong class=\"note\">") + escaped));
    }

    void notesBreakingTheRulesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<QString>("refusal");
        // One character over the limit of 120 that the message names.
        QTest::addRow("too long") << QByteArray(121, 'a') << QStringLiteral("120 caractères");
        QTest::addRow("line break") << QByteArray("sans\nsel") << QStringLiteral("texte simple");
        // The literal is cut in two because b is a hexadecimal digit: in one piece, \x07b would be
        // read as a single escape.
        QTest::addRow("control character") << QByteArray("a\x07"
                                                         "b")
                                           << QStringLiteral("texte simple");
    }

    void notesBreakingTheRulesAreRefused()
    {
        QFETCH(QByteArray, note);
        QFETCH(QString, refusal);
        const qint64 fries = f->count(QStringLiteral("SELECT id FROM products WHERE name = 'Frites'"));
        const QByteArray basket = "qty_" + QByteArray::number(fries) + "=1&note_" + QByteArray::number(fries) + "="
            + QUrl::toPercentEncoding("1:" + note);
        // The confirmation is also posted directly, without the review page before it, so each of
        // the two addresses has to check the note for itself.
        for (const QByteArray &path : {QByteArray("/order/checkout"), QByteArray("/order/manual-confirm")}) {
            const RawHttpResponse answer = f->post(path + "?table=" + kStationTable, "payment_method=CASH&" + basket);
            QCOMPARE(answer.status, 400);
            QVERIFY2(answer.text().contains(refusal), path.constData());
        }
        // Counted after both posts: a refused note must leave no payment attempt behind.
        QCOMPARE(f->count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 0);
    }

    void aRenewedTokenClosesTheScreen()
    {
        const QByteArray bar = tokenOf(*f, QStringLiteral("Bar"));
        QCOMPARE(f->get("/station?token=" + bar).status, 200);
        // The token is renewed through a service object of the test's own, working on the same
        // database, while the server keeps running. The old token must fail on the very next
        // request, so the server cannot go on using a remembered copy.
        StationService stations(f->db().helper());
        // Relies on the bar being the last station listed. In another order a different station's
        // token would be renewed, and the bar's old one would still open its screen.
        const QByteArray renewed = stations.renewToken(stations.listStations().last().id).toUtf8();
        QCOMPARE(f->get("/station?token=" + bar).status, 403);
        QCOMPARE(f->get("/station?token=" + renewed).status, 200);
    }
};

// Runs the tests with an event loop but no GUI, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLocalHttpStationRoutes)
#include "tst_local_http_station_routes.moc"
