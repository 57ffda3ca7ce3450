#pragma once

#include <QString>
#include <QStringView>

// What the service and cashier pages share: their look, the live-update script and the refused-token page.

QStringView staffBaseStyle();

// The script of a live staff page: from `revision`, asks `updatesPath` + "?token=" + the encoded token +
// "&since=" + the revision it holds every 2500 ms, reloads when the answered revision is above it (adopts it
// otherwise), and reloads anyway 12 s after loading.
void appendRevisionPollingScript(QString &out, QLatin1String updatesPath, const QString &token, qint64 revision);

// The minimal page shown when a staff link's token is refused.
QString staffAccessDeniedHtml(QStringView title, const QString &message);
