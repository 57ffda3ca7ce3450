#pragma once

#include "database/database_helper.h"

// Whether the desktop application starts the local server by itself right after start-up, so that
// the tables' QR codes work again after a power cut without anyone opening the settings. Off unless
// the manager turns it on.
class ServerAutoStartService {
public:
    explicit ServerAutoStartService(DatabaseHelper &database = DatabaseHelper::instance());

    bool isEnabled();
    void setEnabled(bool enabled);

private:
    DatabaseHelper &m_database;
};
