#pragma once

#include <QString>

// One choice of the orders screen's table filter: any table, active or not.
struct TableFilterOption {
    qint64 id = 0;
    QString name;
};
