#pragma once

#include <QString>

// The page of a refused service link.
QString serviceBackOfficeErrorHtml(const QString &message);
