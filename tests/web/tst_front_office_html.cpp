/*
 * Checks the menu page that frontOfficeHtml renders for a table: escaping, payment choice, product
 * cards, category chips and the attributes that the page's script works with. The tests build a
 * FrontOfficeMenu from the shared fixtures, render it to one string and search that string for
 * exact markup, so attribute order and spacing are part of the expected result. The script is read
 * as text and not run. The tests share no state; a slot ending in _data supplies the rows for the
 * slot with the same name, which Qt Test then runs once per row.
 */
#include "web/front_office/front_office_html.h"

#include "common/formats.h"
#include "web/page_fixtures.h"

#include <QtTest>

using namespace pages;

class TestFrontOfficeHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostileValuesAreEscapedEverywhere();
    void paymentChoiceFollowsTheTwoSettings_data();
    void paymentChoiceFollowsTheTwoSettings();
    void productCardCarriesWhatTheScriptReads();
    void placeholderInitials_data();
    void placeholderInitials();
    void emptyMenuKeepsTheBasketButNoFilters();
    void categoryCountsAndTableReference();
    void livePartsKnowTheirTable_data();
    void livePartsKnowTheirTable();
};

// Puts the same hostile text in the table name, category name, product name and flash message, and
// awkward characters in the other product fields, then checks the places where they surface. The
// expected form depends on the place: HTML escaping for text and attributes, query encoding for
// addresses.
void TestFrontOfficeHtml::hostileValuesAreEscapedEverywhere()
{
    FrontOfficeMenuProduct p = product(42, kHostile, 2500, 3);
    p.productReference = QStringLiteral("R<1>");
    // The outer spaces matter here and in the unit: the product card is expected to show them
    // unchanged, while the search text is expected without them.
    p.productDescription = QStringLiteral("  d\"esc <b>  ");
    p.unit = QStringLiteral(" u'nit ");
    // The outer spaces must disappear from src and the inner quotes must become &quot;, otherwise
    // the value would end the attribute and add an onerror attribute to the image.
    p.productImageUri = QStringLiteral(" data:image/png;base64,AA\"onerror=\"x ");
    FrontOfficeMenu menu {table(kHostile, QStringLiteral("t'k&n <x>")), {{9, kHostile, {p}}}};

    const QString html = frontOfficeHtml(menu, true, true, kHostile);

    QVERIFY(looksSound(html));
    // The one closing tag belongs to the page's own script. A second would mean another script
    // element or a value that reached the markup unescaped.
    QCOMPARE(count(html, QStringLiteral("</script>")), 1);
    QVERIFY(html.contains(QStringLiteral("<div class=\"badge\">Table active: ") + kHostileEscaped + "</div>"));
    // table() received a name and a token but no reference, and the token is what the page shows
    // as the table reference. The test for category counts covers a table that has its own
    // reference.
    QVERIFY(html.contains(QStringLiteral("<strong>Référence table</strong>t&#39;k&amp;n &lt;x&gt;")));
    QVERIFY(html.contains(QStringLiteral("data-category-filter=\"9\">") + kHostileEscaped + "</button>"));
    QVERIFY(html.contains(QStringLiteral("<h2>") + kHostileEscaped + "</h2>"));
    QVERIFY(html.contains(QStringLiteral("data-category-name=\"") + kHostileEscaped + "\">"));
    QVERIFY(html.contains(QStringLiteral(" data-name=\"") + kHostileEscaped + "\""));
    QVERIFY(html.contains(QStringLiteral(" alt=\"") + kHostileEscaped + "\""));
    QVERIFY(html.contains(QStringLiteral("<strong>") + kHostileEscaped + "</strong>"));
    QVERIFY(html.contains(QStringLiteral(" src=\"data:image/png;base64,AA&quot;onerror=&quot;x\"")));
    // Reference, price and unit are joined with \" - \". The unit brings its own leading space,
    // which is why two spaces stand before u&#39;nit.
    QVERIFY(html.contains(
        QStringLiteral("<div class=\"product-meta\">R&lt;1&gt; - ") + formatMoney(2500) + " -  u&#39;nit </div>"));
    QVERIFY(html.contains(QStringLiteral("<div class=\"product-description\">  d&quot;esc &lt;b&gt;  </div>")));
    // The search text joins category, name, reference, trimmed description and trimmed unit.
    QVERIFY(html.contains(QStringLiteral(" data-searchable=\"") + kHostileEscaped + " " + kHostileEscaped
        + " R&lt;1&gt; d&quot;esc &lt;b&gt; u&#39;nit\""));
    QVERIFY(html.contains(QStringLiteral("<div class=\"flash\">") + kHostileEscaped + "</div>"));
    // The token goes into the basket address query-encoded, apostrophe kept.
    QVERIFY(html.contains(QStringLiteral("action=\"/order/checkout?table=t'k%26n%20%3Cx%3E\"")));
    QVERIFY(html.contains(QStringLiteral("data-availability=\"/order/availability?table=t'k%26n%20%3Cx%3E\"")));
    // In a data attribute the token is HTML-escaped instead of query-encoded, so a script reading
    // the attribute gets the raw value t'k&n <x> back.
    QVERIFY(
        html.contains(QStringLiteral("data-table-token=\"t&#39;k&amp;n &lt;x&gt;\" hidden>Suivre ma commande</a>")));
    // The names reach the script only through the data attributes: the script has no value of its own.
    const QStringList inline_scripts = scripts(html);
    QCOMPARE(inline_scripts.size(), 1);
    // A name copied into the script could appear raw or HTML-escaped, so both spellings are ruled
    // out.
    QVERIFY(!inline_scripts.first().contains(QStringLiteral("A & B")));
    QVERIFY(!inline_scripts.first().contains(QStringLiteral("A &amp; B")));
}

