#include "screens/cashier/cashier_queue_watch.h"

#include "database/database_helper.h"
#include "payments/cashier_dashboard_sync_service.h"

#include <QTimer>

CashierQueueWatch::CashierQueueWatch(CashierDashboardSyncService &sync, DatabaseHelper &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_poll(new QTimer(this))
{
    connect(&sync, &CashierDashboardSyncService::changed, this, &CashierQueueWatch::schedule);
    m_poll->setInterval(kFilePollMs);
    connect(m_poll, &QTimer::timeout, this, &CashierQueueWatch::pollFile);
    m_poll->start();
    pollFile();
}

void CashierQueueWatch::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        Q_EMIT changed();
    });
}

void CashierQueueWatch::pollFile()
{
    // data_version moves only when another connection commits to the file: "servora --serve" running
    // beside the window. Our own writes come through the revision.
    qint64 version = -1;
    try {
        version = m_database.database().dataVersion();
    } catch (const std::exception &) {
        return; // the file is unreadable for now: the screens say so when they load
    }
    if (m_dataVersion >= 0 && version != m_dataVersion)
        schedule();
    m_dataVersion = version;
}
