/*
 * Serves the preparation stations' screens: the page with its tickets, the revision poll and the
 * moves of lines or whole tickets. The handlers first await requireStation, which turns the
 * query's token into a Station, so the ids they work with belong to the station that owns the
 * token and not to one named by the client. Moves go through the preparation service, which is
 * given the same sync object whose revision the page and the poll report.
 * LocalHttpStaffRoutes::keepingTokenHome wraps the handlers and turns a thrown refusal into the
 * answer.
 */
#include "server/local_http_station_routes.h"

#include "common/clock.h"
#include "common/errors.h"
#include "server/local_http_staff_routes.h"
#include "services/service_dashboard_sync_service.h"
#include "services/station_presence.h"
#include "web/station_back_office/station_back_office_error_html.h"
#include "web/station_back_office/station_back_office_html.h"

#include <QUrl>

#include <utility>

namespace {

// Throttle label shared by the stations: a wrong token matches no station, so its failure can only
// be filed under the address and this common kind.
const QString kStationTokenKind = QStringLiteral("station_access_token");
const QString kStationLinkRefused = QStringLiteral(
    "Le lien du poste est invalide ou a été régénéré. Demandez le nouveau QR ou la nouvelle URL à l’administrateur.");
const QString kStationTokenRefused = QStringLiteral("Le token du poste fourni est invalide.");

HttpResponse stationLinkRefused()
{
    return HttpResponse::html(403, stationBackOfficeErrorHtml(kStationLinkRefused));
}

HttpResponse stationTokenRefused()
{
    return HttpResponse::html(403, stationBackOfficeErrorHtml(kStationTokenRefused));
}

HttpResponse stationTokenRefusedJson()
{
    return HttpResponse::json(403, {{"error", "invalid-token"}});
}

// Only the exact value "done" selects the finished tickets; a missing or different "view" shows
// the open ones.
bool finishedViewOf(const HttpRequest &request)
{
    return request.queryValue(QStringLiteral("view")).value_or(QString()) == QLatin1String("done");
}

bool wantsJson(const HttpRequest &request)
{
    return request.header("accept").value_or(QByteArray()).contains("application/json");
}

// Missing, blank, non-numeric or overflowing text falls back to -1, below a revision of 0 or more,
// which makes the poll answer "changed".
qint64 stationSinceOf(const HttpRequest &request)
{
    bool ok = false;
    const qint64 since = request.queryValue(QStringLiteral("since")).value_or(QString()).trimmed().toLongLong(&ok);
    return ok ? since : -1;
}

} // namespace

LocalHttpStationRoutes::LocalHttpStationRoutes(
    DatabaseHelper &database, ServiceDashboardSyncService &changes, StationPresence &presence)
    : m_stations(database)
    , m_preparation(database, changes)
    , m_changes(changes)
    , m_presence(presence)
{
}

void LocalHttpStationRoutes::registerOn(HttpRouter &router)
{
    using M = HttpRequest::Method;
    const auto add = [&router](M method, const QString &pattern, auto handler) {
        router.add(method, pattern,
            [handler](const HttpRequest &request) { return LocalHttpStaffRoutes::keepingTokenHome(handler(request)); });
    };
    add(M::Get, QStringLiteral("/station"), [this](const HttpRequest &request) { return stationPage(request); });
    add(M::Get, QStringLiteral("/station/updates"),
        [this](const HttpRequest &request) { return stationUpdates(request); });
    using Action = PreparationService::Action;
    // Registers six POST routes, three steps for a line and three for a whole ticket. "ready", for
    // example, gives "/station/lines/<id>/ready" with wholeTicket false and
    // "/station/orders/<id>/ready" with true. The lambdas copy the action, since the loop's list
    // is gone when a request arrives.
    for (const auto &[name, action] : {std::pair {"start", Action::start}, std::pair {"ready", Action::ready},
             std::pair {"recall", Action::recall}}) {
        const QString step = QString::fromLatin1(name);
        add(M::Post, QStringLiteral("/station/lines/<lineId|[0-9]+>/") + step,
            [this, action](const HttpRequest &request) { return stationMove(request, action, false); });
        add(M::Post, QStringLiteral("/station/orders/<orderId|[0-9]+>/") + step,
            [this, action](const HttpRequest &request) { return stationMove(request, action, true); });
    }
}

