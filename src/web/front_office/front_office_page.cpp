/*
 * Appends shared fragments of markup and addresses to the caller's string, escaping the product
 * name and the note as HTML and encoding the table token, while formatted numbers go in as they
 * are.
 */
#include "web/front_office/front_office_page.h"

#include "common/formats.h"
#include "web/html_page.h"
#include "web/web_asset.h"

QStringView frontOfficeBaseStyle()
{
    return webAsset(u"front_office/front_office_page.css");
}

void appendFrontOfficeItemHtml(
    QString &out, const QString &productName, double quantity, double unitPrice, double lineTotal, const QString &note)
{
    out += QLatin1String("<div class=\"item\"><div><strong>");
    appendEscapedHtml(out, productName);
    out += QLatin1String("</strong><br><span>");
    out += formatQuantity(quantity);
    out += QLatin1String(" x ");
    out += formatMoney(unitPrice);
    out += QLatin1String("</span>");
    // An empty note adds neither the break nor the bold element, so lines without one keep two
    // rows of text.
    if (!note.isEmpty()) {
        out += QLatin1String("<br><strong class=\"item-note\">");
        appendEscapedHtml(out, note);
        out += QLatin1String("</strong>");
    }
    out += QLatin1String("</div><strong>");
    out += formatMoney(lineTotal);
    out += QLatin1String("</strong></div>\n");
}

void appendMenuAddress(QString &out, const QString &tableToken)
{
    out += QLatin1String("/order?table=");
    appendQueryComponent(out, tableToken);
}
