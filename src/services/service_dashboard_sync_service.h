#pragma once

#include <QObject>

// The change counter of the orders to serve; the staff pages poll it. One lives as long as the process (the
// application's root owns it); starts at 0, never stored.
class ServiceDashboardSyncService : public QObject {
    Q_OBJECT
public:
    ServiceDashboardSyncService() = default;

    qint64 revision() const { return m_revision; }
    void markOrdersChanged();

Q_SIGNALS:
    void changed(qint64 revision);

private:
    qint64 m_revision = 0;
};
