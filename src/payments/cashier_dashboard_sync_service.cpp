#include "payments/cashier_dashboard_sync_service.h"

CashierDashboardSyncService &CashierDashboardSyncService::instance()
{
    static CashierDashboardSyncService service;
    return service;
}

void CashierDashboardSyncService::markPaymentsChanged()
{
    ++m_revision;
    Q_EMIT changed(m_revision);
}
