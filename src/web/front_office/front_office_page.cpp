#include "web/front_office/front_office_page.h"

#include "common/formats.h"
#include "web/html_page.h"

namespace {

constexpr QStringView kBaseStyle = uR"css(
:root{--bg:#f6f1ea;--paper:#fffdf9;--ink:#221a15;--muted:#6e6058;--line:#e9dfd4;--accent:#c2501c;--accent-ink:#fff;
--accent-deep:#8f3510;--accent-soft:#fdeade;--ok:#1d7a4c;--ok-soft:#e2f3e9;--warn:#b26b00;--warn-soft:#fdf0d6;
--bad:#b42318;--bad-soft:#fdecea;--radius:20px;--shadow:0 1px 2px rgba(34,26,21,.05),0 10px 30px rgba(34,26,21,.07)}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;min-height:100vh;background:var(--bg);color:var(--ink);
font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;
-webkit-font-smoothing:antialiased}
h1,h2,h3{margin:0;line-height:1.2;letter-spacing:-.01em}
p{margin:0}
a{color:var(--accent-deep)}
button,input,select{font:inherit;color:inherit}
.shell,.receipt-shell{max-width:720px;margin:0 auto;padding:16px 14px 48px}
.panel{background:var(--paper);border:1px solid var(--line);border-top:6px solid var(--accent);
border-radius:var(--radius);box-shadow:var(--shadow);padding:22px 18px;display:grid;gap:16px}
.panel.success{border-top-color:var(--ok)}
.panel.pending{border-top-color:var(--warn)}
.panel.failure{border-top-color:var(--bad)}
.panel h1{font-size:clamp(1.45rem,5.5vw,2rem)}
.panel p{color:var(--muted)}
.badge{justify-self:start;display:inline-flex;align-items:center;gap:8px;padding:6px 12px;border-radius:999px;
background:var(--accent-soft);color:var(--accent-deep);font-weight:700;font-size:.85rem}
.badge::before{content:"";width:8px;height:8px;border-radius:50%;background:currentColor}
.meta-grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(130px,1fr));gap:10px}
.meta-card{background:#fff;border:1px solid var(--line);border-radius:14px;padding:10px 12px;display:flex;
flex-direction:column;gap:2px;min-width:0;font-weight:650;overflow-wrap:break-word}
.meta-card strong{font-weight:700;font-size:.72rem;text-transform:uppercase;letter-spacing:.06em;color:var(--muted)}
.items{display:grid;border:1px solid var(--line);border-radius:16px;background:#fff;overflow:hidden}
.item{display:flex;justify-content:space-between;align-items:center;gap:12px;padding:12px 14px;
border-bottom:1px solid var(--line)}
.item:last-child{border-bottom:0}
.item>div{min-width:0;overflow-wrap:break-word}
.item span{color:var(--muted);font-size:.9rem}
.item>strong{white-space:nowrap}
.total{display:flex;justify-content:space-between;align-items:baseline;gap:12px;padding:14px 16px;
border-radius:16px;background:var(--ink);color:#fff;font-size:1.05rem}
.total strong{font-size:1.3rem}
.actions{display:flex;flex-wrap:wrap;gap:10px}
.button{display:inline-flex;align-items:center;justify-content:center;min-height:48px;padding:12px 20px;
border-radius:14px;border:0;background:var(--accent);color:var(--accent-ink);font-weight:700;text-decoration:none;
cursor:pointer;flex:1 1 200px;text-align:center;transition:background .15s,transform .1s}
.button:hover{background:var(--accent-deep)}
.button:active{transform:scale(.98)}
.button.secondary{background:transparent;color:var(--ink);border:1.5px solid var(--line)}
.button.secondary:hover{background:#fff}
label{font-weight:650;font-size:.95rem}
input[type=text],input[type=search]{width:100%;min-height:48px;padding:12px 14px;border:1.5px solid var(--line);
border-radius:14px;background:#fff;outline:none;transition:border-color .15s,box-shadow .15s}
input[type=text]:focus,input[type=search]:focus{border-color:var(--accent);box-shadow:0 0 0 4px var(--accent-soft)}
.review-form,.reference-form{display:grid;gap:10px}
.polling-hint{display:flex;align-items:center;gap:10px;padding:10px 12px;border-radius:12px;background:var(--warn-soft);
color:#7a4a00 !important;font-size:.92rem}
.polling-hint::before{content:"";flex:none;width:10px;height:10px;border-radius:50%;background:var(--warn);
animation:pulse 1.4s ease-in-out infinite}
@keyframes pulse{0%,100%{opacity:.35;transform:scale(.8)}50%{opacity:1;transform:scale(1.15)}}
.redirect-modal-backdrop{position:fixed;inset:0;display:grid;place-items:center;padding:20px;z-index:50;
background:rgba(34,26,21,.55);-webkit-backdrop-filter:blur(3px);backdrop-filter:blur(3px);animation:fade .2s ease-out}
.redirect-modal{width:min(100%,380px);background:var(--paper);border-radius:var(--radius);padding:26px 22px;
text-align:center;display:grid;gap:10px;justify-items:center;box-shadow:0 20px 60px rgba(0,0,0,.3)}
.redirect-modal::before{content:"";width:46px;height:46px;border-radius:50%;border:4px solid var(--ok-soft);
border-top-color:var(--ok);animation:spin .8s linear infinite}
.redirect-modal p{color:var(--muted)}
@keyframes spin{to{transform:rotate(360deg)}}
@keyframes fade{from{opacity:0}}
@media (prefers-reduced-motion:reduce){*{animation:none !important;transition:none !important}}
@media (min-width:680px){.shell,.receipt-shell{padding:32px 20px 56px}.panel{padding:30px 28px}}
)css";

} // namespace

QStringView frontOfficeBaseStyle()
{
    return kBaseStyle;
}

void appendFrontOfficeItemHtml(
    QString &out, const QString &productName, double quantity, double unitPrice, double lineTotal)
{
    out += QLatin1String("<div class=\"item\"><div><strong>");
    appendEscapedHtml(out, productName);
    out += QLatin1String("</strong><br><span>");
    out += formatQuantity(quantity);
    out += QLatin1String(" x ");
    out += formatMoney(unitPrice);
    out += QLatin1String("</span></div><strong>");
    out += formatMoney(lineTotal);
    out += QLatin1String("</strong></div>\n");
}

void appendMenuAddress(QString &out, const QString &tableToken)
{
    out += QLatin1String("/order?table=");
    appendQueryComponent(out, tableToken);
}
