/*
 * Stores the auto-start switch as a text setting and, when it is on, starts the server through the
 * runtime service. The outcome is judged by whether the server runs afterwards, and a failure's
 * text goes into one note shared by the whole process. That note outlives the service object,
 * which is why it can be read and cleared through static methods.
 */
#include "server/server_auto_start_service.h"

#include "common/errors.h"
#include "database/app_settings.h"
#include "server/local_server_runtime_service.h"

namespace {

std::optional<QString> &failureNote()
{
    static std::optional<QString> note;
    return note;
}

} // namespace

ServerAutoStartService::ServerAutoStartService(DatabaseHelper &database)
    : m_database(database)
{
}

bool ServerAutoStartService::isEnabled()
{
    // A missing setting counts as off, and so does any text other than "1" once trimmed, such as
    // "true".
    const auto value = AppSettings::read(m_database.database(), QString::fromLatin1(AppSettings::kServerAutoStart));
    return value && value->trimmed() == QLatin1String("1");
}

void ServerAutoStartService::setEnabled(bool enabled)
{
    AppSettings::write(m_database.database(), QString::fromLatin1(AppSettings::kServerAutoStart),
        enabled ? QStringLiteral("1") : QStringLiteral("0"));
}

// `runtime` is held by reference across the suspension, so it must outlive the task.
QCoro::Task<bool> ServerAutoStartService::startServerIfEnabled(LocalServerRuntimeService &runtime)
{
    try {
        // When the switch is off, an earlier failure note is left as it was.
        if (!isEnabled())
            co_return false;
    } catch (const std::exception &error) {
        failureNote() = describeError(error);
        co_return false;
    }
    co_await runtime.startServer(); // never throws: a failure lands in errorMessage()
    if (!runtime.isRunning()) {
        failureNote() = runtime.errorMessage().value_or(QStringLiteral("Le serveur n'a pas démarré."));
        co_return false;
    }
    failureNote().reset();
    co_return true;
}

const std::optional<QString> &ServerAutoStartService::lastFailure()
{
    return failureNote();
}

void ServerAutoStartService::clearLastFailure()
{
    failureNote().reset();
}
