/*
 * Builds a preparation station's board: a head with the open count and the two views, then a card
 * per ticket, then the script that follows the revision. The line states decide which actions a
 * ticket offers, first on the line itself and then in the footer, where the form addresses the
 * whole order. Ages and recall limits are measured from board.now, not from the clock, so
 * everything on one page refers to the same moment. Each action is a small form whose address
 * carries the encoded token and, in the finished view, a marker for that view.
 */
#include "web/station_back_office/station_back_office_html.h"

#include "common/formats.h"
#include "web/html_page.h"
#include "web/staff_page.h"
#include "web/web_asset.h"

namespace {

// Any state that is not recognised, and not just "queued", reads as still to prepare.
QStringView stateLabel(const QString &state)
{
    if (state == QLatin1String("preparing"))
        return u"en préparation";
    if (state == QLatin1String("ready"))
        return u"prête";
    if (state == QLatin1String("served"))
        return u"servie";
    return u"à préparer";
}

// A line can be recalled once it has left "queued" and before it is "served", as long as its last
// change is at most kRecallSeconds old, that limit included. A line without a valid change time is
// not recallable.
bool recallable(const PreparationLine &line, const QDateTime &now)
{
    return line.state != QLatin1String("served") && line.state != QLatin1String("queued") && line.changedAt.isValid()
        && line.changedAt.secsTo(now) <= PreparationLine::kRecallSeconds;
}

void appendActionForm(QString &out, QLatin1String what, qint64 id, QLatin1String action, QStringView label,
    const QString &encodedToken, bool finishedView, const QString &seen = {})
{
    out += QLatin1String("<form method=\"post\" action=\"/station/");
    out += what;
    out += QLatin1Char('/');
    out += QString::number(id);
    out += QLatin1Char('/');
    out += action;
    out += QLatin1String("?token=");
    out += encodedToken;
    if (finishedView)
        out += QLatin1String("&amp;view=done");
    out += QLatin1String("\">");
    // Line forms send the state shown when the page was built; the order forms pass nothing and
    // get no such field.
    if (!seen.isEmpty()) {
        out += QLatin1String("<input type=\"hidden\" name=\"seen\" value=\"");
        appendEscapedHtml(out, seen);
        out += QLatin1String("\">");
    }
    out += QLatin1String("<button type=\"submit\" class=\"act act-");
    out += action;
    out += QLatin1String("\">");
    out += label;
    out += QLatin1String("</button></form>");
}

QLatin1String ageClass(qint64 minutes, const Station &station)
{
    // Red is tested first because a ticket past the red limit is normally past the amber one too.
    // With limits of 10 and 20 minutes, 9 gives nothing, 10 amber and 20 red. The leading space
    // separates the class from "ticket".
    if (minutes >= station.redMinutes)
        return QLatin1String(" late-red");
    if (minutes >= station.amberMinutes)
        return QLatin1String(" late-amber");
    return QLatin1String("");
}

void appendTicket(QString &out, const PreparationTicket &ticket, const StationBoard &board, const QString &encodedToken)
{
    // Whole minutes, rounded down: 119 seconds count as 1. An order dated after board.now could
    // give a negative age and is shown as 0.
    const qint64 minutes = std::max<qint64>(0, ticket.orderDate.secsTo(board.now) / 60);
    out += QLatin1String("<article class=\"ticket");
    if (!board.finishedView)
        out += ageClass(minutes, board.station);
    out += QLatin1String("\" data-order-id=\"");
    out += QString::number(ticket.orderId);
    out += QLatin1String("\" data-since=\"");
    out += QString::number(ticket.orderDate.toMSecsSinceEpoch());
    out += QLatin1String("\"><header class=\"ticket-head\"><span class=\"ticket-table\">");
    appendEscapedHtml(out, ticket.tableName);
    out += QLatin1String("</span><span class=\"ticket-age\">");
    out += QString::number(minutes);
    out += QLatin1String(" min</span><span class=\"ticket-number\">");
    appendEscapedHtml(out, ticket.orderNumber);
    out += QLatin1String("</span></header>\n<ul class=\"lines\">");
    // These flags gather the lines' states so that the footer, written after the loop, offers an
    // action as soon as one line allows it.
    bool anyQueued = false;
    bool anyToFinish = false;
    bool anyRecall = false;
    for (const PreparationLine &line : ticket.lines) {
        anyQueued = anyQueued || line.state == QLatin1String("queued");
        anyToFinish = anyToFinish || line.state == QLatin1String("queued") || line.state == QLatin1String("preparing");
        const bool canRecall = recallable(line, board.now);
        anyRecall = anyRecall || canRecall;
        out += QLatin1String("<li class=\"line state-");
        appendEscapedHtml(out, line.state);
        out += QLatin1String("\" data-line-id=\"");
        out += QString::number(line.id);
        out += QLatin1String("\"><div class=\"line-text\"><span class=\"qty\">");
        out += formatQuantity(line.quantity);
        out += QLatin1String("</span> <span class=\"name\">");
        appendEscapedHtml(out, line.productName);
        out += QLatin1String("</span>");
        if (!line.note.isEmpty()) {
            out += QLatin1String("<strong class=\"note\">");
            appendEscapedHtml(out, line.note);
            out += QLatin1String("</strong>");
        }
        out += QLatin1String("</div><span class=\"line-state\">");
        out += stateLabel(line.state);
        out += QLatin1String("</span><div class=\"line-actions\">");
        // The three tests are independent: a queued line gets both "Commencer" and "Prête", so it
        // can go straight to ready; a preparing line gets "Prête", and "Rappeler" too while its
        // change is recent; a recent ready line gets "Rappeler" alone.
        if (line.state == QLatin1String("queued"))
            appendActionForm(out, QLatin1String("lines"), line.id, QLatin1String("start"), u"Commencer", encodedToken,
                board.finishedView, line.state);
        if (line.state == QLatin1String("queued") || line.state == QLatin1String("preparing"))
            appendActionForm(out, QLatin1String("lines"), line.id, QLatin1String("ready"), u"Prête", encodedToken,
                board.finishedView, line.state);
        if (canRecall)
            appendActionForm(out, QLatin1String("lines"), line.id, QLatin1String("recall"), u"Rappeler", encodedToken,
                board.finishedView, line.state);
        out += QLatin1String("</div></li>");
    }
    out += QLatin1String("</ul>\n<footer class=\"ticket-actions\">");
    if (anyQueued)
        appendActionForm(out, QLatin1String("orders"), ticket.orderId, QLatin1String("start"), u"Commencer",
            encodedToken, board.finishedView);
    if (anyToFinish)
        appendActionForm(out, QLatin1String("orders"), ticket.orderId, QLatin1String("ready"), u"Prête", encodedToken,
            board.finishedView);
    if (anyRecall)
        appendActionForm(out, QLatin1String("orders"), ticket.orderId, QLatin1String("recall"), u"Rappeler",
            encodedToken, board.finishedView);
    out += QLatin1String("</footer></article>\n");
}

} // namespace

