#pragma once

#include "database/database_helper.h"

#include <QCoroTask>

#include <optional>

class LocalServerRuntimeService;

// Whether the desktop application starts the local server by itself right after start-up, so that
// the tables' QR codes work again after a power cut without anyone opening the settings. Off unless
// the manager turns it on.
class ServerAutoStartService {
public:
    explicit ServerAutoStartService(DatabaseHelper &database);

    bool isEnabled();
    void setEnabled(bool enabled);

    // When the setting is on, starts the server through `runtime`, exactly as the "Demarrer le serveur"
    // button does; answers whether it is running afterwards. Never throws: a failed start, or a setting
    // that cannot be read, is kept in lastFailure() for the settings screen.
    QCoro::Task<bool> startServerIfEnabled(LocalServerRuntimeService &runtime);

    // Why the start with the application failed, until someone starts or stops the server by hand.
    static const std::optional<QString> &lastFailure();
    static void clearLastFailure();

private:
    DatabaseHelper &m_database;
};