// The rows cover the four combinations of the two settings, with the both-on case repeated for a
// second selected method. Radios are expected only when both settings are on; the three other rows
// share the manual intro and the cash button label and differ in the helper text that gives the
// reason.
void TestFrontOfficeHtml::paymentChoiceFollowsTheTwoSettings_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("radios");
    QTest::addColumn<QString>("buttonLabel");
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QString>("intro");

    const QString offeredIntro = QStringLiteral("Choisissez vos articles puis votre mode de paiement.");
    const QString manualIntro = QStringLiteral("Choisissez vos articles puis confirmez votre commande.");
    QTest::addRow("offered, cash selected") << true << true << "CASH" << true << QStringLiteral("Vérifier la commande")
                                            << QStringLiteral("Choisissez votre opérateur ici.") << offeredIntro;
    QTest::addRow("offered, operator selected")
        << true << true << "ORANGE_MONEY" << true << QStringLiteral("Valider et payer")
        << QStringLiteral("Choisissez votre opérateur ici.") << offeredIntro;
    // MVOLA is passed as the selected method, but mobile payment can't be offered without the key.
    // The selection must therefore have no effect: the button keeps the cash label and the hidden
    // field posts CASH.
    QTest::addRow("enabled without api key")
        << true << false << "MVOLA" << false << QStringLiteral("Vérifier la commande")
        << QStringLiteral("activée mais la clé API Papi manque encore") << manualIntro;
    QTest::addRow("configured but disabled")
        << false << true << "CASH" << false << QStringLiteral("Vérifier la commande")
        << QStringLiteral("L’intégration Papi est configurée mais désactivée.") << manualIntro;
    QTest::addRow("neither") << false << false << "CASH" << false << QStringLiteral("Vérifier la commande")
                             << QStringLiteral("L’intégration mobile money est désactivée.") << manualIntro;
}

