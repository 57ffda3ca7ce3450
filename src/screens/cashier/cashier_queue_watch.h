#pragma once

#include <QObject>

class CashierDashboardSyncService;
class DatabaseHelper;
class QTimer;

// Tells when the payments waiting at the cashier may have changed: at once when this process writes
// an attempt (the cashier revision moves: a phone ordered, the phone page or the desk decided), and
// within a second when another process on the same file did (SQLite's data version moves). Several
// changes in one turn of the event loop give one signal.
class CashierQueueWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kFilePollMs = 1000;

    CashierQueueWatch(CashierDashboardSyncService &sync, DatabaseHelper &database, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void schedule();
    void pollFile();

    DatabaseHelper &m_database;
    QTimer *m_poll;
    qint64 m_dataVersion = -1;
    bool m_scheduled = false;
};
