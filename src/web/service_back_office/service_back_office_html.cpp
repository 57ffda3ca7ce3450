/*
 * Builds the waiters' board as one document: a header with counters, a panel of orders to serve
 * and a panel of orders already served. Both lists go through groupOrdersByTable and then
 * appendTableGroupHtml, which writes a card per order; the pending flag passed down decides the
 * pills, the ready marks and the serve button. The token is percent-encoded once at the start for
 * the links and forms, while the visible text and the polling script take the raw one. The page
 * ends with the script that watches for a newer revision.
 */
#include "web/service_back_office/service_back_office_html.h"

#include "common/clock.h"
#include "common/formats.h"
#include "web/html_page.h"
#include "web/staff_page.h"
#include "web/web_asset.h"

#include <QHash>

namespace {

// Holds pointers into the list given to groupOrdersByTable, not copies, so that list must outlive
// the groups and stay unmodified while they are in use.
struct TableOrderGroup {
    QString tableName;
    QList<const OrderDetails *> orders;
};

// Groups by the table's name, in order of first appearance; orders keep their order inside a group.
QList<TableOrderGroup> groupOrdersByTable(const QList<OrderDetails> &orders)
{
    QList<TableOrderGroup> groups;
    // Maps a name to a position in groups rather than to a pointer, because append may move the
    // groups in memory. Tables that share a name share a group.
    QHash<QString, qsizetype> indexByName;
    for (const OrderDetails &order : orders) {
        auto found = indexByName.constFind(order.tableName);
        if (found == indexByName.constEnd()) {
            // The size before the append is the index the new group is about to get, so the insert
            // has to come first. Orders for T2, T1, T2 give T2 with the first and third, then T1
            // with the second.
            found = indexByName.insert(order.tableName, groups.size());
            groups.append({order.tableName, {}});
        }
        groups[*found].orders.append(&order);
    }
    return groups;
}

// The text comes before the title in the arguments, although the title is written first; both are
// views, so swapping them would still compile.
void appendEmptySectionHtml(QString &out, QStringView text, QStringView title)
{
    out += QLatin1String("<div class=\"empty\"><strong>");
    appendEscapedHtml(out, title.toString());
    out += QLatin1String("</strong><span>");
    appendEscapedHtml(out, text.toString());
    out += QLatin1String("</span></div>\n");
}

// encodedToken must already be a query component: it goes into the form's address as it stands,
// and a raw token holding "&" would be cut short there.
void appendOrderCard(QString &out, const OrderDetails &order, bool pending, const QString &encodedToken)
{
    out += QLatin1String("<article class=\"order-card\"><div class=\"order-head\"><div><strong>");
    appendEscapedHtml(out, order.orderNumber);
    out += QLatin1String("</strong><div class=\"order-meta\">");
    appendEscapedHtml(out, formatDayTime(order.orderDate));
    out += QLatin1String("</div><div class=\"order-meta\">Paiement: ");
    appendEscapedHtml(out, order.paymentReference.value_or(QStringLiteral("-")));
    // A UTF-16 literal is used because of the "ç": QLatin1String takes each byte as one character
    // and would turn its two UTF-8 bytes into two wrong letters.
    out += u"</div><div class=\"order-meta\">Reçu: ";
    appendEscapedHtml(out, order.receiptNumber.value_or(QStringLiteral("-")));
    // Each branch closes the two blocks still open on the left, adds its pills and then closes the
    // order head, so a new branch has to end with the same nesting.
    if (pending && order.allReady())
        out += u"</div></div><div class=\"pills\"><div class=\"pill pending\">À servir</div>"
               u"<div class=\"pill ready\">Tout est prêt</div></div></div>\n";
    else if (pending)
        out += u"</div></div><div class=\"pill pending\">À servir</div></div>\n";
    else
        out += u"</div></div><div class=\"pill served\">Servie</div></div>\n";
    out += QLatin1String("<ul class=\"items\">");
    for (const OrderDetailsItem &item : order.items) {
        out += QLatin1String("<li class=\"item-row\"><span>");
        appendEscapedHtml(out, item.productName);
        out += QLatin1String(" x ");
        out += formatQuantity(item.quantity);
        // On a served order the mark is left out even if the line's prepState still says "ready".
        if (pending && item.prepState == QLatin1String("ready"))
            out += u" <span class=\"line-ready\">Prête</span>";
        if (!item.note.isEmpty()) {
            out += QLatin1String("<strong class=\"item-note\">");
            appendEscapedHtml(out, item.note);
            out += QLatin1String("</strong>");
        }
        out += QLatin1String("</span><span>");
        out += formatMoney(item.total);
        out += QLatin1String("</span></li>");
    }
    out += QLatin1String("</ul>\n<div class=\"total-row\">Total<strong>");
    out += formatMoney(order.total);
    out += QLatin1String("</strong></div>\n");
    if (pending) {
        out += QLatin1String("<div class=\"actions\"><form method=\"post\" action=\"/service/orders/");
        out += QString::number(order.id);
        out += QLatin1String("/serve?token=");
        out += encodedToken;
        out += QLatin1String("\"><button type=\"submit\">Marquer comme servie</button></form></div>\n");
    }
    out += QLatin1String("</article>\n");
}

void appendTableGroupHtml(QString &out, const TableOrderGroup &group, bool pending, const QString &encodedToken)
{
    out += QLatin1String("<section class=\"table-group\"><div class=\"table-group-header\"><h3>");
    appendEscapedHtml(out, group.tableName);
    out += QLatin1String("</h3><span class=\"table-count\">");
    out += countLabel(group.orders.size(), u"commande");
    out += QLatin1String("</span></div>\n");
    for (const OrderDetails *order : group.orders)
        appendOrderCard(out, *order, pending, encodedToken);
    out += QLatin1String("</section>\n");
}

void appendStat(QString &out, qint64 value, QStringView label)
{
    out += QLatin1String("<div class=\"header-stat\"><strong>");
    out += QString::number(value);
    out += QLatin1String("</strong><span>");
    out += label;
    out += QLatin1String("</span></div>");
}

// Only a hint for reserve: an order with three lines counts 900 + 3 * 160 = 1380 characters.
qsizetype estimatedServicePageSize(const QList<OrderDetails> &orders)
{
    qsizetype size = 0;
    for (const OrderDetails &order : orders)
        size += 900 + order.items.size() * 160;
    return size;
}

} // namespace

