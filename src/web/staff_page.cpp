#include "web/staff_page.h"

#include "common/formats.h"
#include "web/html_page.h"

namespace {

constexpr QStringView kStaffStyle = uR"css(
:root{--bg:#eef1f5;--paper:#fff;--ink:#131a24;--muted:#5d6878;--line:#dde3ea;--brand:#0f766e;--brand-deep:#0b5a54;
--amber:#b45309;--amber-soft:#fef3c7;--green:#15803d;--green-soft:#dcfce7;--red:#b91c1c;--red-soft:#fee2e2;
--radius:18px;--shadow:0 1px 2px rgba(19,26,36,.06),0 10px 28px rgba(19,26,36,.07)}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;min-height:100vh;background:var(--bg);color:var(--ink);
font:15px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;
-webkit-font-smoothing:antialiased}
h1,h2,h3{margin:0;line-height:1.2;letter-spacing:-.01em}
p{margin:0}
button{font:inherit}
.shell{max-width:1280px;margin:0 auto;padding:14px 12px 40px;display:grid;gap:16px}
.header{border-radius:24px;padding:20px 18px;color:#fff;display:grid;gap:16px;box-shadow:var(--shadow);
background:radial-gradient(110% 130% at 100% 0%,rgba(45,212,191,.35) 0%,rgba(45,212,191,0) 55%),
linear-gradient(135deg,#0d1620 0%,#13283a 60%,#0f4c5c 100%)}
.header p{color:rgba(255,255,255,.78);max-width:64ch;font-size:.95rem}
.header h1{font-size:clamp(1.5rem,6vw,2.3rem);margin:10px 0 6px}
.token{display:inline-block;max-width:100%;padding:5px 12px;border-radius:999px;background:rgba(255,255,255,.12);
border:1px solid rgba(255,255,255,.2);font:600 .8rem/1.4 ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;
overflow-wrap:break-word}
.meta-bar{display:flex;flex-wrap:wrap;align-items:center;gap:8px 16px;padding-top:14px;
border-top:1px solid rgba(255,255,255,.14);font-size:.86rem;color:rgba(255,255,255,.78)}
.meta-bar a{margin-left:auto;display:inline-flex;align-items:center;min-height:40px;padding:8px 16px;border-radius:12px;
background:#fff;color:var(--ink);font-weight:700;text-decoration:none}
.meta-bar a:hover{background:#e6fffb}
.panel{background:var(--paper);border:1px solid var(--line);border-radius:var(--radius);padding:18px 16px;
box-shadow:var(--shadow);display:grid;gap:14px;align-content:start;min-width:0}
.panel h2{font-size:1.3rem}
.pill{justify-self:start;display:inline-flex;align-items:center;gap:6px;padding:4px 11px;border-radius:999px;
font-size:.76rem;font-weight:750;letter-spacing:.03em;white-space:nowrap;background:var(--amber-soft);
color:var(--amber)}
.pill::before{content:"";width:7px;height:7px;border-radius:50%;background:currentColor}
.pill.pending{background:var(--amber-soft);color:var(--amber)}
.pill.served{background:var(--green-soft);color:var(--green)}
.empty{display:grid;gap:4px;padding:26px 16px;border:1.5px dashed var(--line);border-radius:16px;text-align:center;
color:var(--muted)}
.empty strong{color:var(--ink);font-size:1.05rem}
.denied{width:100%;max-width:560px;margin:12vh auto 0;border-top:6px solid var(--red)}
.denied h1{color:var(--red);font-size:1.6rem}
.denied p{color:var(--muted)}
@media (min-width:680px){.shell{padding:24px 20px 48px}.header{padding:28px}.panel{padding:22px}}
@media (prefers-reduced-motion:reduce){*{animation:none !important;transition:none !important}}
)css";

constexpr QStringView kPollingBody = uR"js(
  var reloading = false;
  function reload() {
    if (reloading) return;
    reloading = true;
    window.location.reload();
  }
  setInterval(function () {
    if (reloading) return;
    fetch(updatesAddress + encodeURIComponent(String(revision)), {headers: {'Accept': 'application/json'}, cache: 'no-store'})
      .then(function (response) {
        if (!response.ok) throw new Error('status ' + response.status);
        return response.json();
      })
      .then(function (answer) {
        if (!answer || typeof answer.revision !== 'number') return;
        if (answer.revision > revision) reload();
        else revision = answer.revision;
      })
      .catch(function () {});
  }, 2500);
  setTimeout(reload, 12000);
})();
)js";

} // namespace

QStringView staffBaseStyle()
{
    return kStaffStyle;
}

void appendRevisionPollingScript(QString &out, QLatin1String updatesPath, const QString &token, qint64 revision)
{
    QString address = updatesPath;
    address += QLatin1String("?token=");
    appendQueryComponent(address, token);
    address += QLatin1String("&since=");

    out += QLatin1String("<script>\n(function () {\n  'use strict';\n  var revision = ");
    out += QString::number(revision);
    out += QLatin1String(";\n  var updatesAddress = '");
    out += escapeJsSingleQuotedString(address);
    out += QLatin1String("';");
    out += kPollingBody;
    out += QLatin1String("</script>\n");
}

QString staffAccessDeniedHtml(QStringView title, const QString &message)
{
    QString out;
    out.reserve(kStaffStyle.size() + 800 + message.size() * 2);
    appendPageStart(out, title, kStaffStyle);
    out += u"<main class=\"shell\">\n<section class=\"panel denied\">\n<h1>Accès refusé</h1>\n<p>";
    appendEscapedHtml(out, message);
    out += QLatin1String("</p>\n</section>\n</main>\n");
    appendPageEnd(out);
    return out;
}
