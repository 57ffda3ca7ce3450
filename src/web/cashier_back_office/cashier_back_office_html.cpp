/*
 * Builds the cashier page as one string: header with the number of payments, one card per payment,
 * then the script that watches for a newer revision. The three lists share a single card builder,
 * and the kind of card decides its style, its flag and its buttons. Buttons are plain POST forms
 * whose address carries the cashier token. Text coming from customers, tables and products is
 * escaped as it is appended, while labels and class names are literals written as they are.
 */
#include "web/cashier_back_office/cashier_back_office_html.h"

#include "common/formats.h"
#include "models/payment_mode_label.h"
#include "web/html_page.h"
#include "web/staff_page.h"
#include "web/web_asset.h"

namespace {

// Blank text counts as absent, so the card shows a dash instead of an empty box; other text is
// returned untrimmed.
QString orDash(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return *text;
    return QStringLiteral("-");
}

// Only the value is escaped; the label goes out as it is, so pass a literal.
void appendCashierMetaCard(QString &out, QStringView label, const QString &value)
{
    out += QLatin1String("<div class=\"meta-card\"><strong>");
    out += label;
    out += QLatin1String("</strong><span>");
    appendEscapedHtml(out, value);
    out += QLatin1String("</span></div>");
}

// "Payé après refus — 12 500 MGA, MVola, réf. TX-9"
QString paidAfterRefusalLine(const PaymentAttemptDetails &attempt)
{
    // The customer's own reference comes first and the provider's replaces it when the first is
    // absent or blank. With "  " from the customer and "TX-9" from the provider, the line shows
    // "TX-9"; with neither, orDash gives the dash.
    const std::optional<QString> reference
        = attempt.customerPaymentReference && !attempt.customerPaymentReference->trimmed().isEmpty()
        ? attempt.customerPaymentReference
        : attempt.providerReference;
    return PaymentAttemptDetails::paidAfterRefusalText(
        formatMoney(attempt.amount), mobileMoneyOperatorName(attempt.paymentProvider), orDash(reference));
}

// Writes one button as its own form, so that a decision is a POST and not a link that could be
// followed by mere navigation. Attempt 7 with the action "confirm" posts to
// /cashier/attempts/7/confirm?token=... The token must already be encoded for a query, and the
// action, class and label are written without escaping.
void appendActionForm(QString &out, const QString &id, QLatin1String action, const QString &encodedToken,
    QLatin1String buttonClass, QStringView label)
{
    out += QLatin1String("<form method=\"post\" action=\"/cashier/attempts/");
    out += id;
    out += u'/';
    out += action;
    out += QLatin1String("?token=");
    out += encodedToken;
    out += QLatin1String("\"><button type=\"submit\" class=\"");
    out += buttonClass;
    out += QLatin1String("\">");
    out += label;
    out += QLatin1String("</button></form>");
}

// What the cashier can do with the card: confirm or refuse a waiting payment, check or refuse a
// silent one, create the order or note a refund for one paid after refusal.
enum class CardKind { waiting, silent, paidAfterRefusal };

// `silentMinutes`: a mobile-money payment left without answer, flagged and offered to a check.
void appendAttemptCard(QString &out, const PaymentAttemptDetails &attempt, const QString &encodedToken,
    std::optional<int> silentMinutes = std::nullopt, CardKind kind = CardKind::waiting)
{
    const QString id = QString::number(attempt.id);
    // The minutes win over the kind passed in, so a caller with a silent payment gives only the
    // minutes. This must come before the first test of the kind below.
    if (silentMinutes)
        kind = CardKind::silent;
    out += kind == CardKind::silent          ? QLatin1String("<article class=\"attempt-card silent\">")
        : kind == CardKind::paidAfterRefusal ? QLatin1String("<article class=\"attempt-card late-paid\">")
                                             : QLatin1String("<article class=\"attempt-card\">");
    out += QLatin1String("<div class=\"attempt-head\"><div><h3>");
    appendEscapedHtml(out, attempt.tableName);
    out += QLatin1String("</h3><div>");
    appendEscapedHtml(out, formatDayTime(attempt.createdAt));
    // Accented text is written as UTF-16 literals because QLatin1String would read each UTF-8 byte
    // as a character of its own and garble the accents. Both branches are QStringView so that the
    // conditional has one type.
    out += kind == CardKind::paidAfterRefusal
        ? QStringView(u"</div></div><div class=\"pill\">Décision à prendre</div></div>\n")
        : QStringView(u"</div></div><div class=\"pill\">Paiement à confirmer</div></div>\n");
    if (silentMinutes) {
        out += QLatin1String("<div class=\"silent-flag\" role=\"status\">");
        appendEscapedHtml(out, SilentPayment::flagText(*silentMinutes));
        out += QLatin1String("</div>\n");
    }
    if (kind == CardKind::paidAfterRefusal) {
        out += QLatin1String("<div class=\"late-flag\" role=\"status\">");
        appendEscapedHtml(out, paidAfterRefusalLine(attempt));
        out += QLatin1String("</div>\n");
    }
    // Limited to waiting cards: a silent one has had its kind changed above and shows its own flag
    // instead, even when its reservation has also run out.
    if (kind == CardKind::waiting && attempt.reservationExpired) {
        out += QLatin1String("<div class=\"expired-flag\" role=\"status\">");
        appendEscapedHtml(out, PaymentAttemptDetails::reservationExpiredText());
        out += QLatin1String("</div>\n");
    }
    out += QLatin1String("<div class=\"meta-grid\">");
    appendCashierMetaCard(out, u"Référence client", orDash(attempt.customerPaymentReference));
    appendCashierMetaCard(out, u"Référence interne", orDash(attempt.providerReference));
    appendCashierMetaCard(out, u"Mode", paymentModeLabel(attempt.paymentProvider));
    // The end is optional, and the test must come before the value is read.
    appendCashierMetaCard(
        out, u"Expire le", attempt.expiresAt ? formatDayTime(*attempt.expiresAt) : QStringLiteral("-"));
    out += QLatin1String("</div>\n<div class=\"items\">");
    for (const PaymentAttemptDetailsItem &item : attempt.items) {
        out += QLatin1String("<div class=\"item\"><span>");
        appendEscapedHtml(out, item.productName);
        out += QLatin1String(" x ");
        out += formatQuantity(item.quantity);
        if (!item.note.isEmpty()) {
            out += QLatin1String("<strong class=\"item-note\">");
            appendEscapedHtml(out, item.note);
            out += QLatin1String("</strong>");
        }
        out += QLatin1String("</span><span>");
        out += formatMoney(item.total);
        out += QLatin1String("</span></div>");
        // Confirming still makes the order: the cashier sees beforehand that the shelf will not follow.
        if (item.stockShortfall > 0) {
            out += QLatin1String("<div class=\"stock-warning\" role=\"note\">Stock insuffisant : ");
            out += formatQuantity(item.stockShortfall);
            out += QLatin1String(" manquant(s)</div>");
        }
    }
    out += QLatin1String("</div>\n<div class=\"total\">Total<strong>");
    out += formatMoney(attempt.amount);
    out += QLatin1String("</strong></div>\n<div class=\"actions\">");
    // Payments that came in after a refusal get their own pair of actions. The two other kinds
    // share "Refuser" and differ in the first button: a silent payment is checked again, not
    // confirmed by hand.
    if (kind == CardKind::paidAfterRefusal) {
        appendActionForm(
            out, id, QLatin1String("create-order"), encodedToken, QLatin1String("confirm"), u"Créer la commande");
        appendActionForm(out, id, QLatin1String("refund"), encodedToken, QLatin1String("refuse"), u"À rembourser");
    } else {
        if (kind == CardKind::silent)
            appendActionForm(
                out, id, QLatin1String("check"), encodedToken, QLatin1String("check"), u"Vérifier maintenant");
        else
            appendActionForm(out, id, QLatin1String("confirm"), encodedToken, QLatin1String("confirm"), u"Confirmer");
        appendActionForm(out, id, QLatin1String("refuse"), encodedToken, QLatin1String("refuse"), u"Refuser");
    }
    out += QLatin1String("</div>\n</article>\n");
}

} // namespace

