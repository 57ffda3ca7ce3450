#pragma once

#include <QObject>

// Process-wide change counter of the payment attempts; the staff pages poll it. Starts at 0, never stored.
class CashierDashboardSyncService : public QObject {
    Q_OBJECT
public:
    static CashierDashboardSyncService &instance();

    qint64 revision() const { return m_revision; }
    void markPaymentsChanged();

Q_SIGNALS:
    void changed(qint64 revision);

private:
    CashierDashboardSyncService() = default;
    qint64 m_revision = 0;
};
