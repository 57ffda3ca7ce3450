/*
 * Checks the service staff's board and the page shown when access is refused. The board is
 * rendered from an access token, a revision number and two order lists, pending and served, which
 * it groups by table name into two panels below a row of counters. The tests compare positions and
 * counts in the HTML to prove grouping and order, then look at the embedded refresh script, the
 * details of an order card, and the way the token and names are encoded in text, addresses and
 * script.
 */
#include "web/service_back_office/service_back_office_error_html.h"
#include "web/service_back_office/service_back_office_html.h"

#include "common/clock.h"
#include "common/formats.h"
#include "web/page_fixtures.h"

#include <QtTest>

using namespace pages;

namespace {

// Builds the expected markup of one header counter, so that the tests can join several and require
// them to stand next to each other in that order.
QString stat(qint64 value, const QString &label)
{
    return QStringLiteral("<div class=\"header-stat\"><strong>%1</strong><span>%2</span></div>").arg(value).arg(label);
}

} // namespace

class TestServiceBackOfficeHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countersAndGroups();
    void emptyBoardStillRefreshes();
    void orderCardDetails();
    void tokenShownEscapedAndCarriedEncoded();
    void hostileNamesAreEscaped();
    void refusedTokenPage();
};

void TestServiceBackOfficeHtml::countersAndGroups()
{
    // Oldest first: T2's order came first, then T1, then T2 again; "Salle" is shared by two tables of that name.
    const QList<OrderDetails> pending {
        order(1, QStringLiteral("T2")), order(2, QStringLiteral("T1")), order(3, QStringLiteral("T2"))};
    const QList<OrderDetails> served {order(7, QStringLiteral("Salle")), order(8, QStringLiteral("Salle"))};

    const QString html = serviceBackOfficeHtml(QStringLiteral("tok"), 4, pending, served);

    QVERIFY(looksSound(html));
    // Three pending orders make only two tables to serve, because T2 has two of them. The served
    // Salle group is not counted.
    QVERIFY(html.contains(stat(3, QStringLiteral("commandes en attente"))
        + stat(2, QStringLiteral("commandes traitées")) + stat(2, QStringLiteral("tables à servir"))));
    // This heading divides the page: whatever comes before it belongs to the pending panel and
    // whatever comes after it to the served one.
    const qsizetype servedPanel = html.indexOf(QStringLiteral("<h2>Commandes déjà servies</h2>"));
    // The count also picks the wording: 2 commandes, but 1 commande.
    const qsizetype t2 = html.indexOf(QStringLiteral("<h3>T2</h3><span class=\"table-count\">2 commandes</span>"));
    const qsizetype t1 = html.indexOf(QStringLiteral("<h3>T1</h3><span class=\"table-count\">1 commande</span>"));
    QVERIFY(t2 > 0 && t2 < t1 && t1 < servedPanel);
    // Inside a group, the orders keep their order: 1 before 3, both before T1's.
    const qsizetype order1 = html.indexOf(QStringLiteral("<strong>CMD-1</strong>"));
    const qsizetype order3 = html.indexOf(QStringLiteral("<strong>CMD-3</strong>"));
    // CMD-3 is drawn before T1's group although T1's order came in earlier: a group takes its
    // place from its oldest order and pulls the table's later ones up with it.
    QVERIFY(t2 < order1 && order1 < order3 && order3 < t1);
    // Three groups for five orders: T2 and T1 pending, and a single Salle served, since grouping
    // goes by the table's name.
    QCOMPARE(count(html, QStringLiteral("<section class=\"table-group\">")), 3);
    QVERIFY(html.indexOf(QStringLiteral("<h3>Salle</h3><span class=\"table-count\">2 commandes</span>")) > servedPanel);
    // Serve buttons on the pending orders only; pills per panel.
    QCOMPARE(count(html, QStringLiteral("Marquer comme servie")), 3);
    QCOMPARE(count(html, QStringLiteral("<div class=\"pill pending\">À servir</div>")), 3);
    QCOMPARE(count(html, QStringLiteral("<div class=\"pill served\">Servie</div>")), 2);
    // indexOf finds the first occurrence, so this also proves that no served pill appears in the
    // pending panel.
    QVERIFY(html.indexOf(QStringLiteral("Servie</div>")) > servedPanel);
    QVERIFY(!html.contains(QStringLiteral("class=\"empty\"")));
}