QString stationBackOfficeHtml(const StationBoard &board)
{
    const QString encodedToken = queryComponent(board.token);
    const QString &style = webAsset(u"station_back_office/station.css");
    QString title = QStringLiteral("servora - ");
    // Escaped here because appendPageStart writes the title as it is.
    appendEscapedHtml(title, board.station.name);
    QString out;
    out.reserve(staffBaseStyle().size() + style.size() + 8000 + board.tickets.size() * 1500);
    appendPageStart(out, title, staffBaseStyle(), style);
    out += QLatin1String("<main class=\"station\" id=\"station\" data-amber=\"");
    out += QString::number(board.station.amberMinutes);
    out += QLatin1String("\" data-red=\"");
    out += QString::number(board.station.redMinutes);
    out += QLatin1String("\" data-now=\"");
    out += QString::number(board.now.toMSecsSinceEpoch());
    out += QLatin1String("\" data-view=\"");
    out += board.finishedView ? QLatin1String("done") : QLatin1String("open");
    out += QLatin1String("\">\n<header class=\"station-head\"><h1>");
    appendEscapedHtml(out, board.station.name);
    out += QLatin1String("</h1><span class=\"open-count\" id=\"open-count\">");
    out += countLabel(board.openCount, u"ticket");
    out += QLatin1String("</span><nav class=\"views\"><a href=\"/station?token=");
    out += encodedToken;
    // The choice of literal moves the "current" class between the two links; in both cases it ends
    // inside an open address that the second copy of the token completes.
    out += board.finishedView ? QLatin1String("\">En cours</a><a class=\"current\" href=\"/station?token=")
                              : QLatin1String("\" class=\"current\">En cours</a><a href=\"/station?token=");
    out += encodedToken;
    out += u"&amp;view=done\">Terminées</a></nav>"
           u"<button type=\"button\" class=\"sound\" id=\"sound\">Activer le son</button></header>\n"
           u"<p class=\"notice\" id=\"notice\" role=\"status\" hidden></p>\n<section class=\"board\" id=\"board\">\n";
    if (board.tickets.isEmpty()) {
        out += board.finishedView ? u"<p class=\"empty\">Aucun ticket terminé pour le moment.</p>\n"
                                  : u"<p class=\"empty\">Aucun ticket en attente.</p>\n";
    }
    for (const PreparationTicket &ticket : board.tickets)
        appendTicket(out, ticket, board, encodedToken);
    out += QLatin1String("</section>\n</main>\n<script>\n(function () {\n  'use strict';\n  var revision = ");
    out += QString::number(board.revision);
    out += QLatin1String(";\n  var updatesAddress = '/station/updates?token=");
    // The token is already percent-encoded, but that leaves "'" in place, which would end the
    // script string.
    out += escapeJsSingleQuotedString(encodedToken);
    out += QLatin1String("&since=';\n");
    // The script's body (station.js) uses the two variables defined above.
    out += webAsset(u"station_back_office/station.js");
    out += QLatin1String("})();\n</script>\n");
    appendPageEnd(out);
    return out;
}
