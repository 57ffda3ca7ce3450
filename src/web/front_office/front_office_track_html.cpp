/*
 * Builds the page on which a guest follows one order, entirely from an OrderProgress. The payment
 * state picks the branch first, in both headlineOf and stepsOf, and the service state counts only
 * once the payment is confirmed, so the two functions must change together to keep the headline
 * and the step list in agreement. frontOfficeTrackHtml puts their results in one panel, writes the
 * raw states beside them as data attributes and ends with the inlined scripts. Fixed French text
 * is appended as it is, while the table's name, the order number and the message are escaped.
 */
#include "web/front_office/front_office_track_html.h"

#include "common/formats.h"
#include "web/front_office/front_office_page.h"
#include "web/html_page.h"
#include "web/web_asset.h"

namespace {

enum class StepState { todo, current, done, failed };

// The label is a view, so it must point at text that outlives the step; the string literals used
// in stepsOf do.
struct Step {
    QStringView label;
    StepState state;
};

// Both texts are views on string literals, so headlineOf can return them by value; a QString built
// on the fly would leave them dangling.
struct Headline {
    QLatin1String panelState; // the panel's colour: "pending", "success" or "failure"
    QStringView title;
    QStringView subtitle;
};

QLatin1String stepClass(StepState state)
{
    // There is no default case, so a compiler that checks enum switches can point out a state
    // added later; until it gets its own case it is drawn as a plain "step".
    switch (state) {
    case StepState::current:
        return QLatin1String("step current");
    case StepState::done:
        return QLatin1String("step done");
    case StepState::failed:
        return QLatin1String("step failed");
    case StepState::todo:
        break;
    }
    return QLatin1String("step");
}

QStringView stepStatus(StepState state)
{
    switch (state) {
    case StepState::current:
        return u"en cours";
    case StepState::done:
        return u"terminé";
    case StepState::failed:
        return u"échec";
    case StepState::todo:
        break;
    }
    return u"à venir";
}

Headline headlineOf(const OrderProgress &progress)
{
    using P = OrderProgress::Payment;
    // Refused and failed return before the service state is looked at, so these headlines stand
    // whatever the service reports.
    switch (progress.payment) {
    case P::refused:
        return {QLatin1String("failure"), u"Paiement refusé", u"Votre commande n’a pas été transmise au service."};
    case P::failed:
        return {QLatin1String("failure"), u"Paiement non abouti", u"Votre commande n’a pas été transmise au service."};
    case P::confirmed:
        // Only a served order turns the panel to "success"; a ready one stays "pending", and any
        // other service state reads as in preparation.
        if (progress.service == OrderProgress::Service::served)
            return {QLatin1String("success"), u"Commande servie", u"Votre commande a été servie. Bon appétit !"};
        if (progress.service == OrderProgress::Service::ready)
            return {
                QLatin1String("pending"), u"Commande prête", u"Votre commande est prête : elle arrive à votre table."};
        return {QLatin1String("pending"), u"En préparation",
            u"Paiement confirmé : votre commande est transmise au service et part en préparation."};
    case P::waiting:
        break;
    }
    // Reached while the payment is waiting: mobile money is being verified, whereas any other
    // payment waits for the cashier, and the subtitle tells the guest which.
    if (progress.mobileMoney)
        return {QLatin1String("pending"), u"Commande envoyée",
            u"Votre paiement mobile money est en cours de vérification."};
    return {QLatin1String("pending"), u"Commande envoyée",
        u"La caisse doit maintenant confirmer votre paiement avant l’envoi au service."};
}

QList<Step> stepsOf(const OrderProgress &progress)
{
    using P = OrderProgress::Payment;
    const bool served = progress.service == OrderProgress::Service::served;
    const bool ready = served || progress.service == OrderProgress::Service::ready;
    switch (progress.payment) {
    case P::refused:
        return {{u"Commande envoyée", StepState::done}, {u"Paiement refusé", StepState::failed},
            {u"En préparation", StepState::todo}, {u"Prête", StepState::todo}, {u"Servie", StepState::todo}};
    case P::failed:
        return {{u"Commande envoyée", StepState::done}, {u"Paiement non abouti", StepState::failed},
            {u"En préparation", StepState::todo}, {u"Prête", StepState::todo}, {u"Servie", StepState::todo}};
    case P::confirmed:
        return {{u"Commande envoyée", StepState::done}, {u"Paiement confirmé", StepState::done},
            {u"En préparation", ready ? StepState::done : StepState::current},
            {u"Prête", served ? StepState::done : (ready ? StepState::current : StepState::todo)},
            {u"Servie", served ? StepState::done : StepState::todo}};
    case P::waiting:
        break;
    }
    return {{u"Commande envoyée", StepState::done}, {u"Paiement confirmé", StepState::current},
        {u"En préparation", StepState::todo}, {u"Prête", StepState::todo}, {u"Servie", StepState::todo}};
}

// Starts with a space so that it can directly follow a tag name or an earlier attribute. The name
// is written as it is; the value sits between double quotes and so goes through escaping.
void appendDataAttribute(QString &out, QLatin1String name, const QString &value)
{
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    appendEscapedHtml(out, value);
    out += QLatin1Char('"');
}

void appendSteps(QString &out, const OrderProgress &progress)
{
    out += QLatin1String("<ol class=\"steps\">\n");
    int number = 0;
    for (const Step &step : stepsOf(progress)) {
        ++number;
        out += QLatin1String("<li class=\"");
        out += stepClass(step.state);
        out += QLatin1Char('"');
        // stepsOf marks at most one step as current, and none once the order is served or its
        // payment refused or failed, so aria-current appears no more than once.
        if (step.state == StepState::current)
            out += QLatin1String(" aria-current=\"step\"");
        out += QLatin1String("><span class=\"step-mark\" aria-hidden=\"true\">");
        out += QString::number(number);
        out += QLatin1String("</span><span class=\"step-label\">");
        out += step.label;
        out += QLatin1String("</span><span class=\"step-status\">");
        out += stepStatus(step.state);
        out += QLatin1String("</span></li>\n");
    }
    out += QLatin1String("</ol>\n");
}

} // namespace

