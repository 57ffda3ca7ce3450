/*
 * Runs the start-up steps once, on a later turn of the event loop, turning any exception into a
 * text kept for whoever listens to finished().
 */
#include "app/bootstrap.h"

#include "common/errors.h"
#include "database/database_helper.h"
#include "services/inventory_history_service.h"

#include <QTimer>

void runStartupSequence(DatabaseHelper &database)
{
    database.database();
    database.seedDemoData();
    InventoryHistoryService(database).cleanupExpiredEntries();
}

Bootstrap::Bootstrap(Steps steps, QObject *parent)
    : QObject(parent)
    , m_steps(std::move(steps))
{
}

void Bootstrap::start()
{
    if (m_started)
        return;
    m_started = true;
    // Let the window paint its loading screen before the database work begins.
    QTimer::singleShot(0, this, &Bootstrap::run);
}

void Bootstrap::run()
{
    try {
        m_steps();
    } catch (const std::exception &error) {
        m_error = describeError(error);
    } catch (...) {
        m_error = QStringLiteral("Unknown error");
    }
    // Set before the signal, so that a slot reading isFinished() or error() sees the final
    // outcome.
    m_finished = true;
    Q_EMIT finished();
}
