/*
 * Checks the HTML built for a preparation station's board and for its error page by searching the
 * returned strings for exact fragments. Small builders stack up the input: prepLine makes a line,
 * ticketAged puts lines in a ticket and boardOf puts tickets in a board; tests then change single
 * fields where a case needs it. Ages count back from one fixed time, which is also the board's own
 * now, so the expected minutes hold whatever the hour of the run.
 */
#include "web/station_back_office/station_back_office_error_html.h"
#include "web/station_back_office/station_back_office_html.h"

#include "web/page_fixtures.h"

#include <QtTest>

using namespace pages;

namespace {

const QDateTime kBoardNow(QDate(2026, 12, 18), QTime(20, 0), Qt::LocalTime);

PreparationLine prepLine(qint64 id, const QString &state, int changedMinutesAgo = -1, const QString &note = {})
{
    PreparationLine line;
    line.id = id;
    line.productName = QStringLiteral("Frites");
    line.quantity = 2;
    line.note = note;
    line.state = state;
    // Zero is a real age, a change at the board's now; the default -1 leaves changedAt as the
    // struct initialises it. With 11, the line changed at 19:49.
    if (changedMinutesAgo >= 0)
        line.changedAt = kBoardNow.addSecs(-60 * changedMinutesAgo);
    return line;
}

// Order number and table name both derive from the id, so ticket 3 is CMD-3 at Table 3. An age of
// 10 minutes puts its orderDate at 19:50.
PreparationTicket ticketAged(qint64 orderId, int minutes, QList<PreparationLine> lines)
{
    PreparationTicket ticket;
    ticket.orderId = orderId;
    ticket.orderNumber = QStringLiteral("CMD-%1").arg(orderId);
    ticket.tableName = QStringLiteral("Table %1").arg(orderId);
    ticket.orderDate = kBoardNow.addSecs(-60 * minutes);
    ticket.lines = std::move(lines);
    return ticket;
}

StationBoard boardOf(QList<PreparationTicket> tickets)
{
    StationBoard board;
    board.station.id = 2;
    board.station.name = QStringLiteral("Bar");
    board.station.amberMinutes = 10;
    board.station.redMinutes = 20;
    board.token = QStringLiteral("station-1-2");
    board.revision = 7;
    // Counted before the move on the next line, since a moved-from list has no dependable size. A
    // test that changes what counts as open has to set this itself.
    board.openCount = int(tickets.size());
    board.tickets = std::move(tickets);
    board.now = kBoardNow;
    return board;
}

// The article of one ticket.
QString ticketHtml(const QString &page, qint64 orderId)
{
    // The slice starts at the attribute, so whatever the article tag writes before it is left out.
    // An order that is not on the page gives an empty string.
    const qsizetype start = page.indexOf(QStringLiteral("data-order-id=\"%1\"").arg(orderId));
    return start < 0 ? QString() : page.mid(start, page.indexOf(QStringLiteral("</article>"), start) - start);
}

} // namespace

class TestStationBackOfficeHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ticketsTurnAmberThenRed_data();
    void ticketsTurnAmberThenRed();
    void eachLineOffersItsNextSteps();
    void hostileTextIsEscaped();
    void emptyBoardsAndTheFinishedView();
};

void TestStationBackOfficeHtml::ticketsTurnAmberThenRed_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("lateClass");
    // The rows sit around the limits set in boardOf, amber from 10 and red from 20: 9 and 19 are
    // the last minutes before a change. An empty class means that no late mark is expected.
    QTest::addRow("fresh") << 9 << "";
    QTest::addRow("amber at 10") << 10 << "late-amber";
    QTest::addRow("still amber at 19") << 19 << "late-amber";
    QTest::addRow("red at 20") << 20 << "late-red";
}

void TestStationBackOfficeHtml::ticketsTurnAmberThenRed()
{
    QFETCH(int, minutes);
    QFETCH(QString, lateClass);
    const QString page = stationBackOfficeHtml(boardOf({ticketAged(1, minutes, {prepLine(1, "queued")})}));
    const QString ticket = ticketHtml(page, 1);
    QVERIFY(ticket.contains(QStringLiteral("<span class=\"ticket-age\">%1 min</span>").arg(minutes)));
    QCOMPARE(page.contains(QStringLiteral("class=\"ticket late-")), !lateClass.isEmpty());
    if (!lateClass.isEmpty())
        QVERIFY(page.contains(QStringLiteral("class=\"ticket ") + lateClass + u'"'));
}

