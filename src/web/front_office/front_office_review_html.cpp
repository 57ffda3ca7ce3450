/*
 * Shows the chosen products with their total and carries the same choice forward in a form. The
 * quantities are first indexed by product, then the menu is walked to write the visible lines and
 * add up the total. The quantities and notes are then written again as hidden fields, so the
 * confirmation receives them without the page keeping any state. Prices are taken from the menu
 * and are not part of the form.
 */
#include "web/front_office/front_office_review_html.h"

#include "common/formats.h"
#include "web/front_office/front_office_page.h"
#include "web/html_page.h"
#include "web/web_asset.h"

#include <QHash>

QString frontOfficeReviewHtml(const FrontOfficeMenu &menu, const QList<QPair<qint64, double>> &quantities,
    const QString &formKey, const QList<LineNote> &notes)
{
    // Inserting replaces an earlier entry: if product 7 came with 1 and then 2, the summary would
    // use 2.
    QHash<qint64, double> quantityById;
    quantityById.reserve(quantities.size());
    for (const auto &[productId, quantity] : quantities)
        quantityById.insert(productId, quantity);

    QString out;
    out.reserve(frontOfficeBaseStyle().size() + 4000 + quantities.size() * 400);
    appendPageStart(out, u"servora - Confirmation", frontOfficeBaseStyle(), webAsset(u"front_office/review.css"));
    out += QLatin1String("<main class=\"shell\">\n<section class=\"panel\">\n<div class=\"badge\">");
    appendEscapedHtml(out, menu.table.name);
    out += QLatin1String("</div>\n<h1>Confirmation de commande</h1>\n<p>");
    out += u"Vérifiez votre commande avant de l'envoyer à la caisse. Vous pouvez ajouter une référence mobile money "
           u"si vous en avez déjà une, sinon laissez le champ vide pour un paiement cash.";
    out += QLatin1String("</p>\n<p>");
    out += u"Ce parcours est réservé au paiement à la caisse ou au mobile money sans intégration Papi.";
    out += QLatin1String("</p>\n<div class=\"meta-grid\"><div class=\"meta-card\"><strong>Statut commande</strong>"
                         "En attente de votre confirmation</div><div class=\"meta-card\"><strong>");
    out += u"Référence table</strong>";
    // A reference made only of spaces counts as missing, and the card then shows the table's
    // token.
    const bool hasReference = menu.table.reference && !menu.table.reference->trimmed().isEmpty();
    appendEscapedHtml(out, hasReference ? *menu.table.reference : menu.table.qrToken);
    out += QLatin1String("</div></div>\n<div class=\"items\">\n");

    double total = 0;
    // Walking the menu rather than the quantities gives the lines the menu's order. A product that
    // is absent from the menu gets no line and adds nothing to the total.
    for (const FrontOfficeMenuCategory &category : menu.categories) {
        for (const FrontOfficeMenuProduct &product : category.products) {
            const double quantity = quantityById.value(product.productId, 0);
            if (quantity <= 0)
                continue;
            // The total uses the whole quantity, before the notes split it into lines. At a price
            // of 2000, a quantity of 3 adds 6000 whether it is shown as one line or as 1 and 2.
            total += product.unitPrice * quantity;
            for (const auto &[lineQuantity, note] : LineNote::split(product.productId, quantity, notes))
                appendFrontOfficeItemHtml(
                    out, product.productName, lineQuantity, product.unitPrice, product.unitPrice * lineQuantity, note);
        }
    }
    out += QLatin1String("</div>\n<div class=\"total\">Total<strong>");
    out += formatMoney(total);
    out += QLatin1String("</strong></div>\n<form class=\"review-form\" method=\"post\" "
                         "action=\"/order/manual-confirm?table=");
    appendQueryComponent(out, menu.table.qrToken);
    out += QLatin1String("\">\n");
    // With an empty key the field is left out, so the form never posts a blank one.
    if (!formKey.isEmpty()) {
        out += QLatin1String("<input type=\"hidden\" name=\"form_key\" value=\"");
        appendEscapedHtml(out, formKey);
        out += QLatin1String("\">\n");
    }
    // The product id is part of the field name, so product 12 is sent as qty_12. Zero and negative
    // quantities are skipped, as in the summary.
    for (const auto &[productId, quantity] : quantities) {
        if (quantity <= 0)
            continue;
        out += QLatin1String("<input type=\"hidden\" name=\"qty_");
        out += QString::number(productId);
        out += QLatin1String("\" value=\"");
        out += formatQuantityValue(quantity);
        out += QLatin1String("\">\n");
    }
    // The value is the quantity, a colon, then the text. The quantity comes first so that a colon
    // inside the guest's text cannot be mistaken for the separator. Two notes on product 12 give
    // two fields named note_12.
    for (const LineNote &note : notes) {
        out += QLatin1String("<input type=\"hidden\" name=\"note_");
        out += QString::number(note.productId);
        out += QLatin1String("\" value=\"");
        out += formatQuantityValue(note.quantity);
        out += QLatin1Char(':');
        appendEscapedHtml(out, note.text);
        out += QLatin1String("\">\n");
    }
    out += u"<label for=\"customer_payment_reference\">Référence paiement mobile money (optionnel)</label>\n"
           u"<input type=\"text\" id=\"customer_payment_reference\" name=\"customer_payment_reference\" value=\"\" "
           u"placeholder=\"Ex: OM12345678\">\n<div class=\"actions\"><button type=\"submit\" class=\"button\">"
           u"Confirmer la commande</button><a class=\"button secondary\" href=\"";
    appendMenuAddress(out, menu.table.qrToken);
    out += QLatin1String("\">Annuler</a></div>\n</form>\n</section>\n</main>\n");
    appendPageEnd(out);
    return out;
}
