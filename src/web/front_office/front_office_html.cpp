/*
 * Builds the customer's menu page as one string: a header naming the table, a column of product
 * cards grouped by category, a basket holding the checkout form, then the scripts. The quantity
 * fields sit in the cards but belong to the basket's form. Mobile money is offered only when it is
 * both enabled and configured, and that one condition steers the introduction, the payment choice,
 * the button and the help text. The server sends each quantity at 0 and the basket empty, and
 * places what the scripts need in data attributes.
 */
#include "web/front_office/front_office_html.h"

#include "common/formats.h"
#include "web/front_office/front_office_page.h"
#include "web/html_page.h"
#include "web/web_asset.h"

namespace {

// Returns a reference to avoid copying the asset, as the two script functions below do. This
// relies on webAsset handing out a reference to text that outlives the call; a returned value
// would leave the reference dangling.
const QString &menuStyle()
{
    return webAsset(u"front_office/menu.css");
}

// Runs once at load. Everything it needs is in the data attributes of the cards, inputs and chips.
const QString &menuScript()
{
    return webAsset(u"front_office/menu.js");
}

// Polls the menu's availability while the page is visible (the address is on the basket form).
const QString &availabilityScript()
{
    return webAsset(u"front_office/menu_availability.js");
}

// Two introductions exist because the payment path differs: with mobile money on offer the
// customer may pay directly, otherwise each order waits for the cashier.
constexpr QStringView kIntroOffered
    = u"Choisissez vos articles puis votre mode de paiement. Les paiements Mobile banking vont directement au service "
      u"après confirmation de paiement, tandis que le paiement à la caisse nécessite de passer par le caissier pour "
      u"validation.";
constexpr QStringView kIntroManual = u"Choisissez vos articles puis confirmez votre commande. La caisse vérifiera "
                                     u"ensuite le paiement en cash ou mobile money avant envoi au service.";
constexpr QStringView kHelperStock
    = u"Le stock est revérifié côté serveur. Le paiement à la caisse attend une validation caisse, tandis qu'un "
      u"paiement Papi crée la commande automatiquement après confirmation.";
// One of these four texts follows the stock reminder, according to the two mobile-money flags;
// appendBasket makes the choice.
constexpr QStringView kHelperOffered
    = u"Choisissez votre opérateur ici. Le provider Papi est déterminé automatiquement selon votre choix.";
constexpr QStringView kHelperNotConfigured
    = u"L’intégration mobile money est activée mais la clé API Papi manque encore. Le parcours repasse "
      u"temporairement en validation manuelle.";
constexpr QStringView kHelperNotEnabled = u"L’intégration Papi est configurée mais désactivée. La commande passera "
                                          u"d’abord par une confirmation manuelle avec référence optionnelle.";
constexpr QStringView kHelperNeither = u"L’intégration mobile money est désactivée. La caisse confirmera "
                                       u"manuellement les paiements cash ou mobile money.";

struct PaymentChoice {
    QLatin1String value;
    QStringView label;
};

// The value is what the form posts as payment_method, the label what the customer reads. "CASH"
// also stands in the hidden field and in the button test of appendBasket, so a change of that
// value must be made in all three places. The order here is the order on the page.
constexpr PaymentChoice kPaymentChoices[] = {
    {QLatin1String("CASH"), u"À la caisse"},
    {QLatin1String("MVOLA"), u"MVola"},
    {QLatin1String("ORANGE_MONEY"), u"Orange Money"},
    {QLatin1String("AIRTEL_MONEY"), u"Airtel Money"},
};

// Absent text and text made only of spaces are treated alike; the short circuit keeps an absent
// value from being read.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

QString articleCountLabel(qint64 count)
{
    return countLabel(count, u"article");
}

// Category, name, reference, then the description and the unit when they are not blank, joined by spaces.
QString searchableMenuText(const QString &categoryName, const FrontOfficeMenuProduct &product)
{
    // With category "Boissons", product "Jus", reference "B-01", no description and the unit
    // "verre", the result is "Boissons Jus B-01 verre". A blank part adds neither text nor a
    // separator, so no double space appears for it.
    QString text = categoryName;
    text += QLatin1Char(' ');
    text += product.productName;
    text += QLatin1Char(' ');
    text += product.productReference;
    if (!isBlank(product.productDescription)) {
        text += QLatin1Char(' ');
        text += product.productDescription->trimmed();
    }
    if (!isBlank(product.unit)) {
        text += QLatin1Char(' ');
        text += product.unit->trimmed();
    }
    return text;
}

// Starts with a space so that calls can follow one another inside an open tag. The value is
// escaped, which keeps a quote in a product name from ending the attribute; the name is written as
// it is and should be a literal.
void appendAttribute(QString &out, QLatin1String name, const QString &value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    appendEscapedHtml(out, value);
    out += QLatin1Char('"');
}

void appendProductCard(QString &out, const FrontOfficeMenuCategory &category, const FrontOfficeMenuProduct &product)
{
    // The identifier ties the card together: for product 12, the field's name and id and the
    // targets of both buttons are all "qty_12". Changing the prefix in one place would cut the
    // buttons off from their field or change the name that the form posts.
    const QString id = QString::number(product.productId);
    // Used for both the field's max and the plus button's data-max, so the two limits agree. A
    // number field needs a plain decimal there, which is why the visible amount goes through
    // formatQuantity instead.
    const QString available = decimalAttributeValue(product.availableQuantity);

    out += QLatin1String("<article class=\"product-card\"");
    appendAttribute(out, QLatin1String("data-product-id"), id);
    appendAttribute(out, QLatin1String("data-price"), decimalAttributeValue(product.unitPrice));
    appendAttribute(out, QLatin1String("data-name"), product.productName);
    appendAttribute(out, QLatin1String("data-category-id"), QString::number(category.id));
    appendAttribute(out, QLatin1String("data-category-name"), category.name);
    appendAttribute(out, QLatin1String("data-searchable"), searchableMenuText(category.name, product));
    out += QLatin1String(">\n<div class=\"product-media\">");
    // Without an image address the card shows the product's initials, so no broken image appears
    // and the media area keeps some content.
    if (!isBlank(product.productImageUri)) {
        out += QLatin1String("<img");
        appendAttribute(out, QLatin1String("src"), product.productImageUri->trimmed());
        appendAttribute(out, QLatin1String("alt"), product.productName);
        out += QLatin1String(" loading=\"lazy\" decoding=\"async\">");
    } else {
        out += QLatin1String("<div class=\"product-placeholder\">");
        appendEscapedHtml(out, productInitials(product.productName));
        out += QLatin1String("</div>");
    }
    out += QLatin1String("</div>\n<div class=\"product-body\"><strong>");
    appendEscapedHtml(out, product.productName);
    out += QLatin1String("</strong><div class=\"product-meta\">");
    appendEscapedHtml(out, product.productReference);
    out += QLatin1String(" - ");
    out += formatMoney(product.unitPrice);
    if (!isBlank(product.unit)) {
        out += QLatin1String(" - ");
        appendEscapedHtml(out, *product.unit);
    }
    out += QLatin1String("</div><div class=\"product-description\">");
    if (product.productDescription)
        appendEscapedHtml(out, *product.productDescription);
    else
        out += QLatin1String("Sans description supplementaire.");
    out += QLatin1String("</div><div class=\"availability\">Disponible : ");
    out += formatQuantity(product.availableQuantity);
    out += QLatin1String("</div>\n<div class=\"qty-row\"><button type=\"button\" data-action=\"decrement\" "
                         "data-target=\"qty_");
    out += id;
    out += QLatin1String("\" aria-label=\"Retirer un article\">-</button><input type=\"number\" name=\"qty_");
    out += id;
    out += QLatin1String("\" id=\"qty_");
    out += id;
    // The form attribute attaches the field to the checkout form, which stands in the other
    // column. One form around both columns is not possible, since the search box is a form too and
    // HTML does not allow nested forms. Without the attribute the quantities would not be posted.
    out += QLatin1String("\" form=\"checkout-form\" min=\"0\" max=\"");
    out += available;
    out += QLatin1String("\" step=\"1\" value=\"0\" data-product-input>"
                         "<button type=\"button\" data-action=\"increment\" data-target=\"qty_");
    out += id;
    out += QLatin1String("\" data-max=\"");
    out += available;
    out += QLatin1String("\" aria-label=\"Ajouter un article\">+</button></div>\n</div>\n</article>\n");
}

void appendMenuColumn(QString &out, const FrontOfficeMenu &menu)
{
    // Sent hidden, and ahead of the test for an empty menu, so the notice and its reload link are
    // in the page even when there is nothing to order yet.
    out += QLatin1String("<section class=\"menu-column\">\n<div id=\"menu-news\" class=\"section menu-news\" "
                         "role=\"status\" hidden><span>De nouveaux produits sont disponibles</span><a href=\"");
    appendMenuAddress(out, menu.table.qrToken);
    out += QLatin1String("\">Recharger le menu</a></div>\n");
    // An empty menu gets a message instead of filters and search. This branch closes the section
    // itself before returning, which keeps the column balanced for the basket that follows.
    if (menu.categories.isEmpty()) {
        out += QLatin1String("<div class=\"section\"><div class=\"empty-section\">Aucun produit disponible pour le "
                             "moment. Le personnel peut avoir masque les produits ou le stock est epuise."
                             "</div></div>\n</section>\n");
        return;
    }

    // The first chip carries "all" where the others carry a category number, so it cannot be
    // mistaken for a category. Those numbers are the same ones written as data-category-id on the
    // sections and the cards.
    out += QLatin1String("<div class=\"section filters-panel\"><p class=\"filter-label\">Filtrer par</p>"
                         "<div id=\"category-filters\" class=\"filter-chip-group\">"
                         "<button type=\"button\" class=\"filter-chip is-active\" data-category-filter=\"all\">"
                         "Toutes les categories</button>");
    for (const FrontOfficeMenuCategory &category : menu.categories) {
        out += QLatin1String("<button type=\"button\" class=\"filter-chip\" data-category-filter=\"");
        out += QString::number(category.id);
        out += QLatin1String("\">");
        appendEscapedHtml(out, category.name);
        out += QLatin1String("</button>");
    }
    out += QLatin1String("</div></div>\n");

    out += QLatin1String(
        "<div class=\"search-shell\"><label class=\"filter-label\" for=\"menu-search-input\">Rechercher un article"
        "</label><form id=\"menu-search-form\" class=\"search-form\" autocomplete=\"off\">"
        "<input id=\"menu-search-input\" class=\"search-input\" type=\"search\" placeholder=\"Nom du produit\" "
        "data-search-input><button type=\"submit\" class=\"search-button\" aria-label=\"Lancer la recherche\">"
        "&#128269;</button><div id=\"menu-search-suggestions\" class=\"search-suggestions\" hidden></div></form>"
        "<p id=\"menu-search-summary\" class=\"search-summary\">Saisissez quelques lettres puis validez ou choisissez "
        "une suggestion.</p></div>\n"
        "<div id=\"menu-filter-empty\" class=\"section empty-section\" hidden><strong>Aucun article visible</strong>"
        "<span>La recherche n'a donne aucun resultat.</span></div>\n"
        "<div id=\"menu-results\" class=\"menu-results\">\n");

    for (const FrontOfficeMenuCategory &category : menu.categories) {
        // Written twice, as the visible count and as data-default-label, so the full count stays
        // in the page even if the visible text is replaced. It is made of a number and a fixed
        // word, hence no escaping.
        const QString label = articleCountLabel(category.products.size());
        out += QLatin1String("<article class=\"section category-section\" data-category-id=\"");
        out += QString::number(category.id);
        out += QLatin1String("\" data-category-name=\"");
        appendEscapedHtml(out, category.name);
        out += QLatin1String("\">\n<div class=\"category-head\"><h2>");
        appendEscapedHtml(out, category.name);
        out += QLatin1String("</h2><span class=\"category-count\" data-category-count data-default-label=\"");
        out += label;
        out += QLatin1String("\">");
        out += label;
        out += QLatin1String("</span></div>\n<div class=\"products\">\n");
        for (const FrontOfficeMenuProduct &product : category.products)
            appendProductCard(out, category, product);
        out += QLatin1String("</div>\n</article>\n");
    }
    out += QLatin1String("</div>\n</section>\n");
}

void appendBasket(QString &out, const FrontOfficeMenu &menu, bool mobileMoneyEnabled, bool papiConfigured,
    const std::optional<QString> &flashMessage, const QString &selectedPaymentMethod)
{
    // Both flags are needed. The same test is made in frontOfficeHtml for the introduction, and
    // the two must stay equal, or the page would announce a payment that the basket does not
    // propose.
    const bool offered = mobileMoneyEnabled && papiConfigured;

    out += QLatin1String("<aside class=\"cart-column\">\n<form id=\"checkout-form\" class=\"section\" "
                         "data-availability=\"/order/availability?table=");
    // The availability address and the checkout address carry the same table token, encoded for a
    // query, so both requests concern the table whose menu is displayed.
    appendQueryComponent(out, menu.table.qrToken);
    out += QLatin1String("\" method=\"post\" action=\"/order/checkout?table=");
    appendQueryComponent(out, menu.table.qrToken);
    out += QLatin1String("\">\n<div class=\"cart-title\"><h2>Panier</h2><span id=\"cart-count\">0 article</span>"
                         "</div>\n");
    // Comes with the page when it is shown again with something to tell the customer; it is plain
    // text and is escaped.
    if (flashMessage) {
        out += QLatin1String("<div class=\"flash\">");
        appendEscapedHtml(out, *flashMessage);
        out += QLatin1String("</div>\n");
    }
    out += QLatin1String("<div id=\"cart-notice\" class=\"cart-notice\" role=\"status\" hidden></div>\n"
                         "<div id=\"cart-empty\" class=\"cart-empty\">Ajoutez au moins un produit pour lancer le "
                         "paiement.</div>\n<div id=\"cart-items\" class=\"cart-items\" hidden></div>\n");
    if (offered) {
        out += QLatin1String("<div class=\"field\"><strong>Mode de paiement</strong><div class=\"payment-options\">");
        // The choices are radio buttons sharing one name, so a single value is posted. The one
        // equal to selectedPaymentMethod is ticked; a value outside the list ticks none.
        for (const PaymentChoice &choice : kPaymentChoices) {
            out += QLatin1String("<label class=\"payment-option\"><input type=\"radio\" name=\"payment_method\" "
                                 "value=\"");
            out += choice.value;
            out += QLatin1Char('"');
            if (selectedPaymentMethod == choice.value)
                out += QLatin1String(" checked");
            out += QLatin1String("><span>");
            out += choice.label;
            out += QLatin1String("</span></label>");
        }
        out += QLatin1String("</div></div>\n");
    } else {
        // Without a choice to make, the form still posts payment_method, so the checkout request
        // has the same fields in both cases.
        out += QLatin1String("<input type=\"hidden\" name=\"payment_method\" value=\"CASH\">\n");
    }
    out += QLatin1String("<div class=\"cart-total\">Total<strong id=\"cart-total\">");
    // The basket starts empty, so the total is a zero in the usual money format and the button is
    // sent disabled, in line with the quantity fields that all start at 0.
    out += formatMoney(0);
    out += QLatin1String("</strong></div>\n<button id=\"checkout-button\" class=\"cta\" type=\"submit\" disabled>");
    // The label follows the method selected when the page is built: "MVOLA" on offer gives
    // "Valider et payer", while "CASH", or any method when mobile money is not on offer, gives
    // "Vérifier la commande".
    if (offered && selectedPaymentMethod != QLatin1String("CASH"))
        out += QLatin1String("Valider et payer");
    else
        out += u"Vérifier la commande";
    out += QLatin1String("</button>\n<p class=\"helper\">");
    out += kHelperStock;
    out += QLatin1String("</p>\n<p class=\"helper\">");
    // The order of the tests matters. Once the offered case is out, an enabled service can only
    // lack its configuration, and a configured one can only be switched off. Enabled without
    // configuration thus gives kHelperNotConfigured, and neither flag gives kHelperNeither.
    if (offered)
        out += kHelperOffered;
    else if (mobileMoneyEnabled)
        out += kHelperNotConfigured;
    else if (papiConfigured)
        out += kHelperNotEnabled;
    else
        out += kHelperNeither;
    out += QLatin1String("</p>\n</form>\n</aside>\n");
}

qsizetype estimatedSize(const FrontOfficeMenu &menu)
{
    // Only a hint for reserve, so a low figure costs a reallocation and nothing else. A category
    // with an 8-letter name and one product with a 10-letter name, without description or image,
    // adds 400 + 16 for the category and 1300 + 18 * 4 = 1372 for the product, 1788 in all.
    qsizetype size
        = menuStyle().size() + frontOfficeBaseStyle().size() + menuScript().size() + availabilityScript().size() + 6000;
    for (const FrontOfficeMenuCategory &category : menu.categories) {
        size += 400 + category.name.size() * 2;
        for (const FrontOfficeMenuProduct &product : category.products) {
            // A card can repeat the product name four times: in data-name, in the search text, as
            // the image's alternative text and as the heading. The description is counted twice
            // below because it goes into the search text and the body.
            size += 1300 + (product.productName.size() + category.name.size()) * 4;
            size += product.productDescription ? product.productDescription->size() * 2 : 0;
            size += product.productImageUri ? product.productImageUri->size() : 0;
        }
    }
    return size;
}

} // namespace

