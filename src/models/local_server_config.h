#pragma once

#include <QString>
#include <QStringList>

// Where the local web server can be reached and with which staff tokens (a snapshot: reload it after a
// token is regenerated).
struct LocalServerConfig {
    QString host; // the address used in links
    QStringList availableHosts; // the addresses the administrator may choose from, in display order
    int port = 8080;
    QString serviceAccessToken;
    QString cashierAccessToken;
};