// Waits for the address's turn before looking the token up, so a slowed-down client learns nothing
// sooner with a good token. A blank or absent token is refused without being counted as a guess.
QCoro::Task<Station> LocalHttpStationRoutes::requireStation(const HttpRequest &request, HttpResponse (*refusal)())
{
    // While nobody guesses, a check waits for nothing and the client's address is not even read.
    if (m_tokenGuesses.remembersFailures()) {
        const bool turn = co_await m_tokenGuesses.awaitTurn(kStationTokenKind, QHostAddress(request.clientAddress));
        if (!turn)
            throw HttpRefusal {refusal()};
    }
    const std::optional<QString> candidate = request.queryValue(QStringLiteral("token"));
    if (candidate && !candidate->trimmed().isEmpty()) {
        if (std::optional<Station> station = m_stations.stationByToken(*candidate)) {
            if (m_tokenGuesses.remembersFailures())
                m_tokenGuesses.recordSuccess(kStationTokenKind, QHostAddress(request.clientAddress));
            // Runs for each accepted request, polls included, so a screen left open keeps its
            // station marked as present; a refused request never gets this far.
            m_presence.markSeen(station->id);
            co_return std::move(*station);
        }
        m_tokenGuesses.recordFailure(kStationTokenKind, QHostAddress(request.clientAddress));
    }
    throw HttpRefusal {refusal()};
}

QCoro::Task<HttpResponse> LocalHttpStationRoutes::stationPage(const HttpRequest &request)
{
    StationBoard board;
    board.station = co_await requireStation(request, &stationLinkRefused);
    board.token = request.queryValue(QStringLiteral("token")).value_or(QString()).trimmed();
    // Read before the tickets: had a change come between the two reads, the page would hold the
    // older revision and a poll with it would report the change instead of missing it.
    board.revision = m_changes.revision();
    board.finishedView = finishedViewOf(request);
    // Loaded for the finished view as well, because the board carries the number of open tickets
    // whichever list it shows.
    const QList<PreparationTicket> open = m_preparation.openTickets(board.station.id);
    board.openCount = int(open.size());
    board.tickets = board.finishedView ? m_preparation.finishedTickets(board.station.id) : open;
    board.now = Clock::now();
    co_return HttpResponse::html(200, stationBackOfficeHtml(board));
}

QCoro::Task<HttpResponse> LocalHttpStationRoutes::stationUpdates(const HttpRequest &request)
{
    co_await requireStation(request, &stationTokenRefusedJson);
    const qint64 revision = m_changes.revision();
    // With revision 12, since=11 answers true and since=12 answers false.
    co_return HttpResponse::json(200, {{"revision", revision}, {"changed", stationSinceOf(request) < revision}});
}

QCoro::Task<HttpResponse> LocalHttpStationRoutes::stationMove(
    const HttpRequest &request, PreparationService::Action action, bool wholeTicket)
{
    // Decided before the token check, because a refused token must already be answered in the form
    // the client expects.
    const bool json = wantsJson(request);
    const Station station = co_await requireStation(request, json ? &stationTokenRefusedJson : &stationTokenRefused);
    bool ok = false;
    const qint64 id = request.pathParameters.value(0).toLongLong(&ok);
    std::optional<QString> refusal;
    if (!ok) {
        // The pattern lets only digits through, so this is a number too large for an integer; it
        // is reported like any other refused move.
        refusal = QStringLiteral("Ce ticket n’existe plus : rechargez l’écran.");
    } else {
        try {
            // A line move also passes on the form's "seen" text, empty when the field is absent; a
            // whole ticket is moved without it.
            if (wholeTicket)
                m_preparation.moveTicket(station.id, id, action);
            else
                m_preparation.moveLine(
                    station.id, id, action, request.formFields().value(QStringLiteral("seen")).value_or(QString()));
        } catch (const StateError &error) {
            // A StateError becomes text for the screen, sent with status 409 to the script; other
            // exceptions are not caught here.
            refusal = error.message();
        }
    }
    if (json) {
        if (refusal)
            co_return HttpResponse::json(409, {{"error", refusal->toStdString()}});
        co_return HttpResponse::json(200, {{"ok", true}});
    }
    // Without the script the screen is simply shown again, as it now stands.
    QByteArray location("/station?token=");
    location.append(QUrl::toPercentEncoding(station.accessToken));
    // Keeps the user on the list the move was made from; "done" is the value finishedViewOf looks
    // for.
    if (finishedViewOf(request))
        location.append("&view=done");
    co_return HttpResponse::redirect(location);
}
