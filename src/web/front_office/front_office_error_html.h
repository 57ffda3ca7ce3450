#pragma once

#include <QString>

#include <optional>

// The error page of the customer routes; with a table token it links back to that table's menu.
QString frontOfficeErrorHtml(
    const QString &message, const QString &title, const std::optional<QString> &tableToken = std::nullopt);
