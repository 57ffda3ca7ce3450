#include "common/parse_decimal.h"

#include <QRegularExpression>

#include <cmath>

std::optional<double> parseDecimal(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Enough digits can match the pattern yet overflow a double.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
