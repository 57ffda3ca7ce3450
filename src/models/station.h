#pragma once

#include "database/sqlite_connection.h"

#include <QString>

// A place where order lines are prepared (`stations` row): the kitchen, the bar.
struct Station {
    qint64 id = 0;
    QString name;
    int position = 0;
    bool isFallback = false; // where lines go when their category names no station
    int amberMinutes = 10; // a ticket this old turns amber on the station's screen
    int redMinutes = 20; // and red from this age
    QString accessToken;

    static Station fromRow(const Row &row);
};