void TestServiceBackOfficeHtml::emptyBoardStillRefreshes()
{
    // Fixes the time the page prints. It must be created before rendering and stay alive during
    // it, hence a named variable. The 59 seconds show that the time is cut to the minute and not
    // rounded up: 07:04, not 07:05.
    const ScopedFixedClock clock(QDateTime(QDate(2026, 2, 1), QTime(7, 4, 59)));
    const QString html = serviceBackOfficeHtml(QStringLiteral("tok"), 0, {}, {});

    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<title>servora - Service</title>")));
    QVERIFY(html.contains(stat(0, QStringLiteral("commandes en attente"))
        + stat(0, QStringLiteral("commandes traitées")) + stat(0, QStringLiteral("tables à servir"))));
    QVERIFY(html.contains(QStringLiteral("<div class=\"empty\"><strong>Aucune commande en attente</strong>"
                                         "<span>La file cuisine est vide pour le moment.</span></div>")));
    QVERIFY(html.contains(QStringLiteral("<div class=\"empty\"><strong>Aucune commande traitée</strong>"
                                         "<span>Les commandes marquées servies apparaîtront ici.</span></div>")));
    QVERIFY(html.contains(QStringLiteral("<span>Mise à jour: 01/02/2026 07:04</span>")));
    QVERIFY(html.contains(QStringLiteral("<span>Rafraîchissement auto toutes les 12 s</span>")));
    const QStringList found = scripts(html);
    QCOMPARE(found.size(), 1);
    // The revision passed in is written into the script even when it is 0 and both lists are
    // empty, so an idle board still has a starting point for noticing new orders.
    QVERIFY(found.first().contains(QStringLiteral("var revision = 0;")));
    QVERIFY(found.first().contains(QStringLiteral("}, 2500);")));
    // 12000 ms is the 12 s announced in the visible text, so the two have to be changed together.
    QVERIFY(found.first().contains(QStringLiteral("setTimeout(reload, 12000);")));
    // The script sits inside main.
    QVERIFY(html.indexOf(QStringLiteral("<script>")) < html.indexOf(QStringLiteral("</main>")));
}

void TestServiceBackOfficeHtml::orderCardDetails()
{
    // Each line gives name, quantity, unit price and line total: 1.5 x 2000 = 3000 and 2 x 500 =
    // 1000. The payment reference and receipt number are left unset here, which the card must show
    // as a dash.
    OrderDetails bare = order(
        12, QStringLiteral("T1"), {{QStringLiteral("Riz"), 1.5, 2000, 3000}, {QStringLiteral("Eau"), 2, 500, 1000}});
    OrderDetails complete = order(13, QStringLiteral("T1"));
    complete.paymentReference = QStringLiteral("OM77");
    complete.receiptNumber = QStringLiteral("RCP-77");

    const QString html = serviceBackOfficeHtml(QStringLiteral("tok"), 1, {bare, complete}, {});

    // Matched as one run, so the number, date, payment and receipt must follow each other with
    // nothing in between.
    QVERIFY(html.contains(QStringLiteral("<strong>CMD-12</strong><div class=\"order-meta\">14/03/2026 09:05</div>"
                                         "<div class=\"order-meta\">Paiement: -</div>"
                                         "<div class=\"order-meta\">Reçu: -</div>")));
    QVERIFY(html.contains(QStringLiteral("<div class=\"order-meta\">Paiement: OM77</div>"
                                         "<div class=\"order-meta\">Reçu: RCP-77</div>")));
    // Quantities follow the same rule as on the customer's page: two decimals for a fraction, none
    // for a whole number.
    QVERIFY(html.contains(
        QStringLiteral("<li class=\"item-row\"><span>Riz x 1.50</span><span>") + formatMoney(3000) + "</span></li>"));
    QVERIFY(html.contains(
        QStringLiteral("<li class=\"item-row\"><span>Eau x 2</span><span>") + formatMoney(1000) + "</span></li>"));
    // 3000 + 1000 = 4000, the sum of the two line totals above.
    QVERIFY(html.contains(QStringLiteral("<div class=\"total-row\">Total<strong>") + formatMoney(4000) + "</strong>"));
    // Each form posts to the address of its own order id and carries the token in the query, since
    // the request has to pass it again.
    QVERIFY(html.contains(QStringLiteral("<form method=\"post\" action=\"/service/orders/12/serve?token=tok\">")));
    QVERIFY(html.contains(QStringLiteral("<form method=\"post\" action=\"/service/orders/13/serve?token=tok\">")));
}

