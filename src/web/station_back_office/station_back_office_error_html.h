#pragma once

#include <QString>

// The page refusing a station's link or token, in French.
QString stationBackOfficeErrorHtml(const QString &message);
