#include "services/service_dashboard_sync_service.h"

ServiceDashboardSyncService &ServiceDashboardSyncService::instance()
{
    static ServiceDashboardSyncService service;
    return service;
}

void ServiceDashboardSyncService::markOrdersChanged()
{
    ++m_revision;
    Q_EMIT changed(m_revision);
}
