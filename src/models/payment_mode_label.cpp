/*
 * Maps stored provider codes to display texts, with exact, case-sensitive matching.
 */
#include "models/payment_mode_label.h"

QString paymentModeLabel(const QString &paymentProvider)
{
    if (paymentProvider == QLatin1String("manual"))
        return QStringLiteral("Paiement manuel");
    if (paymentProvider == QLatin1String("papi_mvola"))
        return QStringLiteral("Papi MVOLA");
    if (paymentProvider == QLatin1String("papi_orange_money"))
        return QStringLiteral("Papi ORANGE_MONEY");
    if (paymentProvider == QLatin1String("papi_airtel_money"))
        return QStringLiteral("Papi AIRTEL_MONEY");
    // Reached by "demo" but also by an empty or unknown code, so a new provider shows this label
    // until it gets its own branch.
    return QStringLiteral("Demo local");
}

QString mobileMoneyOperatorName(const QString &paymentProvider)
{
    if (paymentProvider == QLatin1String("papi_mvola"))
        return QStringLiteral("MVola");
    if (paymentProvider == QLatin1String("papi_orange_money"))
        return QStringLiteral("Orange Money");
    if (paymentProvider == QLatin1String("papi_airtel_money"))
        return QStringLiteral("Airtel Money");
    // Codes without an operator fall back to the mode label, so "manual" gives "Paiement manuel".
    return paymentModeLabel(paymentProvider);
}
