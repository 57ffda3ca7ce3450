#pragma once

#include "database/database_helper.h"

#include <QString>

#include <optional>

// Puts a copy of the database back in place of the current file, while Servora is not running. The copy
// must be a Servora database whose integrity check passes and whose schema this program knows (a later
// start migrates an older one as usual). The current file is first set aside as a dated copy in the
// backups folder, so a restore can itself be undone.
class DatabaseRestoreService {
public:
    struct Outcome {
        QString restoredFrom;
        int schemaVersion = 0;
        qint64 orderCount = 0;
        std::optional<QString> setAside; // absent when there was no current file
    };

    explicit DatabaseRestoreService(DatabaseHelper &database);

    // The lock a running Servora holds beside the database file.
    static QString lockFilePathFor(const QString &databasePath);

    // Raises StateError, with the reason in French and nothing changed, when the copy is refused or
    // Servora is running on this file.
    Outcome restore(const QString &file);

private:
    struct Candidate {
        int schemaVersion = 0;
        qint64 orderCount = 0;
    };
    static Candidate inspect(const QString &file);
    QString setCurrentAside();

    DatabaseHelper &m_database;
};
