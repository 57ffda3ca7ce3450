#pragma once

#include "http/http_router.h"
#include "models/station.h"
#include "server/token_guess_throttle.h"
#include "services/preparation_service.h"
#include "services/station_service.h"

#include <QCoroTask>

class ServiceDashboardSyncService;
class StationPresence;

// The preparation stations' screens: "/station?token=…" (each station's own token), the revision they
// poll ("/station/updates"), and the moves of a line or a whole ticket
// ("/station/lines/<id>/start", "…/ready", "…/recall", and the same under "/station/orders/<id>/"). Tokens are checked,
// and wrong ones slowed down, as the cashier's; the answers keep the token home as every staff page does.
class LocalHttpStationRoutes {
public:
    LocalHttpStationRoutes(DatabaseHelper &database, ServiceDashboardSyncService &changes, StationPresence &presence);

    void registerOn(HttpRouter &router);

private:
    // The station whose token the query carries, after the client's turn; otherwise raises an
    // HttpRefusal with what `refusal` builds.
    QCoro::Task<Station> requireStation(const HttpRequest &request, HttpResponse (*refusal)());

    QCoro::Task<HttpResponse> stationPage(const HttpRequest &request);
    QCoro::Task<HttpResponse> stationUpdates(const HttpRequest &request);
    QCoro::Task<HttpResponse> stationMove(
        const HttpRequest &request, PreparationService::Action action, bool wholeTicket);

    StationService m_stations;
    PreparationService m_preparation;
    ServiceDashboardSyncService &m_changes;
    StationPresence &m_presence;
    TokenGuessThrottle m_tokenGuesses;
};
