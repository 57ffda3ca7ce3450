/*
 * Renders the customer's confirmation page from a menu and a basket, and checks the returned HTML
 * as a plain string, with no server involved. The first test follows one basket into two separate
 * outputs: the visible lines, which are matched against the menu, and the hidden form fields,
 * which carry the basket on to the confirm address. The second test fills the same page with
 * markup characters and checks that they come out escaped or percent-encoded according to where
 * they stand.
 */
#include "web/front_office/front_office_review_html.h"

#include "common/formats.h"
#include "web/page_fixtures.h"

#include <QtTest>

using namespace pages;

class TestFrontOfficeReviewHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesFollowTheMenuAndFieldsFollowTheBasket();
    void hostileValuesAreEscaped();
};

void TestFrontOfficeReviewHtml::linesFollowTheMenuAndFieldsFollowTheBasket()
{
    const FrontOfficeMenu menu {table(QStringLiteral("T1"), QStringLiteral("a b&c")),
        {{1, QStringLiteral("Boissons"), {product(10, QStringLiteral("Eau"), 1000)}},
            {2, QStringLiteral("Plats"),
                {product(20, QStringLiteral("Riz"), 2000), product(30, QStringLiteral("Soupe"), 3000)}}}};
    // Basket order differs from menu order; product 99 is no longer on the menu; product 20 is not ordered.
    const QList<QPair<qint64, double>> basket {{30, 2.5}, {99, 1}, {10, 3}, {20, 0}};

    // Product 30 is ordered before 10, yet the page must list 10 first, because the visible lines
    // are read off the menu and not off the basket.
    const QString html = frontOfficeReviewHtml(menu, basket);

    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<title>servora - Confirmation</title>")));
    // Visible lines: menu order, only what is on the menu and ordered.
    const qsizetype eau = html.indexOf(QStringLiteral("<strong>Eau</strong><br><span>3 x ") + formatMoney(1000)
        + "</span></div><strong>" + formatMoney(3000) + "</strong>");
    // A whole quantity prints bare (3) while a fractional one gets two decimals (2.50), and the
    // line amount is 2.5 x 3000 = 7500.
    const qsizetype soupe = html.indexOf(QStringLiteral("<strong>Soupe</strong><br><span>2.50 x ") + formatMoney(3000)
        + "</span></div><strong>" + formatMoney(7500) + "</strong>");
    QVERIFY(eau > 0);
    // A missing text gives -1 from indexOf, so this comparison fails on an absent line as well as
    // on a wrong order.
    QVERIFY(soupe > eau);
    QVERIFY(!html.contains(QStringLiteral("<strong>Riz</strong>")));
    QCOMPARE(count(html, QStringLiteral("<div class=\"item\">")), 2);
    // 3 x 1000 + 2.5 x 3000 = 10500: product 99 has no menu price and adds nothing, although its
    // hidden field is still sent.
    QVERIFY(html.contains(QStringLiteral("<div class=\"total\">Total<strong>") + formatMoney(10500) + "</strong>"));
    // Hidden fields: basket order, every positive entry (even off the menu), quantities in their shortest form.
    const qsizetype first = html.indexOf(QStringLiteral("<input type=\"hidden\" name=\"qty_30\" value=\"2.5\">"));
    const qsizetype second = html.indexOf(QStringLiteral("<input type=\"hidden\" name=\"qty_99\" value=\"1\">"));
    const qsizetype third = html.indexOf(QStringLiteral("<input type=\"hidden\" name=\"qty_10\" value=\"3\">"));
    QVERIFY(first > 0 && first < second && second < third);
    QVERIFY(!html.contains(QStringLiteral("name=\"qty_20\"")));
    QVERIFY(html.contains(QStringLiteral("action=\"/order/manual-confirm?table=a%20b%26c\"")));
    QVERIFY(html.contains(QStringLiteral("<a class=\"button secondary\" href=\"/order?table=a%20b%26c\">Annuler</a>")));
    // No table reference: the token stands in.
    QVERIFY(html.contains(QStringLiteral("<strong>Référence table</strong>a b&amp;c</div>")));
    QVERIFY(html.contains(QStringLiteral("<input type=\"text\" id=\"customer_payment_reference\" "
                                         "name=\"customer_payment_reference\" value=\"\" "
                                         "placeholder=\"Ex: OM12345678\">")));
}

void TestFrontOfficeReviewHtml::hostileValuesAreEscaped()
{
    const FrontOfficeMenu menu {
        table(kHostile, QStringLiteral("t'k"), kHostile), {{1, kHostile, {product(5, kHostile, 1000)}}}};
    const QString html = frontOfficeReviewHtml(menu, {{5, 1}});
    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<div class=\"badge\">") + kHostileEscaped + "</div>"));
    QVERIFY(html.contains(QStringLiteral("<strong>Référence table</strong>") + kHostileEscaped + "</div>"));
    QVERIFY(html.contains(QStringLiteral("<div class=\"item\"><div><strong>") + kHostileEscaped + "</strong>"));
    // The apostrophe stays raw in the address; the attribute is delimited by double quotes, so it
    // cannot end the value.
    QVERIFY(html.contains(QStringLiteral("action=\"/order/manual-confirm?table=t'k\"")));
    QVERIFY(scripts(html).isEmpty());
}

// The class is declared in this source file, so the generated moc code has to be included at its
// end.
QTEST_GUILESS_MAIN(TestFrontOfficeReviewHtml)
#include "tst_front_office_review_html.moc"