void appendTrackAddress(QString &out, const QString &attemptToken)
{
    out += QLatin1String("/order/track?attempt=");
    appendQueryComponent(out, attemptToken);
}

QString frontOfficeTrackHtml(const OrderProgress &progress)
{
    const QString &style = webAsset(u"front_office/track.css");
    const QString &script = webAsset(u"front_office/track.js");
    const QString &remember = webAsset(u"front_office/remember_order.js");
    const Headline headline = headlineOf(progress);

    QString out;
    out.reserve(frontOfficeBaseStyle().size() + style.size() + script.size() + remember.size() + 4000);
    appendPageStart(out, u"servora - Suivi de commande", frontOfficeBaseStyle(), style);
    out += QLatin1String("<main class=\"receipt-shell track-shell\"");
    appendDataAttribute(out, QLatin1String("data-order-attempt"), progress.attemptToken);
    appendDataAttribute(out, QLatin1String("data-table-token"), progress.table.qrToken);
    out += QLatin1String(">\n<section id=\"track-panel\" class=\"panel ");
    out += headline.panelState;
    out += QLatin1Char('"');
    appendDataAttribute(out, QLatin1String("data-payment"), OrderProgress::paymentName(progress.payment));
    appendDataAttribute(out, QLatin1String("data-service"), OrderProgress::serviceName(progress.service));
    // Without an order number the attribute is still present but empty, while the visible card
    // further down is left out altogether.
    appendDataAttribute(out, QLatin1String("data-order-number"), progress.orderNumber.value_or(QString()));
    out += QLatin1String(" data-final=\"");
    out += progress.isFinal() ? QLatin1String("true") : QLatin1String("false");
    out += QLatin1String("\" aria-live=\"polite\">\n<div class=\"badge\">");
    appendEscapedHtml(out, progress.table.name);
    out += QLatin1String("</div>\n<h1 id=\"track-title\">");
    out += headline.title;
    out += QLatin1String("</h1>\n<p id=\"track-subtitle\">");
    out += headline.subtitle;
    out += QLatin1String("</p>\n");
    if (progress.orderNumber) {
        out += QLatin1String("<div class=\"meta-grid\"><div class=\"meta-card\"><strong>Commande</strong>"
                             "<span id=\"track-order-number\">");
        appendEscapedHtml(out, *progress.orderNumber);
        out += QLatin1String("</span></div></div>\n");
    }
    appendSteps(out, progress);
    if (progress.message) {
        out += QLatin1String("<p id=\"track-message\" class=\"track-message\">");
        appendEscapedHtml(out, *progress.message);
        out += QLatin1String("</p>\n");
    }
    if (!progress.isFinal())
        out += u"<p class=\"polling-hint\">Cette page se met à jour toute seule.</p>\n";
    out += QLatin1String("<div class=\"actions\"><a class=\"button\" href=\"");
    appendMenuAddress(out, progress.table.qrToken);
    out += QLatin1String("\">Revenir au menu</a></div>\n</section>\n</main>\n<script>");
    // Both scripts share one script element and its global scope, with remember_order.js first, so
    // what it declares exists by the time track.js runs.
    out += remember;
    out += script;
    out += QLatin1String("</script>\n");
    appendPageEnd(out);
    return out;
}
