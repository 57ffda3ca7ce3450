/*
 * Raises the revision first, so listeners receive the new number.
 */
#include "services/service_dashboard_sync_service.h"

void ServiceDashboardSyncService::markOrdersChanged()
{
    ++m_revision;
    Q_EMIT changed(m_revision);
}
