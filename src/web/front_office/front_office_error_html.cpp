/*
 * Builds the small error page shown to customers, with the title and message escaped and, when the
 * table is known, a button back to its menu.
 */
#include "web/front_office/front_office_error_html.h"

#include "common/formats.h"
#include "web/front_office/front_office_page.h"
#include "web/html_page.h"
#include "web/web_asset.h"

QString frontOfficeErrorHtml(const QString &message, const QString &title, const std::optional<QString> &tableToken)
{
    QString out;
    // An estimate that only avoids reallocations: text counts double because escaping lengthens
    // it, and the token triple because percent-encoding turns one byte into three characters.
    out.reserve(frontOfficeBaseStyle().size() + 1200 + (message.size() + title.size()) * 2
        + (tableToken ? tableToken->size() * 3 : 0));
    appendPageStart(out, u"servora - Erreur", frontOfficeBaseStyle(), webAsset(u"front_office/error.css"));
    out += QLatin1String("<main class=\"shell\">\n<section class=\"panel\">\n<h1>");
    appendEscapedHtml(out, title);
    out += QLatin1String("</h1>\n<p>");
    appendEscapedHtml(out, message);
    out += QLatin1String("</p>\n");
    if (tableToken) {
        out += QLatin1String("<div class=\"actions\"><a class=\"button\" href=\"");
        appendMenuAddress(out, *tableToken);
        out += QLatin1String("\">Retour au menu</a></div>\n");
    }
    out += QLatin1String("</section>\n</main>\n");
    appendPageEnd(out);
    return out;
}