void TestFrontOfficeHtml::paymentChoiceFollowsTheTwoSettings()
{
    QFETCH(bool, enabled);
    QFETCH(bool, configured);
    QFETCH(QString, selected);
    QFETCH(bool, radios);
    QFETCH(QString, buttonLabel);
    QFETCH(QString, helper);
    QFETCH(QString, intro);

    const FrontOfficeMenu menu {table(), {{1, QStringLiteral("Plats"), {product(1, QStringLiteral("Soupe"))}}}};
    // std::nullopt stands for no flash message; it is needed to reach the fifth argument, the
    // payment method selected at first.
    const QString html = frontOfficeHtml(menu, enabled, configured, std::nullopt, selected);

    QVERIFY(looksSound(html));
    // The whole opening tag is the search key, so the check also requires the button to start out
    // disabled, whatever the payment settings.
    QCOMPARE(elementText(html, QStringLiteral("<button id=\"checkout-button\" class=\"cta\" type=\"submit\" disabled>"),
                 QStringLiteral("</button>")),
        buttonLabel);
    QVERIFY(html.contains(helper));
    QVERIFY(html.contains(intro));
    // There are four radios or none. Without radios a hidden field takes over, so the form posts a
    // payment_method in both cases.
    QCOMPARE(count(html, QStringLiteral("type=\"radio\" name=\"payment_method\"")), radios ? 4 : 0);
    QCOMPARE(html.contains(QStringLiteral("<input type=\"hidden\" name=\"payment_method\" value=\"CASH\">")), !radios);
    if (radios) {
        // The count and the next check work together: one input is checked, and it is the selected
        // one. Either check alone would accept a page with the wrong or an extra choice.
        QCOMPARE(count(html, QStringLiteral(" checked>")), 1);
        QVERIFY(html.contains(QStringLiteral("value=\"") + selected + "\" checked>"));
        for (const char *label : {"À la caisse", "MVola", "Orange Money", "Airtel Money"})
            QVERIFY(html.contains(QStringLiteral("<span>") + QString::fromUtf8(label) + "</span>"));
    }
}

// Uses one product with whole numbers and one with fractions, because the page writes numbers in
// two ways. Attributes meant for the script keep a decimal point (1500 gives 1500.0, 5 gives 5.0),
// while the visible stock reads 5 for a whole quantity and 2.50 for 2.5.
void TestFrontOfficeHtml::productCardCarriesWhatTheScriptReads()
{
    FrontOfficeMenuProduct whole = product(3, QStringLiteral("Soupe"), 1500, 5);
    // This sets a description that is empty, which differs from having none. The other product
    // keeps what the fixture gave it and is the one expected to show the default sentence.
    whole.productDescription = QString();
    FrontOfficeMenuProduct fractional = product(4, QStringLiteral("Riz"), 1250.5, 2.5);
    fractional.unit = QStringLiteral("  ");
    const FrontOfficeMenu menu {table(), {{8, QStringLiteral("Plats"), {whole, fractional}}}};

    const QString html = frontOfficeHtml(menu, false, false);

    QVERIFY(looksSound(html));
    // The search text ends right after REF-3, with no trailing space: an empty description is
    // skipped and not joined as a blank part.
    QVERIFY(html.contains(QStringLiteral("data-product-id=\"3\" data-price=\"1500.0\" data-name=\"Soupe\" "
                                         "data-category-id=\"8\" data-category-name=\"Plats\" "
                                         "data-searchable=\"Plats Soupe REF-3\">")));
    QVERIFY(html.contains(QStringLiteral("data-price=\"1250.5\"")));
    // An empty description stays empty; a missing one gets the default sentence; a blank unit is left out.
    QVERIFY(html.contains(QStringLiteral("<div class=\"product-description\"></div>")));
    QVERIFY(html.contains(QStringLiteral("<div class=\"product-meta\">REF-4 - ") + formatMoney(1250.5)
        + "</div><div class=\"product-description\">Sans description supplementaire.</div>"));
    QVERIFY(html.contains(QStringLiteral("Disponible : 5</div>")));
    QVERIFY(html.contains(QStringLiteral("Disponible : 2.50</div>")));
    // The stock of 2.5 is the upper limit and is not rounded. With min 0 and step 1 the browser
    // accepts 0, 1 and 2, since 3 would exceed max.
    QVERIFY(html.contains(QStringLiteral("<input type=\"number\" name=\"qty_4\" id=\"qty_4\" form=\"checkout-form\" "
                                         "min=\"0\" max=\"2.5\" step=\"1\" value=\"0\" data-product-input>")));
    QVERIFY(html.contains(QStringLiteral("max=\"5.0\"")));
    QVERIFY(html.contains(QStringLiteral("data-action=\"decrement\" data-target=\"qty_4\"")));
    QVERIFY(html.contains(QStringLiteral("data-action=\"increment\" data-target=\"qty_4\" data-max=\"2.5\"")));
    // The inputs sit outside the basket form and join it through their form attribute.
    QVERIFY(html.indexOf(QStringLiteral("id=\"qty_4\"")) < html.indexOf(QStringLiteral("<form id=\"checkout-form\"")));
    // The basket is rendered at zero to match the value=\"0\" of the quantity inputs. French uses
    // the singular after 0, hence \"0 article\".
    QVERIFY(html.contains(QStringLiteral("<span id=\"cart-count\">0 article</span>")));
    QVERIFY(html.contains(QStringLiteral("<strong id=\"cart-total\">") + formatMoney(0) + "</strong>"));
    QVERIFY(html.contains(QStringLiteral("<div id=\"cart-items\" class=\"cart-items\" hidden></div>")));
    // No flash message was passed, so the element must be missing altogether, not merely empty.
    QVERIFY(!html.contains(QStringLiteral("class=\"flash\"")));
}

