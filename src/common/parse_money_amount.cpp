#include "common/parse_money_amount.h"

#include <QRegularExpression>

#include <cmath>

std::optional<double> parseMoneyAmount(const QString &text)
{
    // Group separators: space, no-break space, narrow no-break space (the money format writes U+202F).
    static const QRegularExpression amount(
        QStringLiteral("^(\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})+|\\d+)(?:[,.](\\d{1,2}))?$"));
    const QRegularExpressionMatch match = amount.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString digits = match.captured(1);
    digits.remove(QRegularExpression(QStringLiteral("[ \\x{00A0}\\x{202F}]")));
    const QString fraction = match.captured(2);
    if (!fraction.isEmpty())
        digits += u'.' + fraction;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
