/*
 * Holds what the staff pages have in common: their base style, the wrapper of the live-update
 * script and the access-denied page.
 */
#include "web/staff_page.h"

#include "common/formats.h"
#include "web/html_page.h"
#include "web/web_asset.h"

QStringView staffBaseStyle()
{
    // The returned view does not own its text, so it relies on the asset staying in memory after
    // the call.
    return webAsset(u"staff_page.css");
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
    // Query encoding leaves "'" as it is, so the address still needs escaping before it goes into
    // a single-quoted script string.
    out += escapeJsSingleQuotedString(address);
    out += QLatin1String("';");
    // The script's body (revision_polling.js) uses the two variables defined above.
    out += webAsset(u"revision_polling.js");
    out += QLatin1String("})();\n</script>\n");
}

QString staffAccessDeniedHtml(QStringView title, const QString &message)
{
    QString out;
    out.reserve(staffBaseStyle().size() + 800 + message.size() * 2);
    appendPageStart(out, title, staffBaseStyle());
    out += u"<main class=\"shell\">\n<section class=\"panel denied\">\n<h1>Accès refusé</h1>\n<p>";
    appendEscapedHtml(out, message);
    out += QLatin1String("</p>\n</section>\n</main>\n");
    appendPageEnd(out);
    return out;
}
