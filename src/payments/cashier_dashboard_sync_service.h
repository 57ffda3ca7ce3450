#pragma once

#include <QObject>

// The change counter of the payment attempts; the staff pages poll it. One lives as long as the process (the
// application's root owns it); starts at 0, never stored.
class CashierDashboardSyncService : public QObject {
    Q_OBJECT
public:
    CashierDashboardSyncService() = default;

    qint64 revision() const { return m_revision; }
    void markPaymentsChanged();

Q_SIGNALS:
    void changed(qint64 revision);

private:
    qint64 m_revision = 0;
};
