#include "database/database_helper.h"

#include "common/clock.h"
#include "common/timestamps.h"
#include "database/database_backup.h"
#include "database/database_readers.h"
#include "database/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

DatabaseHelper::DatabaseHelper(QString path)
    : m_path(std::move(path))
{
}

std::unique_ptr<DatabaseHelper> DatabaseHelper::reader(QString path)
{
    auto helper = std::make_unique<DatabaseHelper>(std::move(path));
    helper->m_readOnly = true;
    return helper;
}

DatabaseHelper::~DatabaseHelper()
{
    close();
}

QString DatabaseHelper::defaultDatabasePath()
{
    const QString override = qEnvironmentVariable("SERVORA_DATA_DIR");
    QString folder = override;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (folder.isEmpty())
            folder = QDir::home().filePath(QStringLiteral(".local/share/servora"));
    }
    return QDir(folder).filePath(QLatin1String(kFileName));
}

SqliteConnection &DatabaseHelper::database()
{
    if (!m_connection) {
        if (m_readOnly)
            openReader();
        else
            open();
    }
    return *m_connection;
}

void DatabaseHelper::close()
{
    // No worker may be reading the file once it is closed (or replaced by a restore).
    stopReaders();
    m_connection.reset();
}

void DatabaseHelper::stopReaders()
{
    m_readers.reset();
}

DatabaseReaders &DatabaseHelper::readers()
{
    if (!m_readers)
        m_readers = std::make_unique<DatabaseReaders>(m_path);
    return *m_readers;
}

void DatabaseHelper::openReader()
{
    auto connection = std::make_unique<SqliteConnection>(m_path, SqliteConnection::Access::ReadOnly);
    // Refused even where the file's permissions would let a write through.
    connection->execute(QStringLiteral("PRAGMA query_only = 1"));
    // As the writer's: long histories read from memory rather than page by page from the file.
    connection->execute(QStringLiteral("PRAGMA cache_size = -32768"));
    connection->query(QStringLiteral("PRAGMA mmap_size = 268435456"));
    m_connection = std::move(connection);
}

void DatabaseHelper::open()
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        throw DatabaseError(
            SQLITE_CANTOPEN, QStringLiteral("Cannot create the data folder %1").arg(info.absolutePath()));
    if (!info.exists()) {
        // The file will hold API keys: readable by its owner only from its very creation.
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DatabaseError(
                SQLITE_CANTOPEN, QStringLiteral("Cannot create %1: %2").arg(m_path, file.errorString()));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
    }

    auto connection = std::make_unique<SqliteConnection>(m_path);
    const int version = connection->userVersion();
    // A file written by a later release (a higher version) is opened as it is: relabelling it would make
    // that release run its own migrations on it again.
    if (version < kSchemaVersion) {
        if (version > 0)
            backUpBeforeMigration(*connection, version);
        Transaction transaction(*connection, Transaction::Mode::Exclusive);
        if (version == 0)
            onCreate(*connection, kSchemaVersion);
        else
            onUpgrade(*connection, version, kSchemaVersion);
        connection->setUserVersion(kSchemaVersion);
        transaction.commit();
    }
    // After the migration: the journal mode is written into the file, which a failed migration leaves
    // exactly as it was.
    applyConnectionSettings(*connection);
    m_connection = std::move(connection);
}

void DatabaseHelper::applyConnectionSettings(SqliteConnection &connection)
{
    // A write-ahead log: a commit appends to the log and syncs it once (the rollback journal costs several
    // syncs per commit), and readers never wait for the writer. synchronous=FULL syncs the log at every
    // commit, so a payment that was answered survives a power cut. The setting is stored in the file.
    connection.query(QStringLiteral("PRAGMA journal_mode = WAL"));
    connection.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    // Every menu request reads the products with their images (tens of kilobytes each): with the default
    // page cache of 2 MB a catalogue of a few megabytes would be read back from the file, page by page,
    // for every request. A larger cache and a memory map keep it in memory.
    connection.execute(QStringLiteral("PRAGMA cache_size = -65536"));
    connection.query(QStringLiteral("PRAGMA mmap_size = 268435456"));
}