QString cashierBackOfficeHtml(const QString &token, qint64 revision, const QList<PaymentAttemptDetails> &attempts,
    const QList<SilentPayment> &silent, const QList<PaymentAttemptDetails> &paidAfterRefusal)
{
    // Encoded once here and reused in the refresh link and in the address of each action form;
    // encoding it again further down would change the token.
    const QString encodedToken = queryComponent(token);
    qsizetype itemCount = 0;
    for (const PaymentAttemptDetails &attempt : attempts)
        itemCount += attempt.items.size();
    for (const SilentPayment &payment : silent)
        itemCount += payment.attempt.items.size();
    for (const PaymentAttemptDetails &attempt : paidAfterRefusal)
        itemCount += attempt.items.size();
    // The three lists count together, both in the figure at the top and in the choice of the empty
    // message, so a page holding only silent payments is not announced as empty.
    const qsizetype waiting = attempts.size() + silent.size() + paidAfterRefusal.size();

    const QString &style = webAsset(u"cashier_back_office/cashier.css");
    QString out;
    // Only a size estimate that saves reallocations; the string still grows if it is too low. Two
    // cards with three items in all add 2 * 1700 + 3 * 160 = 3880 characters to the fixed part.
    out.reserve(staffBaseStyle().size() + style.size() + 5000 + waiting * 1700 + itemCount * 160);
    appendPageStart(out, u"servora - Caisse", staffBaseStyle(), style);
    out += u"<main class=\"shell\">\n<section class=\"header\">\n<div class=\"token\">Accès caisse: ";
    appendEscapedHtml(out, token);
    out += u"</div>\n<h1>Validation des paiements</h1>\n<p>Vérifiez les paiements manuels avant d'envoyer la commande "
           u"au service. Les paiements validés via Papi n'apparaissent plus ici.</p>\n<div class=\"stats\">"
           u"<div class=\"stat\"><strong>";
    out += QString::number(waiting);
    out += QLatin1String("</strong><span>paiement");
    // French keeps the singular for 0 and 1, so the "s" starts at 2.
    if (waiting >= 2)
        out += QLatin1Char('s');
    out += u" à vérifier</span></div></div>\n<div class=\"meta-bar\"><span>Rafraîchissement auto toutes les 12 s"
           u"</span><a href=\"/cashier/refresh?token=";
    out += encodedToken;
    out += u"\">Rafraîchir maintenant</a></div>\n</section>\n<section class=\"panel\">\n<h2>En attente de caisse</h2>\n"
           u"<p class=\"panel-copy\">Seules les commandes confirmées ici seront visibles dans le back office service."
           u"</p>\n";
    if (waiting == 0) {
        out += u"<div class=\"empty\">Aucun paiement en attente. Les références saisies par les clients apparaîtront "
               u"ici.</div>\n";
    } else {
        // The calls differ only in their last arguments: none for a waiting payment, the minutes
        // for a silent one, an explicit kind with no minutes for one paid after refusal.
        for (const PaymentAttemptDetails &attempt : attempts)
            appendAttemptCard(out, attempt, encodedToken);
        for (const SilentPayment &payment : silent)
            appendAttemptCard(out, payment.attempt, encodedToken, payment.silentMinutes);
        for (const PaymentAttemptDetails &attempt : paidAfterRefusal)
            appendAttemptCard(out, attempt, encodedToken, std::nullopt, CardKind::paidAfterRefusal);
    }
    out += QLatin1String("</section>\n");
    // The script gets the token as received, unlike the links and forms above, which carry the
    // encoded form.
    appendRevisionPollingScript(out, QLatin1String("/cashier/updates"), token, revision);
    out += QLatin1String("</main>\n");
    appendPageEnd(out);
    return out;
}
