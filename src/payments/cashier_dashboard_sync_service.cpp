/*
 * Raises the change counter and announces its new value.
 */
#include "payments/cashier_dashboard_sync_service.h"

void CashierDashboardSyncService::markPaymentsChanged()
{
    // Incremented before the signal, so a directly connected slot reads the new revision().
    ++m_revision;
    Q_EMIT changed(m_revision);
}
