#pragma once

#include <QString>

// How the cashier reads the way an attempt is paid ("Paiement manuel", "Papi MVOLA"...), on the
// cashier's phone page and on the desktop alike.
QString paymentModeLabel(const QString &paymentProvider);
