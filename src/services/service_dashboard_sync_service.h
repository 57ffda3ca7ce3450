#pragma once

#include <QObject>

// Process-wide change counter of the orders to serve; the staff pages poll it. Starts at 0, never stored.
class ServiceDashboardSyncService : public QObject {
    Q_OBJECT
public:
    static ServiceDashboardSyncService &instance();

    qint64 revision() const { return m_revision; }
    void markOrdersChanged();

Q_SIGNALS:
    void changed(qint64 revision);

private:
    ServiceDashboardSyncService() = default;
    qint64 m_revision = 0;
};
