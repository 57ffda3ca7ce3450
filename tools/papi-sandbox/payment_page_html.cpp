/*
 * Builds the payer's pages as complete HTML strings, with no template files. Small helpers each
 * append a fragment to one shared string, so their call order is the document order: appendHead
 * opens the card, appendFoot closes it, and the page functions open and close the content block
 * between them. Text from the link goes through appendEscapedHtml, while fixed markup and styles
 * are added directly. The link's state and the given time decide whether the payer sees buttons or
 * a result.
 */
#include "payment_page_html.h"

#include "common/formats.h"

namespace {

// Inserted unescaped and read as Latin-1, so keep it to ASCII: an accented letter saved as UTF-8
// would come out as two wrong characters.
const char *const kStyle = R"css(
*{box-sizing:border-box}
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;padding:16px;
font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;background:linear-gradient(160deg,#0f3d5e,#1b7f79);
color:#1d2733}
.card{width:100%;max-width:420px;background:#fff;border-radius:18px;box-shadow:0 18px 40px rgba(0,0,0,.25);
overflow:hidden}
.top{padding:20px 24px;background:#f4f8fb;border-bottom:1px solid #e3ebf2;display:flex;align-items:center;
justify-content:space-between}
.brand{font-weight:800;font-size:22px;letter-spacing:.5px;color:#0f3d5e}
.badge{font-size:12px;font-weight:600;padding:4px 10px;border-radius:999px;background:#fff3cd;color:#8a6100}
.content{padding:24px}
.merchant{margin:0;color:#5b6b7a;font-size:14px}
.amount{margin:6px 0 18px;font-size:34px;font-weight:800;color:#0f3d5e}
dl{margin:0 0 20px;display:grid;grid-template-columns:auto 1fr;gap:8px 14px;font-size:15px}
dt{color:#5b6b7a}dd{margin:0;font-weight:600;word-break:break-word}
.actions{display:flex;gap:12px}
button,.button{flex:1;display:block;text-align:center;text-decoration:none;border:0;border-radius:12px;padding:14px;
font-size:17px;font-weight:700;cursor:pointer}
.pay{background:#1b9e5a;color:#fff}.pay:hover{background:#158048}
.refuse{background:#fbe9e9;color:#b42318}.refuse:hover{background:#f6d3d3}
.neutral{background:#e8eef4;color:#0f3d5e}
.notice{padding:12px 14px;border-radius:12px;margin-bottom:18px;font-weight:600}
.ok{background:#e6f6ed;color:#14743f}.ko{background:#fbe9e9;color:#b42318}.info{background:#e8eef4;color:#0f3d5e}
footer{padding:14px 24px;font-size:12px;color:#7a8896;background:#f4f8fb;border-top:1px solid #e3ebf2}
)css";

// Only changes what is displayed. A code without a case here is shown as it is, so a new provider
// still gets a readable row.
QString providerName(const QString &provider)
{
    if (provider == QLatin1String("MVOLA"))
        return QStringLiteral("MVola");
    if (provider == QLatin1String("ORANGE_MONEY"))
        return QStringLiteral("Orange Money");
    if (provider == QLatin1String("AIRTEL_MONEY"))
        return QStringLiteral("Airtel Money");
    return provider;
}

// Leaves body and main open; each page must end with appendFoot, which closes both.
void appendHead(QString &out, const QString &title)
{
    out += QStringLiteral("<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>");
    appendEscapedHtml(out, title);
    out += QStringLiteral("</title><style>");
    out += QLatin1String(kStyle);
    out += QStringLiteral("</style></head><body><main class=\"card\">");
}

void appendTop(QString &out, bool testMode)
{
    out += QStringLiteral("<div class=\"top\"><span class=\"brand\">Papi</span>");
    if (testMode)
        out += QStringLiteral("<span class=\"badge\">Mode test</span>");
    out += QStringLiteral("</div>");
}

void appendFoot(QString &out)
{
    out += QStringLiteral("<footer>Bac à sable Papi : aucun argent réel n’est débité.</footer></main></body></html>");
}

// Produces a dt and dd pair, so it belongs between the dl tags opened by the caller; the grid in
// kStyle lays the pairs out in two columns.
void appendRow(QString &out, const QString &label, const QString &value)
{
    out += QStringLiteral("<dt>");
    appendEscapedHtml(out, label);
    out += QStringLiteral("</dt><dd>");
    appendEscapedHtml(out, value);
    out += QStringLiteral("</dd>");
}

// The kind goes into the class attribute unescaped, so pass a fixed name that kStyle defines: ok,
// ko or info. The text is escaped and may come from anywhere.
void appendNotice(QString &out, const char *kind, const QString &text)
{
    out += QStringLiteral("<p class=\"notice %1\">").arg(QLatin1String(kind));
    appendEscapedHtml(out, text);
    out += QStringLiteral("</p>");
}

// The address is escaped because a quote in it would end the href attribute early. Escaping does
// not check the scheme; createLink has already limited both return addresses to http or https.
void appendLinkButton(QString &out, const QString &url, const QString &label)
{
    out += QStringLiteral("<div class=\"actions\"><a class=\"button neutral\" href=\"");
    appendEscapedHtml(out, url);
    out += QStringLiteral("\">");
    appendEscapedHtml(out, label);
    out += QStringLiteral("</a></div>");
}

} // namespace

// The time is a parameter, so the page reflects the moment the caller chose. Rendering changes
// nothing in the link, and decide checks expiry again: a page opened in time can still lead to a
// 410 when the payer clicks late.
QString paymentPageHtml(const PaymentLink &link, const QDateTime &now)
{
    QString out;
    // Room for the styles and a usual link, to spare repeated reallocations; longer text still
    // fits because the string grows.
    out.reserve(6000);
    appendHead(out, QStringLiteral("Paiement ") + link.reference);
    appendTop(out, link.isTestMode);
    out += QStringLiteral("<div class=\"content\"><p class=\"merchant\">");
    appendEscapedHtml(out, link.clientName);
    out += QStringLiteral("</p><p class=\"amount\">");
    appendEscapedHtml(out, formatMoney(link.amount));
    out += QStringLiteral("</p><dl>");
    appendRow(out, QStringLiteral("Référence"), link.reference);
    appendRow(out, QStringLiteral("Description"), link.description);
    appendRow(out, QStringLiteral("Opérateur"), providerName(link.provider));
    // Shows hours and minutes without the date; createLink caps the duration at 24 hours. A link
    // made at 14:30 for 90 minutes shows 16:00.
    appendRow(out, QStringLiteral("Valable jusqu’à"), link.expiresAt.toString(QStringLiteral("HH:mm")));
    out += QStringLiteral("</dl>");

    // A decided state comes before expiry, so a paid link keeps its success notice after its time
    // has passed. Only an open, unexpired link gets the form, where the browser sends just the
    // clicked button: decision=pay or decision=refuse, the two words decide accepts.
    if (link.state == PaymentLink::State::paid) {
        appendNotice(out, "ok", QStringLiteral("Paiement effectué."));
        appendLinkButton(out, link.successUrl, QStringLiteral("Revenir au marchand"));
    } else if (link.state == PaymentLink::State::refused) {
        appendNotice(out, "ko", QStringLiteral("Paiement refusé."));
        appendLinkButton(out, link.failureUrl, QStringLiteral("Revenir au marchand"));
    } else if (link.isExpiredAt(now)) {
        // An expired link sends the payer to the failure address, as a refusal does, because no
        // payment was made.
        appendNotice(out, "info", QStringLiteral("Ce lien de paiement a expiré."));
        appendLinkButton(out, link.failureUrl, QStringLiteral("Revenir au marchand"));
    } else {
        // No action attribute: the form posts back to this very page, whatever prefix serves it.
        out += QStringLiteral("<form method=\"post\" class=\"actions\">"
                              "<button class=\"pay\" type=\"submit\" name=\"decision\" value=\"pay\">Payer</button>"
                              "<button class=\"refuse\" type=\"submit\" name=\"decision\" value=\"refuse\">"
                              "Refuser</button></form>");
    }
    out += QStringLiteral("</div>");
    appendFoot(out);
    return out;
}

// For messages that have no link to show, so there is no test badge, amount or return button.
QString paymentNoticeHtml(const QString &title, const QString &message)
{
    QString out;
    out.reserve(4000);
    appendHead(out, title);
    appendTop(out, false);
    out += QStringLiteral("<div class=\"content\">");
    appendNotice(out, "info", message);
    out += QStringLiteral("</div>");
    appendFoot(out);
    return out;
}
