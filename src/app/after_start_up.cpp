#include "app/after_start_up.h"

#include "backups/database_backup_scheduler.h"
#include "backups/database_backup_service.h"
#include "server/local_server_config_service.h"
#include "server/local_server_runtime_service.h"
#include "server/server_auto_start_service.h"

#include <QCoroTask>

#include <memory>

namespace {

// The runtime lives as long as its start, whatever happens to the window meanwhile.
QCoro::Task<bool> startServerWithTheApplication(DatabaseHelper &database, LocalHttpServerService &server)
{
    auto runtime = std::make_unique<LocalServerRuntimeService>(server, database, LocalServerConfigService(database));
    co_return co_await ServerAutoStartService(database).startServerIfEnabled(*runtime);
}

} // namespace

void scheduleBackups(QObject *owner, DatabaseHelper &database)
{
    auto *backups = new DatabaseBackupService(database, owner);
    auto *scheduler = new DatabaseBackupScheduler(*backups, backups);
    scheduler->start();
}

void runAfterStartUp(QObject *owner, DatabaseHelper &database, LocalHttpServerService &server)
{
    scheduleBackups(owner, database);
    QCoro::connect(startServerWithTheApplication(database, server), owner, [](bool) {});
}
