/*
 * Builds the page in one pass, in three stages that depend on each other. It first settles the
 * flags, the status and the references, then picks a single Decision from them, and finally writes
 * the markup with its scripts after it. An order outranks the payment state throughout: it fixes
 * the title, supplies the lines and the total, and suppresses the reference form. The helpers
 * append to the same string, so the order of calls is the order of the page.
 */
#include "web/front_office/front_office_result_html.h"

#include "common/formats.h"
#include "web/front_office/front_office_page.h"
#include "web/front_office/front_office_track_html.h"
#include "web/html_page.h"
#include "web/web_asset.h"

namespace {

// Polls the payment status every 5 s until the notification is known, then leaves for the matching return: the
// body (payment_polling.js) runs inside a function that first defines the three addresses it uses.
constexpr QLatin1String kPollingScriptStart("\n(function () {\n  'use strict';\n");

// What the top of the page says about the outcome. The state becomes a CSS class of the panel. The
// title and orderState are views and own nothing, so they must point at text that outlives the
// page's construction, such as literals; the subtitle is an owned string because it can be a
// message built at run time.
struct Decision {
    QLatin1String state;
    QStringView title;
    QString subtitle;
    QStringView orderState;
};

// Returns the text exactly as stored, outer spaces included, and only treats an all-space value as
// missing. It serves values that are displayed.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}

// Same test as nonBlank, but the result is trimmed because it ends up in addresses: " A1 " becomes
// "A1", where the spaces would otherwise be encoded as part of the value.
std::optional<QString> trimmedNonBlank(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text->trimmed();
    return std::nullopt;
}

// The comparison is exact and case-sensitive. A status outside the list comes back unchanged, so
// the result is not always fixed text and has to be escaped when written, which appendMetaCard
// does.
QString paymentStatusLabel(const QString &status)
{
    if (status == QLatin1String("accepted"))
        return QStringLiteral("Paiement accepté");
    if (status == QLatin1String("refused"))
        return QStringLiteral("Paiement refusé");
    if (status == QLatin1String("expired"))
        return QStringLiteral("Paiement expiré");
    if (status == QLatin1String("technical_error"))
        return QStringLiteral("Erreur technique");
    if (status == QLatin1String("processing"))
        return QStringLiteral("Paiement en cours");
    return status;
}

// The value is escaped but the label is written raw, so pass only fixed text as label. With a
// valueId the value gets a span of its own, which lets a script address it without touching the
// label; without one it stands directly in the card.
void appendMetaCard(QString &out, QStringView label, const QString &value, QLatin1String valueId = {})
{
    out += QLatin1String("<div class=\"meta-card\"><strong>");
    out += label;
    out += QLatin1String("</strong>");
    if (valueId.size()) {
        out += QLatin1String("<span id=\"");
        out += valueId;
        out += QLatin1String("\">");
        appendEscapedHtml(out, value);
        out += QLatin1String("</span>");
    } else {
        appendEscapedHtml(out, value);
    }
    out += QLatin1String("</div>");
}

// The order, when there is one, is the only source: if it has no items the section is left out,
// with no fallback to the attempt's items. The total is the stored amount, not a sum of the lines
// shown.
void appendItemsSectionHtml(
    QString &out, const std::optional<PaymentAttemptDetails> &details, const std::optional<OrderDetails> &order)
{
    if (order) {
        if (order->items.isEmpty())
            return;
        out += QLatin1String("<div class=\"items\">\n");
        for (const OrderDetailsItem &item : order->items)
            appendFrontOfficeItemHtml(out, item.productName, item.quantity, item.unitPrice, item.total, item.note);
        out += QLatin1String("</div>\n<div class=\"total\">Total<strong>");
        out += formatMoney(order->total);
        out += QLatin1String("</strong></div>\n");
        return;
    }
    if (!details || details->items.isEmpty())
        return;
    out += QLatin1String("<div class=\"items\">\n");
    for (const PaymentAttemptDetailsItem &item : details->items)
        appendFrontOfficeItemHtml(out, item.productName, item.quantity, item.unitPrice, item.total, item.note);
    out += QLatin1String("</div>\n<div class=\"total\">Total<strong>");
    out += formatMoney(details->amount);
    out += QLatin1String("</strong></div>\n");
}

// Two encodings are applied, from the inside out: the value as a query component, then the whole
// address as a JavaScript string. For statusAddress, the path /order/payment/status, the key
// reference and the value A1, the line reads var statusAddress =
// '/order/payment/status?reference=A1'.
void appendScriptAddress(
    QString &out, QLatin1String variable, QLatin1String path, QLatin1String key, const QString &value)
{
    QString address = path;
    address += QLatin1Char('?');
    address += key;
    address += QLatin1Char('=');
    appendQueryComponent(address, value);
    out += QLatin1String("  var ");
    out += variable;
    out += QLatin1String(" = '");
    out += escapeJsSingleQuotedString(address);
    out += QLatin1String("';\n");
}

// The status address carries the payment reference, while both return addresses carry the attempt
// token. The function opened by kPollingScriptStart is closed and called by the last literal here,
// so the two must change together, and the variables have to precede the asset that uses them.
void appendPaymentPollingScriptHtml(QString &out, const QString &pollingReference, const QString &pollingToken)
{
    out += QLatin1String("<script>");
    out += kPollingScriptStart;
    appendScriptAddress(out, QLatin1String("statusAddress"), QLatin1String("/order/payment/status"),
        QLatin1String("reference"), pollingReference);
    appendScriptAddress(out, QLatin1String("successAddress"), QLatin1String("/order/payment/success"),
        QLatin1String("attempt"), pollingToken);
    appendScriptAddress(out, QLatin1String("failureAddress"), QLatin1String("/order/payment/failure"),
        QLatin1String("attempt"), pollingToken);
    out += webAsset(u"front_office/payment_polling.js");
    out += QLatin1String("})();\n</script>\n");
}

} // namespace

