#pragma once

#include "models/station.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

// When each station's screen last asked for its tickets, kept in memory for the life of the process (the
// application's root owns it; the station routes write it, the desktop reads it). A screen that has not
// asked for a while is dark: nobody in the kitchen sees the tickets that wait there.
class StationPresence {
public:
    // A screen polls every second or two: this long without a poll means it is gone.
    static constexpr qint64 kDarkAfterSeconds = 60;

    StationPresence();

    void markSeen(qint64 stationId);
    std::optional<QDateTime> lastSeen(qint64 stationId) const;
    // True once the screen has been silent for kDarkAfterSeconds, or has never asked since the start.
    bool isDark(qint64 stationId) const;
    // Whole minutes since the last poll, or since the start when none came (at least 1).
    qint64 silentMinutes(qint64 stationId) const;
    // "Écran Bar sans connexion depuis 3 min" for each of these stations (those with tickets waiting) whose
    // screen is dark.
    QStringList alertsFor(const QList<Station> &stationsWithWork) const;

private:
    QDateTime m_since;
    QHash<qint64, QDateTime> m_lastSeen;
};
