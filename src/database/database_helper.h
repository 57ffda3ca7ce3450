#pragma once

#include "database/sqlite_connection.h"
#include "database/transaction.h"

#include <QString>

#include <memory>

class DatabaseReaders;

// Owns the one connection to "servora.db": opens it on first use, creates the schema in an empty
// file, migrates a file written by an earlier version, and hands the same connection to everyone.
class DatabaseHelper {
public:
    static constexpr int kSchemaVersion = 11;
    static constexpr const char *kFileName = "servora.db";

    // The owner of the file at `path` (the application's root owns the one of defaultDatabasePath()).
    explicit DatabaseHelper(QString path);
    // A worker's own connection to a file another owner keeps up to date: opened read-only (SQLite
    // refuses any write through it), never creating, migrating or writing the file.
    static std::unique_ptr<DatabaseHelper> reader(QString path);
    ~DatabaseHelper();
    DatabaseHelper(const DatabaseHelper &) = delete;
    DatabaseHelper &operator=(const DatabaseHelper &) = delete;

    // $SERVORA_DATA_DIR/servora.db when set, otherwise the per-user application data folder.
    static QString defaultDatabasePath();

    // The open connection, opening (and creating or migrating) the file on first use. A failed open
    // leaves the file as it was and raises; the next call tries again.
    SqliteConnection &database();
    bool isOpen() const { return m_connection != nullptr; }
    bool isReadOnly() const { return m_readOnly; }
    const QString &path() const { return m_path; }
    // Stops the workers reading the file, then closes the connection.
    void close();

    // The workers that read this file off the event loop, each on a read-only connection of its own;
    // started on first use (from the loop thread), stopped by stopReaders() or close().
    DatabaseReaders &readers();
    // Drops the reads not started, waits for those running; their answers are never delivered.
    void stopReaders();

    // Inserts the demonstration catalogue when no category exists.
    void seedDemoData();

    // The Base64 PNG placeholder given to every demonstration product.
    static const QString &demoImageUri();

private:
    void open();
    void openReader();
    // Journal, durability and cache settings of the connection, applied each time the file is opened.
    static void applyConnectionSettings(SqliteConnection &connection);
    // A checked copy of a file about to be migrated, kept in the backups folder whatever its age.
    void backUpBeforeMigration(SqliteConnection &connection, int version);
    static void onCreate(SqliteConnection &connection, int version);
    static void onUpgrade(SqliteConnection &connection, int oldVersion, int newVersion);
    static void createUpdatedAtTriggers(SqliteConnection &connection);
    // Version 10: the order-to-attempt link and the receipt numbers made unique (schema.h).
    static void upgradeToVersion10(SqliteConnection &connection);
    static void upgradeToVersion11(SqliteConnection &connection);

    QString m_path;
    bool m_readOnly = false;
    std::unique_ptr<SqliteConnection> m_connection;
    std::unique_ptr<DatabaseReaders> m_readers;
};
