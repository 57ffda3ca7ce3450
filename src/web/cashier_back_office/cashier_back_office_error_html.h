#pragma once

#include <QString>

// The page of a refused cashier link.
QString cashierBackOfficeErrorHtml(const QString &message);