void DatabaseHelper::backUpBeforeMigration(SqliteConnection &connection, int version)
{
    const QString target = DatabaseBackup::newCopyPath(
        DatabaseBackup::folderFor(m_path), DatabaseBackup::Kind::BeforeMigration, Clock::now(), version);
    try {
        DatabaseBackup::copyNow(connection, target);
    } catch (const DatabaseError &error) {
        // Migrating without a copy to come back to is not worth the risk: the file stays as it is.
        throw DatabaseError(error.code(),
            QStringLiteral("Sauvegarde avant la mise à jour de la base impossible : %1")
                .arg(QString::fromUtf8(error.what())));
    }
}

void DatabaseHelper::onCreate(SqliteConnection &connection, int)
{
    for (const char *statement : Schema::kCreateTables)
        connection.executeScript(QString::fromLatin1(statement));
    connection.executeScript(QString::fromLatin1(Schema::kCreatePaymentReferenceIndex));
    connection.executeScript(QString::fromLatin1(Schema::kCreateMerchantReferenceIndex));
    connection.executeScript(QString::fromLatin1(Schema::kCreateDayClosings));
    createUpdatedAtTriggers(connection);
    upgradeToVersion10(connection);
    upgradeToVersion11(connection);
}

void DatabaseHelper::upgradeToVersion11(SqliteConnection &connection)
{
    for (const char *statement : Schema::kVersion11)
        connection.executeScript(QString::fromLatin1(statement));
}

void DatabaseHelper::upgradeToVersion10(SqliteConnection &connection)
{
    for (const char *statement : Schema::kVersion10Columns)
        connection.executeScript(QString::fromLatin1(statement));
    for (const char *statement : Schema::kVersion10Backfill)
        connection.executeScript(QString::fromLatin1(statement));
    for (const char *statement : Schema::kVersion10Constraints)
        connection.executeScript(QString::fromLatin1(statement));
}

void DatabaseHelper::onUpgrade(SqliteConnection &connection, int oldVersion, int)
{
    const auto run = [&connection](std::initializer_list<const char *> statements) {
        for (const char *statement : statements)
            connection.executeScript(QString::fromLatin1(statement));
    };
    if (oldVersion < 2)
        run({"ALTER TABLE payment_attempts ADD COLUMN reservation_group_token TEXT",
            "ALTER TABLE payment_attempts ADD COLUMN confirmed_order_id INTEGER",
            "ALTER TABLE payment_attempts ADD COLUMN confirmed_at TEXT"});
    if (oldVersion < 3)
        run({"ALTER TABLE products ADD COLUMN image_uri TEXT", Schema::kMigrationCreateAppSettings});
    if (oldVersion < 4)
        run({"ALTER TABLE payment_attempts ADD COLUMN payment_provider TEXT NOT NULL DEFAULT 'demo'",
            "ALTER TABLE payment_attempts ADD COLUMN notification_token TEXT",
            "ALTER TABLE payment_attempts ADD COLUMN payment_link TEXT",
            "ALTER TABLE payment_attempts ADD COLUMN customer_payment_reference TEXT",
            "ALTER TABLE payment_attempts ADD COLUMN cashier_status TEXT NOT NULL DEFAULT 'pending'",
            "ALTER TABLE payment_attempts ADD COLUMN cashier_action_at TEXT"});
    if (oldVersion < 5)
        run({Schema::kMigrationCreateInventoryHistory});
    if (oldVersion == 5)
        run({"ALTER TABLE inventory_history ADD COLUMN previous_quantity REAL",
            "ALTER TABLE inventory_history ADD COLUMN new_quantity REAL"});
    if (oldVersion < 7)
        run({Schema::kMigrationCreatePaymentTransactions, Schema::kCreatePaymentReferenceIndex,
            Schema::kCreateMerchantReferenceIndex});
    if (oldVersion < 8)
        createUpdatedAtTriggers(connection);
    if (oldVersion < 9)
        run({Schema::kCreateDayClosings});
    if (oldVersion < 10)
        upgradeToVersion10(connection);
    if (oldVersion < 11)
        upgradeToVersion11(connection);
}