QString serviceBackOfficeHtml(const QString &token, qint64 revision, const QList<OrderDetails> &pendingOrders,
    const QList<OrderDetails> &servedOrders)
{
    const QString encodedToken = queryComponent(token);
    const QList<TableOrderGroup> pendingGroups = groupOrdersByTable(pendingOrders);
    const QList<TableOrderGroup> servedGroups = groupOrdersByTable(servedOrders);

    const QString &style = webAsset(u"service_back_office/service.css");
    QString out;
    out.reserve(staffBaseStyle().size() + style.size() + 6000 + estimatedServicePageSize(pendingOrders)
        + estimatedServicePageSize(servedOrders));
    appendPageStart(out, u"servora - Service", staffBaseStyle(), style);
    out += u"<main class=\"shell\">\n<section class=\"header\"><div class=\"header-grid\">\n<div>"
           u"<div class=\"token\">Accès service: ";
    appendEscapedHtml(out, token);
    out += u"</div><h1>Tableau service en direct</h1><p>Vue locale pour suivre la file de production et confirmer "
           u"quand une commande complète quitte la cuisine.</p></div>\n<div class=\"header-stats\">";
    appendStat(out, pendingOrders.size(), u"commandes en attente");
    appendStat(out, servedOrders.size(), u"commandes traitées");
    // Counts groups, not orders: three pending orders from two tables show 2 here.
    appendStat(out, pendingGroups.size(), u"tables à servir");
    out += u"</div>\n</div>\n<div class=\"meta-bar\"><span>Mise à jour: ";
    appendEscapedHtml(out, formatDayTime(Clock::now()));
    out += u"</span><span>Rafraîchissement auto toutes les 12 s</span><a href=\"/service/refresh?token=";
    out += encodedToken;
    out += u"\">Rafraîchir maintenant</a></div>\n</section>\n<section class=\"grid\">\n"
           u"<article class=\"panel\"><span class=\"pill pending\">En attente</span><h2>Commandes à servir</h2>"
           u"<p class=\"section-copy\">Les commandes restent ici jusqu'à validation du service.</p>\n";
    if (pendingOrders.isEmpty()) {
        appendEmptySectionHtml(out, u"La file cuisine est vide pour le moment.", u"Aucune commande en attente");
    } else {
        for (const TableOrderGroup &group : pendingGroups)
            appendTableGroupHtml(out, group, true, encodedToken);
    }
    out += u"</article>\n<article class=\"panel\"><span class=\"pill served\">Traitées</span>"
           u"<h2>Commandes déjà servies</h2><p class=\"section-copy\">Historique rapide pour le service en cours."
           u"</p>\n";
    if (servedOrders.isEmpty()) {
        appendEmptySectionHtml(out, u"Les commandes marquées servies apparaîtront ici.", u"Aucune commande traitée");
    } else {
        for (const TableOrderGroup &group : servedGroups)
            appendTableGroupHtml(out, group, false, encodedToken);
    }
    out += QLatin1String("</article>\n</section>\n");
    // Takes the raw token because the function encodes it itself; encodedToken would be encoded
    // twice, each "%" turning into "%25".
    appendRevisionPollingScript(out, QLatin1String("/service/updates"), token, revision);
    out += QLatin1String("</main>\n");
    appendPageEnd(out);
    return out;
}