void TestServiceBackOfficeHtml::tokenShownEscapedAndCarriedEncoded()
{
    // One token with a space, an ampersand, angle brackets and an apostrophe, because each place
    // it appears in changes a different set of them.
    const QString token = QStringLiteral("a b&c<d>'");
    const QString html = serviceBackOfficeHtml(token, 41, {order(5, QStringLiteral("T1"))}, {});

    QVERIFY(html.contains(QStringLiteral("<div class=\"token\">Accès service: a b&amp;c&lt;d&gt;&#39;</div>")));
    // Percent-encoding leaves the apostrophe alone, which is harmless in the double-quoted
    // attributes checked next but not in the script.
    const QString encoded = QStringLiteral("a%20b%26c%3Cd%3E'");
    QVERIFY(
        html.contains(QStringLiteral("<a href=\"/service/refresh?token=") + encoded + "\">Rafraîchir maintenant</a>"));
    QVERIFY(html.contains(QStringLiteral("action=\"/service/orders/5/serve?token=") + encoded + "\""));
    // value(0) gives an empty string when no script is found, so the checks below fail normally
    // instead of reading past the end of the list.
    const QString script = scripts(html).value(0);
    QVERIFY(script.contains(QStringLiteral("var revision = 41;")));
    // Two steps in a fixed order: the token is percent-encoded for the address, then the remaining
    // apostrophe gets a backslash so that it does not close the JavaScript string.
    QVERIFY(
        script.contains(QStringLiteral("var updatesAddress = '/service/updates?token=a%20b%26c%3Cd%3E\\'&since=';")));
    QVERIFY(script.contains(QStringLiteral("'Accept': 'application/json'")));
    QVERIFY(script.contains(QStringLiteral("cache: 'no-store'")));
}

void TestServiceBackOfficeHtml::hostileNamesAreEscaped()
{
    OrderDetails o = order(5, kHostile, {{kHostile, 1, 10, 10}});
    o.orderNumber = kHostile;
    o.paymentReference = kHostile;
    o.receiptNumber = kHostile;
    // The same order goes into both lists, so every value below is expected twice, once per panel,
    // while the token in the header is checked separately.
    const QString html = serviceBackOfficeHtml(kHostile, 0, {o}, {o});

    QVERIFY(looksSound(html));
    QCOMPARE(count(html, QStringLiteral("<h3>") + kHostileEscaped + "</h3>"), 2);
    QCOMPARE(count(html, QStringLiteral("<li class=\"item-row\"><span>") + kHostileEscaped + " x 1</span>"), 2);
    QCOMPARE(count(html, QStringLiteral("<strong>") + kHostileEscaped + "</strong>"), 2);
    QCOMPARE(count(html, QStringLiteral("Paiement: ") + kHostileEscaped + "</div>"), 2);
    QCOMPARE(count(html, QStringLiteral("Reçu: ") + kHostileEscaped + "</div>"), 2);
    QVERIFY(html.contains(QStringLiteral("Accès service: ") + kHostileEscaped + "</div>"));
    // The hostile value contains a closing script tag; the page must still hold exactly its own
    // one script.
    QCOMPARE(scripts(html).size(), 1);
}

void TestServiceBackOfficeHtml::refusedTokenPage()
{
    // The message is passed in by the caller and is escaped like other text; the page title and
    // heading are fixed.
    const QString html = serviceBackOfficeErrorHtml(kHostile);
    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<title>servora - Service indisponible</title>")));
    QVERIFY(html.contains(QStringLiteral("<h1>Accès refusé</h1>\n<p>") + kHostileEscaped + "</p>"));
    // The class attribute is left open in the expected text, so further classes after panel are
    // accepted.
    QVERIFY(html.contains(QStringLiteral("<main class=\"shell\">\n<section class=\"panel")));
    // Unlike the board, this page carries no script, so it does not reload itself.
    QVERIFY(scripts(html).isEmpty());
}

QTEST_GUILESS_MAIN(TestServiceBackOfficeHtml)
#include "tst_service_back_office_html.moc"