void TestFrontOfficeHtml::placeholderInitials_data()
{
    // In these rows several words give the first letters of the first and last word (tarte aux
    // pommes gives TP), a single word gives its first two characters, and a blank name falls back
    // to P.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::addRow("two words and more") << "tarte aux pommes"
                                        << "TP";
    QTest::addRow("one word") << "coca"
                              << "CO";
    QTest::addRow("one letter") << "x"
                                << "X";
    QTest::addRow("blank") << "   "
                           << "P";
    // Outer spaces must not produce an empty word, and the space, tab and space in the middle
    // count as one separator. Uppercasing has to handle accented letters too, é becoming É.
    QTest::addRow("accents and runs of spaces") << "  été \t glacé "
                                                << "ÉG";
    // Initials are cut and uppercased before escaping: <b gives <B and then &lt;B. Escaping first
    // would cut through the entity and leave &L.
    QTest::addRow("escaped") << "<b"
                             << "&lt;B";
}

void TestFrontOfficeHtml::placeholderInitials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    FrontOfficeMenuProduct p = product(1, name);
    p.productImageUri = QStringLiteral("   "); // blank: no image
    const QString html = frontOfficeHtml({table(), {{1, QStringLiteral("Plats"), {p}}}}, false, false);
    QCOMPARE(
        elementText(html, QStringLiteral("<div class=\"product-placeholder\">"), QStringLiteral("</div>")), initials);
    QVERIFY(!html.contains(QStringLiteral("<img")));
}

void TestFrontOfficeHtml::emptyMenuKeepsTheBasketButNoFilters()
{
    const QString html = frontOfficeHtml({table(), {}}, true, true);
    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<div class=\"empty-section\">Aucun produit disponible pour le moment. Le "
                                         "personnel peut avoir masque les produits ou le stock est epuise.</div>")));
    // The search and filter elements must go when there is nothing to filter. The id is also the
    // failure message, so a failed check names the element that was found.
    for (const char *absent : {"category-filters", "menu-search-form", "menu-results", "menu-filter-empty"})
        QVERIFY2(!html.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(absent))), absent);
    QVERIFY(html.contains(QStringLiteral("<form id=\"checkout-form\"")));
    QVERIFY(html.contains(QStringLiteral("<button id=\"checkout-button\" class=\"cta\" type=\"submit\" disabled>")));
    QVERIFY(html.contains(QStringLiteral("<strong>Catégories disponibles</strong>0")));
}

