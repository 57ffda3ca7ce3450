#pragma once

#include "database/database_helper.h"
#include "models/station.h"
#include "services/order_number_service.h"

#include <QList>

#include <optional>

class Transaction;

// The preparation stations: their list, names, order, alert minutes, tokens and the fallback, and the
// routing of an order line to its station. A removed station is only marked: the lines sent to it keep
// naming it.
class StationService {
public:
    static constexpr int kMaxNameLength = 40;
    static constexpr int kMaxAlertMinutes = 240;

    explicit StationService(DatabaseHelper &database, OrderNumberService numbers = {});

    // The stations in use, by position.
    QList<Station> listStations();
    std::optional<Station> stationById(qint64 id);
    // The station whose screen this token opens; nothing for a removed station's or a blank one.
    std::optional<Station> stationByToken(const QString &token);

    Station addStation(const QString &name);
    void renameStation(qint64 id, const QString &name);
    // Moves the station one place up (-1) or down (+1) in the list; nothing at either end.
    void moveStation(qint64 id, int direction);
    // Refused for the fallback, and while lines sent to the station are still to prepare. The categories
    // that named it send their next lines to the fallback.
    void removeStation(qint64 id);
    void makeFallback(qint64 id);
    // 1 ≤ amber < red ≤ 240.
    void setAlertMinutes(qint64 id, int amberMinutes, int redMinutes);
    // A new token: the screen opened with the previous one stops working at once.
    QString renewToken(qint64 id);

    // The stations in use with lines to prepare or in preparation on orders still to serve.
    QList<Station> stationsWithWaitingLines();

    // Inside the order's transaction: the station of a line of this product now (its category's station
    // when it names one still in use, else the fallback).
    static qint64 routeInExecutor(SqlExecutor &executor, std::optional<qint64> productId);

private:
    Station requireStation(SqlExecutor &executor, qint64 id);
    static QString checkedName(const QString &name);

    DatabaseHelper &m_database;
    OrderNumberService m_numbers;
};
