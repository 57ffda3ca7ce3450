#pragma once

#include <QString>

// How the cashier reads the way an attempt is paid ("Paiement manuel", "Papi MVOLA"...), on the
// cashier's phone page and on the desktop alike.
QString paymentModeLabel(const QString &paymentProvider);

// The operator's own name for a Papi provider ("MVola", "Orange Money", "Airtel Money"); the mode
// label for any other.
QString mobileMoneyOperatorName(const QString &paymentProvider);
