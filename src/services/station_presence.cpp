/*
 * Stamps each station's last poll in a hash and compares it with the clock when asked, so no timer
 * is needed to turn a screen dark.
 */
#include "services/station_presence.h"

#include "common/clock.h"

StationPresence::StationPresence()
    : m_since(Clock::now())
{
}

void StationPresence::markSeen(qint64 stationId)
{
    m_lastSeen.insert(stationId, Clock::now());
}

std::optional<QDateTime> StationPresence::lastSeen(qint64 stationId) const
{
    const auto found = m_lastSeen.constFind(stationId);
    if (found == m_lastSeen.cend())
        return std::nullopt;
    return *found;
}

bool StationPresence::isDark(qint64 stationId) const
{
    const std::optional<QDateTime> seen = lastSeen(stationId);
    // 59 seconds of silence is not yet dark; 60 is.
    return !seen || seen->secsTo(Clock::now()) >= kDarkAfterSeconds;
}

qint64 StationPresence::silentMinutes(qint64 stationId) const
{
    // The division drops the remainder: 179 seconds give 2 minutes, and 45 seconds give 0, raised
    // to 1.
    return std::max<qint64>(1, lastSeen(stationId).value_or(m_since).secsTo(Clock::now()) / 60);
}

QStringList StationPresence::alertsFor(const QList<Station> &stationsWithWork) const
{
    QStringList alerts;
    for (const Station &station : stationsWithWork)
        if (isDark(station.id))
            alerts << QStringLiteral("Écran %1 sans connexion depuis %2 min")
                          .arg(station.name)
                          .arg(silentMinutes(station.id));
    return alerts;
}
