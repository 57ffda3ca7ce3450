/*
 * Launches the optional server start as a coroutine, without blocking the caller.
 */
#include "app/after_start_up.h"

#include "server/local_server_runtime_service.h"
#include "server/server_auto_start_service.h"

#include <QCoroTask>

namespace {

// Taking the runtime by value keeps it in the coroutine's frame across the wait; `database` is
// only referenced.
QCoro::Task<bool> startIfEnabled(std::unique_ptr<LocalServerRuntimeService> runtime, DatabaseHelper &database)
{
    co_return co_await ServerAutoStartService(database).startServerIfEnabled(*runtime);
}

} // namespace

void startServerWithTheApplication(
    QObject *owner, std::unique_ptr<LocalServerRuntimeService> runtime, DatabaseHelper &database)
{
    QCoro::connect(startIfEnabled(std::move(runtime), database), owner, [](bool) {});
}