void TestStationBackOfficeHtml::eachLineOffersItsNextSteps()
{
    const QString page = stationBackOfficeHtml(boardOf({ticketAged(1, 3,
        {prepLine(11, "queued"), prepLine(12, "preparing", 2), prepLine(13, "ready", 11), prepLine(14, "ready", 9)})}));
    // Cuts out one line's markup, from its id attribute to the closing list item, so that its
    // neighbours' buttons are not counted.
    const auto line = [&page](qint64 id) {
        const qsizetype start = page.indexOf(QStringLiteral("data-line-id=\"%1\"").arg(id));
        return page.mid(start, page.indexOf(QStringLiteral("</li>"), start) - start);
    };
    // Lists the actions whose URL carries the board token. The result follows the order of this
    // array, not of the page, so expected lists must be written start, ready, recall.
    const auto actions = [](const QString &html) {
        QStringList found;
        for (const char *action : {"start", "ready", "recall"})
            if (html.contains(QStringLiteral("/") + QLatin1String(action) + QStringLiteral("?token=station-1-2")))
                found << QLatin1String(action);
        return found;
    };
    QCOMPARE(actions(line(11)), (QStringList {"start", "ready"}));
    QCOMPARE(actions(line(12)), (QStringList {"ready", "recall"}));
    QCOMPARE(actions(line(13)), QStringList()); // ready eleven minutes ago: too late to recall
    QCOMPARE(actions(line(14)), QStringList {"recall"});
    QVERIFY(line(11).contains(QStringLiteral("name=\"seen\" value=\"queued\"")));
    QVERIFY(line(12).contains(QStringLiteral("name=\"seen\" value=\"preparing\"")));
    // The whole ticket: one line still to start, lines to finish, a step to recall.
    const QString footer = page.mid(page.indexOf(QStringLiteral("<footer class=\"ticket-actions\">")));
    QVERIFY(footer.contains(QStringLiteral("/station/orders/1/start?token=station-1-2")));
    QVERIFY(footer.contains(QStringLiteral("/station/orders/1/ready?token=station-1-2")));
    QVERIFY(footer.contains(QStringLiteral("/station/orders/1/recall?token=station-1-2")));
    QVERIFY(page.contains(QStringLiteral(">Commencer</button>")));
    QVERIFY(page.contains(QStringLiteral(">Prête</button>")));
    QVERIFY(page.contains(QStringLiteral(">Rappeler</button>")));
    QVERIFY(page.contains(QStringLiteral("Activer le son")));
    QVERIFY(page.contains(QStringLiteral("&amp;view=done\">Terminées</a>")));
    QVERIFY(page.contains(QStringLiteral("var revision = 7;")));
}

void TestStationBackOfficeHtml::hostileTextIsEscaped()
{
    PreparationTicket ticket = ticketAged(1, 1, {prepLine(1, "queued", -1, kHostile)});
    ticket.tableName = kHostile;
    ticket.orderNumber = kHostile;
    ticket.lines[0].productName = kHostile;
    StationBoard board = boardOf({ticket});
    board.station.name = kHostile;
    // The token lands both in HTML attributes and in a script string, so it holds characters that
    // matter in one or the other: both quotes, a closing script tag and an ampersand.
    board.token = QStringLiteral("t'</script>&\"");
    const QString page = stationBackOfficeHtml(board);
    QVERIFY(!page.contains(kHostile));
    QVERIFY(page.contains(QStringLiteral("<strong class=\"note\">") + kHostileEscaped + QStringLiteral("</strong>")));
    QVERIFY(page.contains(QStringLiteral("<title>servora - ") + kHostileEscaped + QStringLiteral("</title>")));
    QVERIFY(!page.contains(QStringLiteral("t'</script>")));
    // Percent-encoding covers the angle brackets, slash, ampersand and double quote. The
    // apostrophe may stay as it is, because the attribute is in double quotes.
    QVERIFY(page.contains(QStringLiteral("action=\"/station/lines/1/start?token=t'%3C%2Fscript%3E%26%22\"")));
    // In the script the URL sits between single quotes, so here the apostrophe needs a backslash
    // before it; the doubled one is C++ spelling.
    QVERIFY(page.contains(QStringLiteral("'/station/updates?token=t\\'%3C%2Fscript%3E%26%22&since='")));
    QVERIFY(stationBackOfficeErrorHtml(kHostile).contains(kHostileEscaped));
}

void TestStationBackOfficeHtml::emptyBoardsAndTheFinishedView()
{
    QVERIFY(stationBackOfficeHtml(boardOf({})).contains(QStringLiteral("Aucun ticket en attente.")));
    // At 40 minutes this ticket is well past the red limit of 20, so the missing late class comes
    // from the finished view and not from its age.
    StationBoard finished = boardOf({ticketAged(3, 40, {prepLine(31, "ready", 2)})});
    finished.finishedView = true;
    // boardOf counted one ticket, but a finished one is not open, hence the 0 expected in the
    // page.
    finished.openCount = 0;
    const QString page = stationBackOfficeHtml(finished);
    // An old finished ticket is no alert; its recall comes back to the finished view.
    QVERIFY(!page.contains(QStringLiteral("class=\"ticket late-")));
    QVERIFY(page.contains(QStringLiteral("/station/orders/3/recall?token=station-1-2&amp;view=done")));
    QVERIFY(page.contains(QStringLiteral("data-view=\"done\"")));
    QVERIFY(page.contains(QStringLiteral("0 ticket")));
    finished.tickets.clear();
    QVERIFY(stationBackOfficeHtml(finished).contains(QStringLiteral("Aucun ticket terminé pour le moment.")));
}

QTEST_GUILESS_MAIN(TestStationBackOfficeHtml)
#include "tst_station_back_office_html.moc"
