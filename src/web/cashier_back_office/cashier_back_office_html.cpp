#include "web/cashier_back_office/cashier_back_office_html.h"

#include "common/formats.h"
#include "models/payment_mode_label.h"
#include "web/html_page.h"
#include "web/staff_page.h"
#include "web/web_asset.h"

namespace {

QString orDash(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return *text;
    return QStringLiteral("-");
}

void appendCashierMetaCard(QString &out, QStringView label, const QString &value)
{
    out += QLatin1String("<div class=\"meta-card\"><strong>");
    out += label;
    out += QLatin1String("</strong><span>");
    appendEscapedHtml(out, value);
    out += QLatin1String("</span></div>");
}

// `silentMinutes`: a mobile-money payment left without answer, flagged and offered to a check.
void appendAttemptCard(QString &out, const PaymentAttemptDetails &attempt, const QString &encodedToken,
    std::optional<int> silentMinutes = std::nullopt)
{
    const QString id = QString::number(attempt.id);
    out += silentMinutes ? QLatin1String("<article class=\"attempt-card silent\">")
                         : QLatin1String("<article class=\"attempt-card\">");
    out += QLatin1String("<div class=\"attempt-head\"><div><h3>");
    appendEscapedHtml(out, attempt.tableName);
    out += QLatin1String("</h3><div>");
    appendEscapedHtml(out, formatDayTime(attempt.createdAt));
    out += u"</div></div><div class=\"pill\">Paiement à confirmer</div></div>\n";
    if (silentMinutes) {
        out += QLatin1String("<div class=\"silent-flag\" role=\"status\">");
        appendEscapedHtml(out, SilentPayment::flagText(*silentMinutes));
        out += QLatin1String("</div>\n");
    }
    out += QLatin1String("<div class=\"meta-grid\">");
    appendCashierMetaCard(out, u"Référence client", orDash(attempt.customerPaymentReference));
    appendCashierMetaCard(out, u"Référence interne", orDash(attempt.providerReference));
    appendCashierMetaCard(out, u"Mode", paymentModeLabel(attempt.paymentProvider));
    appendCashierMetaCard(
        out, u"Expire le", attempt.expiresAt ? formatDayTime(*attempt.expiresAt) : QStringLiteral("-"));
    out += QLatin1String("</div>\n<div class=\"items\">");
    for (const PaymentAttemptDetailsItem &item : attempt.items) {
        out += QLatin1String("<div class=\"item\"><span>");
        appendEscapedHtml(out, item.productName);
        out += QLatin1String(" x ");
        out += formatQuantity(item.quantity);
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
    out += QLatin1String("</strong></div>\n<div class=\"actions\"><form method=\"post\" action=\"/cashier/attempts/");
    out += id;
    out += silentMinutes ? QLatin1String("/check?token=") : QLatin1String("/confirm?token=");
    out += encodedToken;
    out += silentMinutes
        ? QStringView(u"\"><button type=\"submit\" class=\"check\">Vérifier maintenant</button></form>")
        : QStringView(u"\"><button type=\"submit\" class=\"confirm\">Confirmer</button></form>");
    out += QLatin1String("<form method=\"post\" action=\"/cashier/attempts/");
    out += id;
    out += QLatin1String("/refuse?token=");
    out += encodedToken;
    out += QLatin1String("\"><button type=\"submit\" class=\"refuse\">Refuser</button></form></div>\n</article>\n");
}

} // namespace

QString cashierBackOfficeHtml(const QString &token, qint64 revision, const QList<PaymentAttemptDetails> &attempts,
    const QList<SilentPayment> &silent)
{
    const QString encodedToken = queryComponent(token);
    qsizetype itemCount = 0;
    for (const PaymentAttemptDetails &attempt : attempts)
        itemCount += attempt.items.size();
    for (const SilentPayment &payment : silent)
        itemCount += payment.attempt.items.size();
    const qsizetype waiting = attempts.size() + silent.size();

    const QString &style = webAsset(u"cashier_back_office/cashier.css");
    QString out;
    out.reserve(staffBaseStyle().size() + style.size() + 5000 + waiting * 1700 + itemCount * 160);
    appendPageStart(out, u"servora - Caisse", staffBaseStyle(), style);
    out += u"<main class=\"shell\">\n<section class=\"header\">\n<div class=\"token\">Accès caisse: ";
    appendEscapedHtml(out, token);
    out += u"</div>\n<h1>Validation des paiements</h1>\n<p>Vérifiez les paiements manuels avant d'envoyer la commande "
           u"au service. Les paiements validés via Papi n'apparaissent plus ici.</p>\n<div class=\"stats\">"
           u"<div class=\"stat\"><strong>";
    out += QString::number(waiting);
    out += QLatin1String("</strong><span>paiement");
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
        for (const PaymentAttemptDetails &attempt : attempts)
            appendAttemptCard(out, attempt, encodedToken);
        for (const SilentPayment &payment : silent)
            appendAttemptCard(out, payment.attempt, encodedToken, payment.silentMinutes);
    }
    out += QLatin1String("</section>\n");
    appendRevisionPollingScript(out, QLatin1String("/cashier/updates"), token, revision);
    out += QLatin1String("</main>\n");
    appendPageEnd(out);
    return out;
}