void DatabaseHelper::createUpdatedAtTriggers(SqliteConnection &connection)
{
    for (const auto &[table, key] : Schema::kUpdatedAtTriggers) {
        const QString tableName = QString::fromLatin1(table);
        const QString keyColumn = QString::fromLatin1(key);
        connection.executeScript(
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_set_updated_at AFTER UPDATE ON %1 FOR EACH ROW "
                           "BEGIN UPDATE %1 SET updated_at = %3 WHERE %2 = OLD.%2; END")
                .arg(tableName, keyColumn, QLatin1String(Schema::kNowExpression)));
    }
}

const QString &DatabaseHelper::demoImageUri()
{
    static const QString uri
        = QStringLiteral("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mP4/x8AAwAB/"
                         "2+Bq7YAAAAASUVORK5CYII=");
    return uri;
}

void DatabaseHelper::seedDemoData()
{
    SqliteConnection &connection = database();
    const qint64 categoryCount
        = firstIntValueFromQueryResult(connection.query(QStringLiteral("SELECT COUNT(*) FROM categories"))).value_or(0);
    if (categoryCount >= 1)
        return;

    // One statement at a time, outside a transaction: what was inserted before a failure stays.
    const QString now = nowTimestampText();
    const QString insertCategory = QStringLiteral(
        "INSERT INTO categories (name, display_order, is_active, created_at, updated_at) VALUES (?, ?, 1, ?, ?)");
    const qint64 drinks = connection.insert(insertCategory, {QStringLiteral("Boissons"), 1, now, now});
    const qint64 snacks = connection.insert(insertCategory, {QStringLiteral("Snacks"), 2, now, now});
    connection.execute(QStringLiteral("UPDATE categories SET station_id = (SELECT id FROM stations WHERE name = ? "
                                      "AND removed_at IS NULL ORDER BY position LIMIT 1) WHERE id = ?"),
        {QStringLiteral("Bar"), drinks});

    const QString insertTable = QStringLiteral("INSERT INTO tables (name, reference, qr_token, is_active, "
                                               "created_at, updated_at) VALUES (?, ?, ?, 1, ?, ?)");
    connection.insert(
        insertTable, {QStringLiteral("Table 1"), QStringLiteral("T1"), QStringLiteral("mesa-uno-qrzz"), now, now});
    connection.insert(
        insertTable, {QStringLiteral("Table 2"), QStringLiteral("T2"), QStringLiteral("mesa-dos-qrzz"), now, now});

    const QString insertProduct = QStringLiteral(
        "INSERT INTO products (category_id, name, reference, description, image_uri, unit_price, unit, "
        "stock_quantity, is_active, show_in_menu, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?)");
    connection.insert(insertProduct,
        {drinks, QStringLiteral("Coca Cola"), QStringLiteral("COCA-33"), QStringLiteral("Boisson gazeuse 33cl"),
            demoImageUri(), 3500.0, QStringLiteral("bouteille"), 24.0, now, now});
    connection.insert(insertProduct,
        {drinks, QStringLiteral("Gold"), QStringLiteral("GOLD-50"), QStringLiteral("Biere 50cl"), demoImageUri(),
            4000.0, QStringLiteral("bouteille"), 12.0, now, now});
    connection.insert(insertProduct,
        {snacks, QStringLiteral("Frites"), QStringLiteral("FRITES-P"), QStringLiteral("Portion de frites"),
            demoImageUri(), 5000.0, QStringLiteral("portion"), 18.0, now, now});
}
