#pragma once

#include "models/preparation_ticket.h"
#include "models/station.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What a station's screen shows: its tickets still to finish (oldest first), or its last finished ones
// ("Terminées", newest first).
struct StationBoard {
    Station station;
    QString token; // as received
    qint64 revision = 0;
    bool finishedView = false;
    QList<PreparationTicket> tickets;
    int openCount = 0; // tickets still to finish, whichever view is shown
    QDateTime now;
};

// The kitchen's or the bar's screen: big type for a tablet at arm's length, one ticket per order with its
// table, number, age (amber, then red, after the station's minutes) and lines, and the buttons "Commencer",
// "Prête" and "Rappeler" on each line and each ticket. Its script polls the revision, redraws the board
// within two seconds of a change and rings for each new ticket once "Activer le son" was pressed.
QString stationBackOfficeHtml(const StationBoard &board);
