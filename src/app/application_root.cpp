#include "app/application_root.h"

#include "app/after_start_up.h"
#include "app/bootstrap.h"
#include "app/servora_app.h"
#include "backups/database_backup_scheduler.h"
#include "backups/database_backup_service.h"
#include "database/database_readers.h"
#include "screens/shell/admin_shell.h"
#include "server/local_server_config_service.h"
#include "server/local_server_runtime_service.h"

ApplicationRoot::ApplicationRoot(const QString &databasePath)
    : m_database(databasePath)
    , m_payments(m_database, m_cashierSync, m_serviceSync)
    , m_silentPayments(m_payments, m_database)
    , m_server(m_database, m_payments, m_silentPayments, m_cashierSync, m_serviceSync, m_stationPresence,
          LocalServerConfigService::configuredPort())
{
}

ApplicationRoot::~ApplicationRoot()
{
    // The reverse of construction. First the readers: no read or picture decoding is left running, nor
    // answer left to deliver, once the window starts going away.
    m_images.setDecodeWorkers(nullptr);
    m_database.stopReaders();
    m_window.reset();
    m_backups.reset();
    // The members follow, last declared first: the image loader (its downloads and pictures), the server
    // (its polling and connections closed), the payment engine, the counters, then the database, which
    // closes the file.
}

AdminContext ApplicationRoot::adminContext()
{
    return {
        m_database, m_payments, m_silentPayments, m_cashierSync, m_serviceSync, m_stationPresence, m_server, m_images};
}

std::unique_ptr<LocalServerRuntimeService> ApplicationRoot::newServerRuntime()
{
    return std::make_unique<LocalServerRuntimeService>(m_server, m_database, LocalServerConfigService(m_database));
}

ServoraApp &ApplicationRoot::openWindow()
{
    if (m_window)
        return *m_window;
    // Pictures are decoded on the database's workers, off the window's event loop.
    m_images.setDecodeWorkers(&m_database.readers().workers());
    m_window = std::make_unique<ServoraApp>(
        new Bootstrap([this] { runStartupSequence(m_database); }), [this] { return new AdminShell(adminContext()); },
        [this](ServoraApp &window) {
            startBackups();
            startServerWithTheApplication(&window, newServerRuntime(), m_database);
        });
    return *m_window;
}

void ApplicationRoot::startBackups()
{
    if (m_backups)
        return;
    m_backups = std::make_unique<DatabaseBackupService>(m_database);
    auto *scheduler = new DatabaseBackupScheduler(*m_backups, m_backups.get());
    scheduler->start();
}