void TestFrontOfficeHtml::categoryCountsAndTableReference()
{
    const FrontOfficeMenu menu {table(QStringLiteral("T1"), QStringLiteral("tok"), QStringLiteral("REF-T1")),
        {{1, QStringLiteral("Boissons"), {product(1, QStringLiteral("Eau"))}},
            {2, QStringLiteral("Plats"), {product(2, QStringLiteral("Soupe")), product(3, QStringLiteral("Riz"))}}}};
    const QString html = frontOfficeHtml(menu, false, false);

    // This table has a reference of its own, so REF-T1 is shown and not the token tok. The
    // <strong> that follows in the expected text proves that nothing else was appended.
    QVERIFY(html.contains(QStringLiteral("<strong>Référence table</strong>REF-T1<strong>")));
    QVERIFY(html.contains(QStringLiteral("<strong>Catégories disponibles</strong>2")));
    // The label is written both as visible text and in data-default-label, and the two must agree:
    // singular for one product, plural for two.
    QVERIFY(html.contains(QStringLiteral(
        "<span class=\"category-count\" data-category-count data-default-label=\"1 article\">1 article</span>")));
    QVERIFY(html.contains(QStringLiteral(
        "<span class=\"category-count\" data-category-count data-default-label=\"2 articles\">2 articles</span>")));
    // Chips: "all" first and active, then the categories in menu order.
    const qsizetype all = html.indexOf(
        QStringLiteral("class=\"filter-chip is-active\" data-category-filter=\"all\">Toutes les categories</button>"));
    // indexOf returns -1 when the text is missing, and -1 would pass the less-than check that
    // follows, so the chip's presence is established first.
    QVERIFY(all > 0);
    QVERIFY(all < html.indexOf(QStringLiteral("data-category-filter=\"1\">Boissons")));
    // The check above already failed if the first chip was missing, so a -1 on the left can't make
    // this comparison pass by accident.
    QVERIFY(html.indexOf(QStringLiteral("data-category-filter=\"1\""))
        < html.indexOf(QStringLiteral("data-category-filter=\"2\"")));
    QVERIFY(html.contains(QStringLiteral("<div id=\"menu-search-suggestions\" class=\"search-suggestions\" hidden>")));
    QVERIFY(html.contains(QStringLiteral("<title>servora - Menu</title>")));
}

// What the page's script needs to poll the availability, announce new products and link to the last order:
// present (hidden until the script shows them) whether or not the menu has anything left.
void TestFrontOfficeHtml::livePartsKnowTheirTable_data()
{
    QTest::addColumn<bool>("withProducts");
    QTest::addRow("menu with products") << true;
    QTest::addRow("menu with nothing left") << false;
}

void TestFrontOfficeHtml::livePartsKnowTheirTable()
{
    QFETCH(bool, withProducts);
    // The space in the token tells encoded and plain uses apart: addresses must hold tok%201,
    // while data-table-token must hold tok 1.
    FrontOfficeMenu menu {table(QStringLiteral("Salle"), QStringLiteral("tok 1")), {}};
    if (withProducts)
        menu.categories = {{3, QStringLiteral("Plats"), {product(4, QStringLiteral("Soupe"))}}};
    const QString html = frontOfficeHtml(menu, false, false);

    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<form id=\"checkout-form\" class=\"section\" "
                                         "data-availability=\"/order/availability?table=tok%201\" method=\"post\" "
                                         "action=\"/order/checkout?table=tok%201\">")));
    QVERIFY(
        html.contains(QStringLiteral("<a id=\"track-order-link\" class=\"track-link\" href=\"/order?table=tok%201\" "
                                     "data-table-token=\"tok 1\" hidden>Suivre ma commande</a>")));
    // The reload link is the table's own menu address, token included, so a customer who follows
    // it stays at the same table.
    QVERIFY(html.contains(QStringLiteral("<div id=\"menu-news\" class=\"section menu-news\" role=\"status\" hidden>"
                                         "<span>De nouveaux produits sont disponibles</span>"
                                         "<a href=\"/order?table=tok%201\">Recharger le menu</a></div>")));
    QVERIFY(
        html.contains(QStringLiteral("<div id=\"cart-notice\" class=\"cart-notice\" role=\"status\" hidden></div>")));
    // The notice sits in the basket, above its lines.
    QVERIFY(html.indexOf(QStringLiteral("id=\"cart-notice\""))
        > html.indexOf(QStringLiteral("<form id=\"checkout-form\"")));
    QVERIFY(html.indexOf(QStringLiteral("id=\"cart-notice\"")) < html.indexOf(QStringLiteral("id=\"cart-items\"")));
    const QStringList found = scripts(html);
    QCOMPARE(found.size(), 1);
    // These texts tie the script to its surroundings: it reads the polling address from the form's
    // attribute, handles the browser's visibilitychange event, and uses the same
    // servora.lastOrder. prefix that the result page's script is tested for. Renaming the
    // attribute or the prefix on one side would break the link between them.
    QVERIFY(found.first().contains(QStringLiteral("getAttribute('data-availability')")));
    QVERIFY(found.first().contains(QStringLiteral("visibilitychange")));
    QVERIFY(found.first().contains(QStringLiteral("'servora.lastOrder.'")));
}

// The pages are plain strings, so an application object without a GUI is enough. The .moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFrontOfficeHtml)
#include "tst_front_office_html.moc"
