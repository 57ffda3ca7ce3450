#pragma once

#include "database/database_helper.h"
#include "models/papi_settings.h"

// Loads and saves the mobile-money settings in `app_settings`.
class PapiSettingsService {
public:
    explicit PapiSettingsService(DatabaseHelper &database);

    // Missing rows take their defaults; test mode is on unless stored as "0", mobile money on only as "1".
    PapiSettings load();
    // Writes all nine keys, trimmed, at one timestamp in one transaction.
    void save(const PapiSettings &settings);

private:
    DatabaseHelper &m_database;
};