QString frontOfficeHtml(const FrontOfficeMenu &menu, bool mobileMoneyEnabled, bool papiConfigured,
    const std::optional<QString> &flashMessage, const QString &selectedPaymentMethod)
{
    const bool offered = mobileMoneyEnabled && papiConfigured;
    QString out;
    // Reserved up front because the page is built by many small appends, and its size grows with
    // the number of products.
    out.reserve(estimatedSize(menu));

    appendPageStart(out, u"servora - Menu", frontOfficeBaseStyle(), menuStyle());
    out += QLatin1String("<main class=\"shell\">\n<section class=\"hero\"><div class=\"hero-grid\">\n<div>"
                         "<div class=\"badge\">Table active: ");
    appendEscapedHtml(out, menu.table.name);
    out += QLatin1String("</div><h1>Commandez depuis votre table</h1><p>");
    out += offered ? kIntroOffered : kIntroManual;
    // Sent hidden and pointing to the menu, with the table token beside it as an attribute; the
    // server side of this page does not know here whether an order is under way.
    out += QLatin1String("</p><a id=\"track-order-link\" class=\"track-link\" href=\"");
    appendMenuAddress(out, menu.table.qrToken);
    out += QLatin1String("\"");
    appendAttribute(out, QLatin1String("data-table-token"), menu.table.qrToken);
    out += u" hidden>Suivre ma commande</a></div>\n<div class=\"hero-note\"><strong>Référence table</strong>";
    // A table without a reference shows its QR token instead, so the customer always has something
    // to quote to the staff.
    appendEscapedHtml(out, isBlank(menu.table.reference) ? menu.table.qrToken : *menu.table.reference);
    out += u"<strong>Catégories disponibles</strong>";
    out += QString::number(menu.categories.size());
    out += QLatin1String("</div>\n</div></section>\n<div class=\"layout\">\n");
    appendMenuColumn(out, menu);
    appendBasket(out, menu, mobileMoneyEnabled, papiConfigured, flashMessage, selectedPaymentMethod);
    // The scripts come after the markup, so the elements they look up already exist when they run.
    // Both share one script element and are appended without escaping, since HTML entities inside
    // a script are not decoded and would break the code.
    out += QLatin1String("</div>\n</main>\n<script>");
    out += menuScript();
    out += availabilityScript();
    out += QLatin1String("</script>\n");
    appendPageEnd(out);
    return out;
}