QString frontOfficeResultHtml(const std::optional<PaymentAttemptDetails> &details, const CheckoutResult &result,
    const FrontOfficeTableContext &table, const std::optional<OrderDetails> &order,
    const std::optional<QString> &autoRedirectUri, const std::optional<QString> &autoRedirectLabel)
{
    // A given attempt replaces the result's flags and status instead of being combined with them:
    // a false flag in the attempt wins over a true one in the result.
    const bool needsReference = details ? details->needsManualReference() : result.needsManualReference;
    const bool waitingForCashier = details ? details->waitingForCashierApproval() : result.waitingForCashierApproval;
    const QString status = details ? details->status : result.status;
    const bool processing = status == QLatin1String("processing");

    // The first reference that is not blank wins: the guest's own, the order's, the result's
    // provider reference, then the attempt's. With a blank guest reference, no order and P7 in the
    // result, the card shows P7.
    std::optional<QString> shownReference = details ? nonBlank(details->customerPaymentReference) : std::nullopt;
    if (!shownReference && order)
        shownReference = nonBlank(order->paymentReference);
    if (!shownReference)
        shownReference = nonBlank(result.providerReference);
    if (!shownReference && details)
        shownReference = nonBlank(details->providerReference);

    // Polling has its own lookup because it needs the provider's reference, never the one typed by
    // the guest. Here the attempt comes before the result, the reverse of the display fallback
    // above.
    std::optional<QString> pollingReference = details ? trimmedNonBlank(details->providerReference) : std::nullopt;
    if (!pollingReference)
        pollingReference = trimmedNonBlank(result.providerReference);
    std::optional<QString> pollingToken = details ? trimmedNonBlank(details->attemptToken) : std::nullopt;
    if (!pollingToken)
        pollingToken = trimmedNonBlank(result.attemptToken);

    // The first matching branch wins, so the order of the tests matters. An order shows success
    // even if the status is still processing, and an attempt that both needs a reference and waits
    // for the cashier asks for the reference first.
    Decision decision;
    if (order) {
        decision = {QLatin1String("success"), u"Commande confirmée",
            QStringLiteral("Votre commande a bien ete enregistree et part en preparation."), u"Envoyée au service"};
    } else if (needsReference) {
        decision = {QLatin1String("pending"), u"Paiement accepté",
            QStringLiteral("Renseignez la référence visible après votre paiement pour permettre à la caisse "
                           "de vérifier la transaction."),
            u"Référence à transmettre"};
    } else if (details && (details->paidAfterRefusal() || details->toRefund())) {
        // The same toRefund flag selects the colour class, the subtitle and the order state, which
        // keeps the three consistent.
        decision = {details->toRefund() ? QLatin1String("failure") : QLatin1String("pending"),
            u"Paiement reçu après refus", PaymentAttemptDetails::guestPaidAfterRefusalText(details->toRefund()),
            details->toRefund() ? u"À rembourser" : u"Décision de la caisse en attente"};
    } else if (waitingForCashier) {
        const bool referenceGiven = details && nonBlank(details->customerPaymentReference);
        decision = {QLatin1String("pending"), u"En attente de validation caisse",
            referenceGiven ? QStringLiteral("Votre référence a été transmise. La caisse doit maintenant "
                                            "confirmer le paiement avant envoi au service.")
                           : QStringLiteral("La caisse doit maintenant confirmer le paiement avant envoi au "
                                            "service."),
            u"Validation caisse en attente"};
    } else if (processing) {
        decision = {QLatin1String("pending"), u"Paiement en cours de vérification", result.message,
            u"Vérification Papi en attente"};
    } else {
        decision = {QLatin1String("failure"), u"Commande non finalisee", result.message, u"Non confirmée"};
    }

    const QString &style = webAsset(u"front_office/result.css");
    QString out;
    // Only an estimate that limits reallocations; the string still grows if it is exceeded. Four
    // items in both the attempt and the order add 2 x 4 x 300 = 2400 characters.
    out.reserve(frontOfficeBaseStyle().size() + style.size() + 7000 + (details ? details->items.size() * 300 : 0)
        + (order ? order->items.size() * 300 : 0));
    appendPageStart(out, u"servora - Reçu", frontOfficeBaseStyle(), style);
    out += QLatin1String("<main class=\"receipt-shell\">\n<section class=\"panel ");
    out += decision.state;
    out += QLatin1String("\">\n<div class=\"badge\">");
    appendEscapedHtml(out, table.name);
    out += QLatin1String("</div>\n<h1 id=\"result-title\">");
    out += decision.title;
    out += QLatin1String("</h1>\n<p id=\"result-subtitle\">");
    appendEscapedHtml(out, decision.subtitle);
    out += QLatin1String("</p>\n");
    if (processing && pollingReference) {
        out += u"<p id=\"payment-polling-hint\" class=\"polling-hint\">Vérification automatique du webhook toutes les "
               u"5 secondes.</p>\n";
    }

    out += QLatin1String("<div class=\"meta-grid\">");
    appendMetaCard(out, u"Statut paiement", paymentStatusLabel(status), QLatin1String("payment-status-value"));
    appendMetaCard(out, u"Statut commande", decision.orderState.toString(), QLatin1String("order-state-value"));
    appendMetaCard(out, u"Référence paiement", shownReference.value_or(QStringLiteral("-")));
    // The nonBlank test also guards the dereference that follows, since a missing reference gives
    // an empty optional.
    if (details && nonBlank(details->providerReference))
        appendMetaCard(out, u"Référence interne", *details->providerReference);
    if (order) {
        appendMetaCard(out, u"Commande", order->orderNumber);
        appendMetaCard(out, u"Reçu", order->receiptNumber.value_or(QStringLiteral("-")));
    }
    out += QLatin1String("</div>\n");

    appendItemsSectionHtml(out, details, order);

    // The attempt is required because its token travels in the hidden field, which ties the typed
    // reference to that attempt. Once an order exists there is nothing left to transmit.
    if (needsReference && details && !order) {
        out += QLatin1String("<form class=\"reference-form\" method=\"post\" action=\"/order/payment/reference?table=");
        appendQueryComponent(out, table.qrToken);
        out += u"\">\n<label for=\"customer_payment_reference\">Référence reçue après le paiement</label>\n"
               u"<input type=\"text\" id=\"customer_payment_reference\" name=\"customer_payment_reference\" "
               u"placeholder=\"Ex: OM12345678\" required>\n"
               u"<input type=\"hidden\" name=\"payment_attempt_token\" value=\"";
        appendEscapedHtml(out, details->attemptToken);
        out += u"\">\n<div class=\"actions\"><button type=\"submit\" class=\"button\">Transmettre la "
               u"référence</button></div>\n</form>\n";
    }
    if (autoRedirectUri) {
        out += QLatin1String("<p>");
        appendEscapedHtml(out, autoRedirectLabel.value_or(QString()));
        out += QLatin1String("</p>\n");
    }
    out += QLatin1String("<div class=\"actions\"><a class=\"button\" href=\"");
    appendMenuAddress(out, table.qrToken);
    out += QLatin1String("\">Revenir au menu</a>");
    if (pollingToken) {
        // The link also tells the page's script which order to keep in the browser as the table's last one.
        out += QLatin1String("<a class=\"button secondary\" href=\"");
        appendTrackAddress(out, *pollingToken);
        out += QLatin1String("\" data-order-attempt=\"");
        appendEscapedHtml(out, *pollingToken);
        out += QLatin1String("\" data-table-token=\"");
        appendEscapedHtml(out, table.qrToken);
        out += QLatin1String("\">Suivre ma commande</a>");
    }
    out += QLatin1String("</div>\n</section>\n</main>\n");

    // The delay is in milliseconds, so the notice stays up for 2.2 seconds before the browser
    // leaves. The address sits inside a quoted script string and therefore needs JavaScript
    // escaping, not HTML escaping.
    if (autoRedirectUri) {
        out += QLatin1String("<div class=\"redirect-modal-backdrop\"><section class=\"redirect-modal\" role=\"dialog\" "
                             "aria-modal=\"true\" aria-labelledby=\"confirmation-title\"><h2 id=\"confirmation-title\">"
                             "Commande transmise</h2><p>");
        appendEscapedHtml(out, autoRedirectLabel.value_or(QString()));
        out += QLatin1String("</p></section></div>\n<script>setTimeout(function () { window.location.href = '");
        out += escapeJsSingleQuotedString(*autoRedirectUri);
        out += QLatin1String("'; }, 2200);</script>\n");
    }
    // Both values are needed: the reference to ask for the status, the token to build the success
    // and failure addresses.
    if (processing && pollingReference && pollingToken)
        appendPaymentPollingScriptHtml(out, *pollingReference, *pollingToken);
    // Same condition as the tracking link above, whose data attributes hold the attempt and the
    // table. The script is written after that link, so the element already exists when it runs.
    if (pollingToken) {
        out += QLatin1String("<script>");
        out += webAsset(u"front_office/remember_order.js");
        out += QLatin1String("</script>\n");
    }
    appendPageEnd(out);
    return out;
}
