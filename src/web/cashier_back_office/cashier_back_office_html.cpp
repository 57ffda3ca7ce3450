#include "web/cashier_back_office/cashier_back_office_html.h"

#include "common/formats.h"
#include "web/html_page.h"
#include "web/staff_page.h"

namespace {

constexpr QStringView kCashierStyle = uR"css(
.header>*{grid-column:1}
.header>.token{justify-self:start}
.stats{display:flex;gap:8px}
.stat{display:grid;gap:2px;min-width:150px;padding:12px 16px;border-radius:16px;background:rgba(255,255,255,.1);
border:1px solid rgba(255,255,255,.16)}
.stat strong{font-size:2rem;line-height:1.1;font-variant-numeric:tabular-nums}
.stat span{font-size:.8rem;color:rgba(255,255,255,.75)}
.header>.meta-bar{grid-column:1/-1}
.panel-copy{color:var(--muted);font-size:.92rem}
.attempt-card{display:grid;gap:12px;padding:14px;border-radius:16px;background:#fff;border:1px solid var(--line);
border-left:5px solid var(--amber);box-shadow:0 1px 2px rgba(19,26,36,.04)}
.attempt-head{display:flex;flex-wrap:wrap;justify-content:space-between;align-items:flex-start;gap:8px 10px}
.attempt-head>div:first-child{flex:1 1 150px}
.attempt-head>div:first-child{min-width:0;overflow-wrap:break-word}
.attempt-head h3{font-size:1.15rem}
.attempt-head h3+div{font-size:.84rem;color:var(--muted)}
.meta-grid{display:grid;grid-template-columns:repeat(2,minmax(0,1fr));gap:8px}
.meta-card{display:flex;flex-direction:column;gap:1px;padding:8px 10px;border-radius:12px;background:#f6f8fb;
border:1px solid var(--line);min-width:0;overflow-wrap:break-word}
.meta-card strong{font-size:.7rem;text-transform:uppercase;letter-spacing:.06em;color:var(--muted)}
.meta-card span{font-weight:650;font-size:.92rem}
.items{display:grid;border-top:1px dashed var(--line)}
.item{display:flex;justify-content:space-between;gap:12px;padding:8px 0;border-bottom:1px dashed var(--line);
font-size:.94rem}
.item span:first-child{min-width:0;overflow-wrap:break-word}
.item span:last-child{white-space:nowrap;font-variant-numeric:tabular-nums}
.total{display:flex;justify-content:space-between;align-items:baseline;font-weight:600}
.total strong{font-size:1.25rem;white-space:nowrap}
.actions{display:grid;grid-template-columns:1fr 1fr;gap:8px}
.actions form{margin:0}
.actions button{width:100%;min-height:50px;border-radius:12px;font-weight:750;cursor:pointer;touch-action:manipulation}
.actions .confirm{border:0;background:var(--green);color:#fff}
.actions .confirm:hover{background:#116530}
.actions .refuse{border:1.5px solid #f3b4b4;background:#fff;color:var(--red)}
.actions .refuse:hover{background:var(--red-soft)}
@media (min-width:680px){
.header{grid-template-columns:minmax(0,1fr) auto}
.header>.stats{grid-column:2;grid-row:1/span 3;align-self:end}
.meta-grid{grid-template-columns:repeat(4,minmax(0,1fr))}
}
@media (min-width:980px){
.panel{grid-template-columns:repeat(auto-fill,minmax(420px,1fr))}
.panel>h2,.panel>.panel-copy,.panel>.empty{grid-column:1/-1}
}
)css";

QString modeLabel(const QString &paymentProvider)
{
    if (paymentProvider == QLatin1String("manual"))
        return QStringLiteral("Paiement manuel");
    if (paymentProvider == QLatin1String("papi_mvola"))
        return QStringLiteral("Papi MVOLA");
    if (paymentProvider == QLatin1String("papi_orange_money"))
        return QStringLiteral("Papi ORANGE_MONEY");
    if (paymentProvider == QLatin1String("papi_airtel_money"))
        return QStringLiteral("Papi AIRTEL_MONEY");
    return QStringLiteral("Demo local");
}

QString orDash(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return *text;
    return QStringLiteral("-");
}

void appendMetaCard(QString &out, QStringView label, const QString &value)
{
    out += QLatin1String("<div class=\"meta-card\"><strong>");
    out += label;
    out += QLatin1String("</strong><span>");
    appendEscapedHtml(out, value);
    out += QLatin1String("</span></div>");
}

void appendAttemptCard(QString &out, const PaymentAttemptDetails &attempt, const QString &encodedToken)
{
    const QString id = QString::number(attempt.id);
    out += QLatin1String("<article class=\"attempt-card\"><div class=\"attempt-head\"><div><h3>");
    appendEscapedHtml(out, attempt.tableName);
    out += QLatin1String("</h3><div>");
    appendEscapedHtml(out, formatDayTime(attempt.createdAt));
    out += u"</div></div><div class=\"pill\">Paiement à confirmer</div></div>\n<div class=\"meta-grid\">";
    appendMetaCard(out, u"Référence client", orDash(attempt.customerPaymentReference));
    appendMetaCard(out, u"Référence interne", orDash(attempt.providerReference));
    appendMetaCard(out, u"Mode", modeLabel(attempt.paymentProvider));
    appendMetaCard(out, u"Expire le", attempt.expiresAt ? formatDayTime(*attempt.expiresAt) : QStringLiteral("-"));
    out += QLatin1String("</div>\n<div class=\"items\">");
    for (const PaymentAttemptDetailsItem &item : attempt.items) {
        out += QLatin1String("<div class=\"item\"><span>");
        appendEscapedHtml(out, item.productName);
        out += QLatin1String(" x ");
        out += formatQuantity(item.quantity);
        out += QLatin1String("</span><span>");
        out += formatMoney(item.total);
        out += QLatin1String("</span></div>");
    }
    out += QLatin1String("</div>\n<div class=\"total\">Total<strong>");
    out += formatMoney(attempt.amount);
    out += QLatin1String("</strong></div>\n<div class=\"actions\"><form method=\"post\" action=\"/cashier/attempts/");
    out += id;
    out += QLatin1String("/confirm?token=");
    out += encodedToken;
    out += QLatin1String("\"><button type=\"submit\" class=\"confirm\">Confirmer</button></form>"
                         "<form method=\"post\" action=\"/cashier/attempts/");
    out += id;
    out += QLatin1String("/refuse?token=");
    out += encodedToken;
    out += QLatin1String("\"><button type=\"submit\" class=\"refuse\">Refuser</button></form></div>\n</article>\n");
}

} // namespace

QString cashierBackOfficeHtml(const QString &token, qint64 revision, const QList<PaymentAttemptDetails> &attempts)
{
    const QString encodedToken = queryComponent(token);
    qsizetype itemCount = 0;
    for (const PaymentAttemptDetails &attempt : attempts)
        itemCount += attempt.items.size();

    QString out;
    out.reserve(staffBaseStyle().size() + kCashierStyle.size() + 5000 + attempts.size() * 1600 + itemCount * 160);
    appendPageStart(out, u"servora - Caisse", staffBaseStyle(), kCashierStyle);
    out += u"<main class=\"shell\">\n<section class=\"header\">\n<div class=\"token\">Accès caisse: ";
    appendEscapedHtml(out, token);
    out += u"</div>\n<h1>Validation des paiements</h1>\n<p>Vérifiez les paiements manuels avant d'envoyer la commande "
           u"au service. Les paiements validés via Papi n'apparaissent plus ici.</p>\n<div class=\"stats\">"
           u"<div class=\"stat\"><strong>";
    out += QString::number(attempts.size());
    out += QLatin1String("</strong><span>paiement");
    if (attempts.size() >= 2)
        out += QLatin1Char('s');
    out += u" à vérifier</span></div></div>\n<div class=\"meta-bar\"><span>Rafraîchissement auto toutes les 12 s"
           u"</span><a href=\"/cashier/refresh?token=";
    out += encodedToken;
    out += u"\">Rafraîchir maintenant</a></div>\n</section>\n<section class=\"panel\">\n<h2>En attente de caisse</h2>\n"
           u"<p class=\"panel-copy\">Seules les commandes confirmées ici seront visibles dans le back office service."
           u"</p>\n";
    if (attempts.isEmpty()) {
        out += u"<div class=\"empty\">Aucun paiement en attente. Les références saisies par les clients apparaîtront "
               u"ici.</div>\n";
    } else {
        for (const PaymentAttemptDetails &attempt : attempts)
            appendAttemptCard(out, attempt, encodedToken);
    }
    out += QLatin1String("</section>\n");
    appendRevisionPollingScript(out, QLatin1String("/cashier/updates"), token, revision);
    out += QLatin1String("</main>\n");
    appendPageEnd(out);
    return out;
}
