/*
 * Tests how DatabaseHelper creates, migrates, protects and configures an SQLite file, and what its
 * demo data and integer reader give. The migration tests write a file with createFileAtVersion,
 * open it through DatabaseHelper, whose database() call does the work or throws, then read the
 * result with plain SQL. Fresh files come from TestDatabase and serve as the reference that
 * migrated files must match. The name lists in the anonymous namespace are shared by both kinds of
 * test, so a schema change has to reach them as well as the fixture. Tests that depend on the time
 * in a file name fix the Clock before the first open.
 */
#include "common/clock.h"
#include "common/timestamps.h"
#include "database/app_settings.h"
#include "database/database_helper.h"
#include "database/schema.h"
#include "support/test_database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

#include <sqlite3.h>

namespace {

// Lists the schema objects of one type ("table", "index" or "trigger") in name order, so the
// result can be compared directly with the sorted constants below. The NOT LIKE filter drops what
// SQLite adds by itself: sqlite_sequence, which comes with AUTOINCREMENT, and the sqlite_autoindex
// entries that back UNIQUE columns. Without it those names would turn up in the comparisons.
QStringList names(SqliteConnection &connection, const char *type)
{
    QStringList result;
    for (const Row &row :
        connection.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                                        "'sqlite_%' ORDER BY name"),
            {QString::fromLatin1(type)}))
        result << row.value(0).toString();
    return result;
}

QStringList columns(SqliteConnection &connection, const QString &table)
{
    QStringList result;
    for (const Row &row :
        connection.query(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table}))
        result << row.value(0).toString();
    return result;
}

// Reads the main database file only, not a journal or write-ahead log beside it. A file that
// cannot be opened gives an empty array, so a file that has vanished differs from the non-empty
// content a test read earlier.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Writes a database file as an older release of the application left it at `version`.
void createFileAtVersion(const QString &path, int version)
{
    // The connection lives only as long as this function, so the caller opens or reads the file
    // after this writer has gone. The tables below are the version-1 base; the later blocks add to
    // them cumulatively, so version 4 runs the base and then the blocks for 2, 3 and 4.
    SqliteConnection connection(path);
    connection.executeScript(QStringLiteral(R"(
        CREATE TABLE categories (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
            display_order INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1,
            created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
        CREATE TABLE tables (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, reference TEXT,
            qr_token TEXT NOT NULL UNIQUE, is_active INTEGER NOT NULL DEFAULT 1,
            created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
        CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, category_id INTEGER NOT NULL,
            name TEXT NOT NULL, reference TEXT NOT NULL, description TEXT, unit_price REAL NOT NULL, unit TEXT,
            stock_quantity REAL NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1,
            show_in_menu INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
        CREATE TABLE stock_reservations (id INTEGER PRIMARY KEY AUTOINCREMENT,
            reservation_token TEXT NOT NULL UNIQUE, product_id INTEGER NOT NULL, quantity REAL NOT NULL,
            status TEXT NOT NULL, expires_at TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
        CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, order_number TEXT NOT NULL UNIQUE,
            table_id INTEGER NOT NULL, order_date TEXT NOT NULL, service_status TEXT NOT NULL,
            payment_status TEXT NOT NULL, subtotal REAL NOT NULL DEFAULT 0, total REAL NOT NULL DEFAULT 0,
            payment_reference TEXT, receipt_number TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
        CREATE TABLE order_items (id INTEGER PRIMARY KEY AUTOINCREMENT, order_id INTEGER NOT NULL,
            product_id INTEGER, product_reference TEXT NOT NULL, product_name TEXT NOT NULL,
            quantity REAL NOT NULL, unit_price REAL NOT NULL, total REAL NOT NULL,
            service_status TEXT NOT NULL, served_at TEXT);
        CREATE TABLE payment_attempts (id INTEGER PRIMARY KEY AUTOINCREMENT, attempt_token TEXT NOT NULL UNIQUE,
            table_id INTEGER NOT NULL, amount REAL NOT NULL, status TEXT NOT NULL, provider_reference TEXT,
            error_message TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, expires_at TEXT);
        CREATE TABLE payment_attempt_items (id INTEGER PRIMARY KEY AUTOINCREMENT,
            payment_attempt_id INTEGER NOT NULL, product_id INTEGER NOT NULL, product_reference TEXT NOT NULL,
            product_name TEXT NOT NULL, quantity REAL NOT NULL, unit_price REAL NOT NULL, total REAL NOT NULL);
        INSERT INTO categories (name, created_at, updated_at) VALUES ('Boissons', '2025-01-01T10:00:00.000',
            '2025-01-01T10:00:00.000');
        INSERT INTO payment_attempts (attempt_token, table_id, amount, status, created_at, updated_at)
            VALUES ('attempt-1', 1, 3500, 'accepted', '2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000');
    )"));
    // Row 'attempt-1' is already in the table when these columns arrive, so they must accept NULL
    // or have a default: SQLite refuses to add a NOT NULL column without one. The same holds for
    // the later ALTER statements.
    if (version >= 2)
        connection.executeScript(QStringLiteral("ALTER TABLE payment_attempts ADD COLUMN reservation_group_token TEXT;"
                                                "ALTER TABLE payment_attempts ADD COLUMN confirmed_order_id INTEGER;"
                                                "ALTER TABLE payment_attempts ADD COLUMN confirmed_at TEXT;"));
    if (version >= 3)
        connection.executeScript(
            QStringLiteral("ALTER TABLE products ADD COLUMN image_uri TEXT;"
                           "CREATE TABLE app_settings (setting_key TEXT PRIMARY KEY, setting_value TEXT NOT NULL,"
                           " updated_at TEXT NOT NULL);"
                           "INSERT INTO app_settings VALUES ('papi_provider', 'MVOLA', '2025-01-01T10:00:00.000');"));
    // The two NOT NULL columns carry defaults, which 'attempt-1' takes at once: 'demo' and
    // 'pending'. For files below version 4 the migration has to produce the same two values, and
    // migratesEveryOlderVersion checks that it does.
    if (version >= 4)
        connection.executeScript(
            QStringLiteral("ALTER TABLE payment_attempts ADD COLUMN payment_provider TEXT NOT NULL DEFAULT 'demo';"
                           "ALTER TABLE payment_attempts ADD COLUMN notification_token TEXT;"
                           "ALTER TABLE payment_attempts ADD COLUMN payment_link TEXT;"
                           "ALTER TABLE payment_attempts ADD COLUMN customer_payment_reference TEXT;"
                           "ALTER TABLE payment_attempts ADD COLUMN cashier_status TEXT NOT NULL DEFAULT 'pending';"
                           "ALTER TABLE payment_attempts ADD COLUMN cashier_action_at TEXT;"));
    // The one block tested with == instead of >=. Version 5 had inventory_history without the two
    // quantity columns, and version 6 creates the table with them, so running both blocks would
    // create it twice and fail. The row inserted here lets the tests see what an existing line
    // looks like once those columns are added.
    if (version == 5)
        connection.executeScript(QStringLiteral(
            "CREATE TABLE inventory_history (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER,"
            " category_name TEXT NOT NULL, item_name TEXT NOT NULL, adjustment REAL NOT NULL,"
            " recorded_at TEXT NOT NULL, created_at TEXT NOT NULL);"
            "INSERT INTO inventory_history (product_id, category_name, item_name, adjustment, recorded_at,"
            " created_at) VALUES (1, 'Boissons', 'Coca', 5, '2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000');"));
    // Creates the wider table directly and leaves it empty. Only a version-5 file has an inventory
    // row to carry through the migration.
    if (version >= 6)
        connection.executeScript(QStringLiteral(
            "CREATE TABLE inventory_history (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER,"
            " category_name TEXT NOT NULL, item_name TEXT NOT NULL, adjustment REAL NOT NULL,"
            " previous_quantity REAL, new_quantity REAL, recorded_at TEXT NOT NULL, created_at TEXT NOT NULL);"));
    if (version >= 7)
        connection.executeScript(QStringLiteral(
            "CREATE TABLE payment_transactions (id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " webhook_request_uuid TEXT NOT NULL UNIQUE, webhook_received_at TEXT, payment_status TEXT,"
            " payment_method TEXT, currency TEXT, display_currency TEXT, amount REAL, estimated_amount REAL,"
            " fee REAL, client_name TEXT, description TEXT, merchant_payment_reference TEXT,"
            " payment_reference TEXT, notification_token TEXT, message TEXT, payer_email TEXT,"
            " payer_phone TEXT, raw_payload TEXT NOT NULL, processing_error TEXT, processed_at TEXT,"
            " created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
            "CREATE INDEX idx_payment_transactions_payment_reference ON payment_transactions(payment_reference);"
            "CREATE INDEX idx_payment_transactions_merchant_reference ON "
            "payment_transactions(merchant_payment_reference);"));
    // From here on the fixture also holds business rows. They are added after the triggers, so the
    // UPDATE of payment_attempts below already fires one, and that row's updated_at becomes the
    // current time instead of the 2025 value.
    if (version >= 8) {
        // Lists the eight tables that have an updated_at column at this version; order_items,
        // payment_attempt_items and inventory_history have none. The key is passed along because
        // app_settings is keyed by setting_key instead of id. The arg() call replaces %1 and %2
        // wherever they occur and leaves the strftime codes such as %Y alone, as they are not
        // numbered markers.
        for (const auto &[table, key] : {std::pair {"categories", "id"}, {"tables", "id"}, {"products", "id"},
                 {"stock_reservations", "id"}, {"orders", "id"}, {"payment_attempts", "id"},
                 {"payment_transactions", "id"}, {"app_settings", "setting_key"}})
            connection.executeScript(
                QStringLiteral("CREATE TRIGGER %1_set_updated_at AFTER UPDATE ON %1 FOR EACH ROW BEGIN UPDATE %1 "
                               "SET updated_at = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime') WHERE %2 = OLD.%2; "
                               "END")
                    .arg(QLatin1String(table), QLatin1String(key)));
        // A day of business: a table, a paid order made from a cashier payment.
        connection.executeScript(QStringLiteral(R"(
            INSERT INTO tables (name, qr_token, created_at, updated_at) VALUES ('Terrasse', 'terrasse-qr',
                '2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000');
            INSERT INTO orders (order_number, table_id, order_date, service_status, payment_status, subtotal, total,
                payment_reference, created_at, updated_at) VALUES ('CMD-1', 1, '2025-01-01T12:00:00.000', 'served',
                'accepted', 3500, 3500, 'PAY-1', '2025-01-01T12:00:00.000', '2025-01-01T12:00:00.000');
            UPDATE payment_attempts SET payment_provider = 'manual', confirmed_order_id = 1, cashier_status = 'confirmed';
        )"));
    }
    // CMD-1 is the only order when the unfiltered UPDATE runs, so it alone gets the number, and
    // CMD-2 then repeats it. No payment attempt names CMD-2 as its confirmed order, so the
    // migration tests expect its payment link to stay NULL.
    if (version >= 9) {
        // Version 9: the closings; and, as it allowed, two orders of one day with the same receipt number,
        // the first made from the payment above.
        connection.executeScript(QStringLiteral(R"(
            CREATE TABLE day_closings (id INTEGER PRIMARY KEY AUTOINCREMENT, closing_day TEXT NOT NULL UNIQUE,
                paid_order_count INTEGER NOT NULL, total_revenue REAL NOT NULL, cash_total REAL NOT NULL,
                declared_mobile_total REAL NOT NULL, mvola_total REAL NOT NULL, orange_money_total REAL NOT NULL,
                airtel_money_total REAL NOT NULL, other_total REAL NOT NULL, counted_cash REAL NOT NULL,
                cash_difference REAL NOT NULL, note TEXT NOT NULL, closed_at TEXT NOT NULL, created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL);
            UPDATE orders SET receipt_number = 'RCP-20250101-12345';
            INSERT INTO orders (order_number, table_id, order_date, service_status, payment_status, subtotal, total,
                payment_reference, receipt_number, created_at, updated_at) VALUES ('CMD-2', 1,
                '2025-01-01T12:30:00.000', 'served', 'accepted', 4000, 4000, 'PAY-2', 'RCP-20250101-12345',
                '2025-01-01T12:30:00.000', '2025-01-01T12:30:00.000');
        )"));
    }
    if (version >= 10) {
        // Version 10 as its release wrote it; then a service in progress: a products in two categories, an
        // order still to serve with a line of each and a line whose product is gone.
        for (const char *statement : Schema::kVersion10Columns)
            connection.executeScript(QString::fromLatin1(statement));
        // Works on the rows of the earlier blocks, so it must follow the new columns.
        for (const char *statement : Schema::kVersion10Backfill)
            connection.executeScript(QString::fromLatin1(statement));
        // Applied after the backfill, so the older rows, among them the two orders that share a
        // receipt number, have been through it before these statements run.
        for (const char *statement : Schema::kVersion10Constraints)
            connection.executeScript(QString::fromLatin1(statement));
        // The tests rely on the identifiers this produces. Categories are Boissons 1 and Plats 2,
        // products Coca 1 and Frites 2, and CMD-3 is order 3 after CMD-1 and CMD-2. The order
        // lines get ids 1 to 4: one served line on order 1, then three pending lines on order 3,
        // the last with a NULL product_id. Their totals add up to the order's: 5000 + 3500 + 3500
        // = 12000.
        connection.executeScript(QStringLiteral(R"(
            INSERT INTO categories (name, created_at, updated_at) VALUES ('Plats', '2025-01-01T10:00:00.000',
                '2025-01-01T10:00:00.000');
            INSERT INTO products (category_id, name, reference, unit_price, created_at, updated_at) VALUES
                (1, 'Coca', 'COCA', 3500, '2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000'),
                (2, 'Frites', 'FRITES', 5000, '2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000');
            INSERT INTO order_items (order_id, product_id, product_reference, product_name, quantity, unit_price,
                total, service_status, served_at) VALUES (1, 1, 'COCA', 'Coca', 1, 3500, 3500, 'served',
                '2025-01-01T12:10:00.000');
            INSERT INTO orders (order_number, table_id, order_date, service_status, payment_status, subtotal, total,
                payment_reference, receipt_number, created_at, updated_at) VALUES ('CMD-3', 1,
                '2025-01-02T19:00:00.000', 'pending', 'accepted', 12000, 12000, 'PAY-3', 'RCP-20250102-00001',
                '2025-01-02T19:00:00.000', '2025-01-02T19:00:00.000');
            INSERT INTO order_items (order_id, product_id, product_reference, product_name, quantity, unit_price,
                total, service_status) VALUES (3, 2, 'FRITES', 'Frites', 1, 5000, 5000, 'pending'),
                (3, 1, 'COCA', 'Coca', 1, 3500, 3500, 'pending'),
                (3, NULL, 'OLD', 'Ancien plat', 1, 3500, 3500, 'pending');
        )"));
    }
    // Stamps the file with its version, once the content for that version is complete. Without
    // this the file would keep user_version 0, whatever tables it holds.
    connection.setUserVersion(version);
}

// Must stay in alphabetical order, as names() sorts its result and the lists are compared element
// by element. The same goes for the two lists below.
const QStringList kTables = {"app_settings", "categories", "day_closings", "inventory_history", "order_items", "orders",
    "payment_attempt_items", "payment_attempts", "payment_transactions", "products", "stations", "stock_reservations",
    "tables"};
// Holds only the indexes made by a CREATE INDEX statement. A UNIQUE column gets its index from
// SQLite under a sqlite_ name, which names() filters out.
const QStringList kIndexes = {"idx_order_items_order", "idx_order_items_station", "idx_orders_payment_attempt",
    "idx_orders_receipt_number", "idx_payment_transactions_merchant_reference",
    "idx_payment_transactions_payment_reference", "idx_stations_fallback"};
// A trigger that is missing after a migration changes no column, so the comparison of columns
// would not notice it. Comparing this list does.
const QStringList kTriggers = {"app_settings_set_updated_at", "categories_set_updated_at",
    "orders_receipt_duplicate_insert", "orders_receipt_duplicate_update", "orders_set_updated_at",
    "payment_attempts_set_updated_at", "payment_transactions_set_updated_at", "products_set_updated_at",
    "stations_fallback_kept", "stations_set_updated_at", "stock_reservations_set_updated_at", "tables_set_updated_at"};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. The tests here share no member state: each makes its own files, so one can be run alone by
// name.
class TestDatabaseHelper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshFileHasTheWholeSchema();
    void freshFileIsPrivateToItsOwner();
    void triggersRewriteUpdatedAt();
    void migratesEveryOlderVersion_data();
    void migratesEveryOlderVersion();
    void failedMigrationLeavesTheFileUnchanged();
    void migrationKeepsACopyOfTheOldFile();
    void aVersion8FileGainsTheClosingsAndKeepsItsDay();
    void aVersion9FileKeepsItsReceiptsAndLinksItsOrders();
    void aVersion10FileRoutesEveryLineItKeeps();
    void noMigrationWithoutItsCopy();
    void fileThatIsNotADatabaseIsNeverOverwritten();
    void aFileFromALaterReleaseIsOpenedAsItIs();
    void twoConnectionsWriteTheSameFile();
    void connectionSettings_data();
    void connectionSettings();
    void demoDataIsInsertedOnce();
    void demoDataReturnsOnlyWhenNoCategoryIsLeft();
    void firstIntValue_data();
    void firstIntValue();
    void dataDirectoryOverride();
};

void TestDatabaseHelper::freshFileHasTheWholeSchema()
{
    TestDatabase db;
    SqliteConnection &connection = db.connection();
    // Reading the version through the connection shows that creating the schema also stamped it. A
    // fresh file left at 0 would look like an unversioned one at the next start.
    QCOMPARE(connection.userVersion(), DatabaseHelper::kSchemaVersion);
    QCOMPARE(names(connection, "table"), kTables);
    QCOMPARE(names(connection, "index"), kIndexes);
    QCOMPARE(names(connection, "trigger"), kTriggers);
    // Here the order of columns counts too, unlike in migratesEveryOlderVersion, which sorts both
    // sides before comparing.
    QCOMPARE(columns(connection, QStringLiteral("payment_attempts")),
        QStringList({"id", "attempt_token", "table_id", "amount", "status", "provider_reference", "payment_provider",
            "notification_token", "payment_link", "customer_payment_reference", "cashier_status", "cashier_action_at",
            "reservation_group_token", "confirmed_order_id", "confirmed_at", "error_message", "created_at",
            "updated_at", "expires_at"}));
    QCOMPARE(columns(connection, QStringLiteral("inventory_history")),
        QStringList({"id", "product_id", "category_name", "item_name", "adjustment", "previous_quantity",
            "new_quantity", "recorded_at", "created_at"}));
    // Defaults written by SQLite use the local-time millisecond form.
    connection.execute(QStringLiteral("INSERT INTO categories (name) VALUES ('X')"));
    // No filter is needed: a fresh file has no categories before the demo data is seeded, so the
    // row just inserted is the only one.
    const QString createdAt
        = connection.query(QStringLiteral("SELECT created_at FROM categories")).front().value(0).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                 .match(createdAt)
                 .hasMatch(),
        qPrintable(createdAt));
}

// Checks the permissions of the file on disk. Owner read and write alone (0600) passes, while 0644
// fails on the group and other read flags. Execute flags are not looked at.
void TestDatabaseHelper::freshFileIsPrivateToItsOwner()
{
    TestDatabase db;
    const QFile::Permissions permissions = QFile(db.filePath()).permissions();
    QVERIFY(permissions & QFile::ReadOwner);
    QVERIFY(!(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
}

void TestDatabaseHelper::triggersRewriteUpdatedAt()
{
    TestDatabase db;
    db.seedDemoData();
    SqliteConnection &connection = db.connection();
    // The statement sets updated_at itself, so the test shows that the trigger has the last word:
    // it runs after the UPDATE and replaces the written value.
    connection.execute(QStringLiteral("UPDATE products SET stock_quantity = 3, updated_at = 'written by hand' "
                                      "WHERE reference = 'COCA-33'"));
    const QString updatedAt
        = connection.query(QStringLiteral("SELECT updated_at FROM products WHERE reference = 'COCA-33'"))
              .front()
              .value(0)
              .toString();
    QVERIFY(updatedAt != QLatin1String("written by hand"));
    // The trigger's time comes from the computer's clock, so it is compared with
    // QDateTime::currentDateTime() and given a minute of margin. Since the distance is absolute, a
    // trigger writing UTC would fail wherever local time is an hour or more away from it.
    QVERIFY(qAbs(parseTimestamp(updatedAt).secsTo(QDateTime::currentDateTime())) < 60);

    // The key of app_settings is its text key.
    connection.execute(QStringLiteral("INSERT INTO app_settings VALUES ('k', 'v', 'old')"));
    // The INSERT above fires no update trigger, so the row still says 'old' until this statement
    // changes it. A trigger written with id as the key could not work here, as the table has no
    // such column.
    connection.execute(QStringLiteral("UPDATE app_settings SET setting_value = 'w' WHERE setting_key = 'k'"));
    QVERIFY(connection.query(QStringLiteral("SELECT updated_at FROM app_settings")).front().value(0).toString()
        != QLatin1String("old"));
}

void TestDatabaseHelper::migratesEveryOlderVersion_data()
{
    QTest::addColumn<int>("version");
    // One row per version that createFileAtVersion can write. A new schema version needs a new
    // block there and a higher bound here, or files of the release before it go untested.
    for (int version = 1; version <= 10; ++version)
        QTest::addRow("version %d", version) << version;
}

void TestDatabaseHelper::migratesEveryOlderVersion()
{
    QFETCH(int, version);
    // Declared before the helper, so it is destroyed after it: the database is closed before the
    // folder is deleted. The other tests that use a temporary folder keep the same order.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    createFileAtVersion(path, version);

    DatabaseHelper helper(path);
    // The constructor only takes the path; this call opens the file and runs the migration. A
    // migration error would therefore surface here.
    SqliteConnection &connection = helper.database();
    QCOMPARE(connection.userVersion(), DatabaseHelper::kSchemaVersion);
    QCOMPARE(names(connection, "table"), kTables);
    QCOMPARE(names(connection, "index"), kIndexes);
    QCOMPARE(names(connection, "trigger"), kTriggers);

    // Every table has the columns of a fresh file (order aside: migrations append).
    TestDatabase fresh;
    // Compares with a database created on the spot instead of a written list, so a column added to
    // the fresh schema but forgotten in a migration step fails here without any change to the
    // test. Only names are compared, not types, defaults or constraints.
    for (const QString &table : kTables) {
        QStringList migrated = columns(connection, table);
        QStringList expected = columns(fresh.connection(), table);
        migrated.sort();
        expected.sort();
        QCOMPARE(migrated, expected);
    }

    // The rows survive, and columns added later carry their defaults (a version-8 file wrote its own).
    const Rows attempts = connection.query(
        QStringLiteral("SELECT attempt_token, payment_provider, cashier_status FROM payment_attempts"));
    QCOMPARE(attempts.size(), size_t(1));
    QCOMPARE(attempts.front().value(0).toString(), QStringLiteral("attempt-1"));
    // The expected value depends on where the column came from. A version-2 file has no
    // payment_provider, so the migration adds it with 'demo'; a version-5 file got the same
    // default from the fixture; from version 8 on the fixture's own UPDATE wrote 'manual'. The
    // cashier status below follows the same pattern, with 'pending' and 'confirmed'.
    QCOMPARE(attempts.front().value(1).toString(), version >= 8 ? QStringLiteral("manual") : QStringLiteral("demo"));
    QCOMPARE(
        attempts.front().value(2).toString(), version >= 8 ? QStringLiteral("confirmed") : QStringLiteral("pending"));
    QCOMPARE(connection.query(QStringLiteral("SELECT name FROM categories")).front().value(0).toString(),
        QStringLiteral("Boissons"));
    // Files below version 3 have no app_settings table, so there is no value to carry over.
    if (version >= 3)
        QCOMPARE(AppSettings::read(connection, QStringLiteral("papi_provider")), QStringLiteral("MVOLA"));
    // This is the one version with an inventory row written before the quantity columns existed.
    // The earlier quantity is unknown for it, so it must read as NULL and not as 0, which would be
    // a real stock level.
    if (version == 5) {
        const Row row
            = connection.query(QStringLiteral("SELECT item_name, previous_quantity FROM inventory_history")).front();
        QCOMPARE(row.value(0).toString(), QStringLiteral("Coca"));
        QVERIFY(row.value(1).isNull());
    }

    // The triggers work on the migrated file too.
    connection.execute(QStringLiteral("UPDATE categories SET name = 'Drinks'"));
    QVERIFY(connection.query(QStringLiteral("SELECT updated_at FROM categories")).front().value(0).toString()
        != QLatin1String("2025-01-01T10:00:00.000"));
}

// Covers a migration that breaks in the middle: the error must reach the caller, the helper must
// not stay open on a half-migrated file, and the file must be what it was before, byte for byte.
void TestDatabaseHelper::failedMigrationLeavesTheFileUnchanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    createFileAtVersion(path, 3);
    {
        // A column that the version-4 step adds already exists: that step fails half-way.
        SqliteConnection connection(path);
        // In the fixture's order for version 4, payment_link comes after payment_provider and
        // notification_token. A step that adds them in that order has already changed the table
        // when it meets the duplicate name, so there is something to roll back.
        connection.executeScript(QStringLiteral("ALTER TABLE payment_attempts ADD COLUMN payment_link TEXT"));
    }
    // Read after the extra column is in place and its connection is gone, so this is exactly the
    // state the helper finds.
    const QByteArray before = fileBytes(path);

    DatabaseHelper helper(path);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, helper.database());
    QVERIFY(!helper.isOpen());
    // Compared before `check` opens the file, so that second connection cannot affect the result.
    QCOMPARE(fileBytes(path), before);
    SqliteConnection check(path);
    QCOMPARE(check.userVersion(), 3);
    // The version number alone would not show a partial change; a leftover column from the failed
    // step would.
    QVERIFY(!columns(check, QStringLiteral("payment_attempts")).contains(QStringLiteral("notification_token")));
}

void TestDatabaseHelper::migrationKeepsACopyOfTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    createFileAtVersion(path, 5);
    // The copy's name contains the date and time, so the clock is fixed before database() is
    // called. With 15 December 2026 at 03:00 the stamp is 20261215-030000, and the suffix v5 is
    // the version before the update, not the new one.
    ScopedFixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(3, 0)));

    DatabaseHelper helper(path);
    QCOMPARE(helper.database().userVersion(), DatabaseHelper::kSchemaVersion);
    const QDir backups(dir.filePath(QStringLiteral("backups")));
    const QString name = QStringLiteral("servora-20261215-030000-avant-migration-v5.db");
    // Hidden files are listed too, so a temporary or leftover file next to the copy makes the
    // comparison fail as well.
    QCOMPARE(backups.entryList(QDir::Files | QDir::Hidden), QStringList {name});
    // The mask covers the group and other permission bits, which must all be clear. The copy holds
    // the same data as the database, so it has to be as private.
    QCOMPARE(QFile::permissions(backups.filePath(name)) & 0x0077, QFileDevice::Permissions());

    // The copy holds the file as version 5 left it.
    {
        // The inner block ends this connection before the folder is listed again below; an open
        // connection may keep side files next to the database, and they would be counted as extra
        // copies.
        SqliteConnection old(backups.filePath(name));
        QCOMPARE(old.userVersion(), 5);
        QVERIFY(!columns(old, QStringLiteral("inventory_history")).contains(QStringLiteral("previous_quantity")));
        QCOMPARE(old.query(QStringLiteral("SELECT item_name FROM inventory_history")).front().value(0).toString(),
            QStringLiteral("Coca"));
        // SQLite answers with the single row 'ok' when it finds no damage. The checks above read
        // only two tables, while this one covers the whole file.
        QCOMPARE(old.query(QStringLiteral("PRAGMA integrity_check")).front().value(0).toString(), QStringLiteral("ok"));
    }

    // A current file is not copied again when opened later.
    helper.close();
    // Moves the clock a day ahead (86,400,000 ms). A second copy would be stamped 20261216 and
    // show up as another entry; at an unchanged time it could take the first one's name and go
    // unnoticed.
    Clock::advance(24 * 3600 * 1000);
    // After close() the same helper opens the file again, now at the current version, so no
    // migration is due and no copy is expected.
    helper.database();
    QCOMPARE(backups.entryList(QDir::Files | QDir::Hidden), QStringList {name});

    // Nor is a brand new one.
    TestDatabase fresh;
    // Checks that the folder itself is absent, which is stricter than finding it empty.
    QVERIFY(!QFileInfo::exists(QDir(fresh.folder()).filePath(QStringLiteral("backups"))));
}

void TestDatabaseHelper::aVersion8FileGainsTheClosingsAndKeepsItsDay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    createFileAtVersion(path, 8);
    ScopedFixedClock clock(QDateTime(QDate(2026, 3, 14), QTime(23, 0)));

    DatabaseHelper helper(path);
    SqliteConnection &connection = helper.database();
    QCOMPARE(connection.userVersion(), DatabaseHelper::kSchemaVersion);
    // Order matters in this comparison. The table made by the version-9 block of
    // createFileAtVersion ends with updated_at; refund_due_total stands after it, where a column
    // added later lands.
    QCOMPARE(columns(connection, QStringLiteral("day_closings")),
        QStringList({"id", "closing_day", "paid_order_count", "total_revenue", "cash_total", "declared_mobile_total",
            "mvola_total", "orange_money_total", "airtel_money_total", "other_total", "counted_cash", "cash_difference",
            "note", "closed_at", "created_at", "updated_at", "refund_due_total"}));
    // A count gives one row even for an empty table, so front() has something to return. The
    // earlier order must not produce a closing by itself.
    QCOMPARE(connection.query(QStringLiteral("SELECT COUNT(*) FROM day_closings")).front().value(0).toInt(), 0);

    // The order and the payment that made it are there as version 8 left them.
    const Row order = connection
                          .query(QStringLiteral("SELECT o.order_number, o.total, a.payment_provider FROM orders o "
                                                "JOIN payment_attempts a ON a.confirmed_order_id = o.id"))
                          .front();
    // The join goes through confirmed_order_id, which the fixture set to 1, so it also shows that
    // the order kept its identifier: with a new one the attempt would point nowhere.
    QCOMPARE(order.value(0).toString(), QStringLiteral("CMD-1"));
    QCOMPARE(order.value(1).toDouble(), 3500.0);
    QCOMPARE(order.value(2).toString(), QStringLiteral("manual"));

    // The copy taken before the update is the version-8 file, order included.
    const QDir backups(dir.filePath(QStringLiteral("backups")));
    const QString name = QStringLiteral("servora-20260314-230000-avant-migration-v8.db");
    QCOMPARE(backups.entryList(QDir::Files | QDir::Hidden), QStringList {name});
    SqliteConnection old(backups.filePath(name));
    QCOMPARE(old.userVersion(), 8);
    // Together with the version number, this shows that the copy was made before the first change
    // to the schema and not during or after the migration.
    QVERIFY(!names(old, "table").contains(QStringLiteral("day_closings")));
    QCOMPARE(old.query(QStringLiteral("SELECT order_number FROM orders")).front().value(0).toString(),
        QStringLiteral("CMD-1"));
}

void TestDatabaseHelper::aVersion9FileKeepsItsReceiptsAndLinksItsOrders()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    createFileAtVersion(path, 9);
    DatabaseHelper helper(path);
    SqliteConnection &connection = helper.database();
    QCOMPARE(connection.userVersion(), DatabaseHelper::kSchemaVersion);

    // Every order is kept with its receipt number, the duplicate included; the order made from a payment
    // now names it.
    const Rows orders = connection.query(QStringLiteral(
        "SELECT order_number, receipt_number, receipt_duplicate, payment_attempt_id FROM orders ORDER BY id"));
    QCOMPARE(orders.size(), size_t(2));
    QCOMPARE(orders[0].value(1).toString(), QStringLiteral("RCP-20250101-12345"));
    QCOMPARE(orders[1].value(1).toString(), QStringLiteral("RCP-20250101-12345"));
    // The first order to hold the number has mark 0 and the later one a mark other than 0, here 2.
    // The mark is what tells the pair apart, since both keep the same receipt number.
    QCOMPARE(orders[0].value(2).toLongLong(), 0);
    QCOMPARE(orders[1].value(2).toLongLong(), 2);
    // The link now runs from order to payment. Attempt 1 had confirmed_order_id 1, so order 1 gets
    // payment_attempt_id 1; no attempt names order 2, so its link is NULL and not 0.
    QCOMPARE(orders[0].value(3).toLongLong(), 1);
    QVERIFY(orders[1].value(3).isNull());

    // The four values bound to it are, in order, the order number, the receipt number, the payment
    // attempt and the duplicate mark.
    const QString insert = QStringLiteral(
        "INSERT INTO orders (order_number, table_id, order_date, service_status, payment_status, receipt_number, "
        "payment_attempt_id, receipt_duplicate, created_at, updated_at) VALUES (?, 1, '2025-01-02T12:00:00.000', "
        "'pending', 'accepted', ?, ?, ?, '2025-01-02T12:00:00.000', '2025-01-02T12:00:00.000')");
    // A new order cannot take a receipt number already given, nor a payment that already has its order,
    // nor set the mark the migration keeps for the old duplicates.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        connection.execute(insert, {QStringLiteral("CMD-3"), QStringLiteral("RCP-20250101-12345"), QVariant(), 0}));
    // The receipt number is new here, so the refusal can only come from payment 1, which already
    // belongs to CMD-1. The same number goes through below with payment 2.
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, connection.execute(insert, {QStringLiteral("CMD-3"), QStringLiteral("RCP-20250102-1"), 1, 0}));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        connection.execute(insert, {QStringLiteral("CMD-3"), QStringLiteral("RCP-20250101-12345"), QVariant(), 9}));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        connection.execute(QStringLiteral("UPDATE orders SET receipt_duplicate = 0 WHERE order_number = 'CMD-2'")));
    // Orders without payment or receipt stay possible, as many as needed.
    connection.execute(insert, {QStringLiteral("CMD-3"), QVariant(), QVariant(), 0});
    connection.execute(insert, {QStringLiteral("CMD-4"), QVariant(), QVariant(), 0});
    // No payment attempt 2 exists. The insert still passes because foreign keys are not enforced,
    // as connectionSettings checks.
    connection.execute(insert, {QStringLiteral("CMD-5"), QStringLiteral("RCP-20250102-1"), 2, 0});
    // Two migrated orders and three new ones, with none of the refused rows left behind.
    QCOMPARE(connection.query(QStringLiteral("SELECT COUNT(*) FROM orders")).front().value(0).toInt(), 5);
}

void TestDatabaseHelper::aVersion10FileRoutesEveryLineItKeeps()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    createFileAtVersion(path, 10);
    DatabaseHelper helper(path);
    SqliteConnection &connection = helper.database();
    QCOMPARE(connection.userVersion(), DatabaseHelper::kSchemaVersion);

    // The two first stations, "Cuisine" the fallback; no category names a station yet.
    const Rows stations = connection.query(
        QStringLiteral("SELECT id, name, is_fallback, amber_minutes, red_minutes, access_token FROM stations ORDER BY "
                       "position"));
    QCOMPARE(stations.size(), size_t(2));
    QCOMPARE(stations[0].value("name").toString(), QStringLiteral("Cuisine"));
    QCOMPARE(stations[0].value("is_fallback").toInt(), 1);
    QCOMPARE(stations[1].value("name").toString(), QStringLiteral("Bar"));
    QCOMPARE(stations[1].value("is_fallback").toInt(), 0);
    QCOMPARE(stations[1].value("amber_minutes").toInt(), 10);
    QCOMPARE(stations[1].value("red_minutes").toInt(), 20);
    // The migration creates both stations, so a token written as a constant would be the same in
    // each. Here they must differ.
    QVERIFY(stations[0].value("access_token").toString() != stations[1].value("access_token").toString());
    // Read from the row instead of assumed to be 1, and used below as the expected station and for
    // the new line.
    const qint64 kitchen = stations[0].value("id").toLongLong();

    // Every line kept with its identifier, routed, served or still to prepare since its order was made.
    const Rows lines = connection.query(QStringLiteral("SELECT id, order_id, product_name, station_id, prep_state, "
                                                       "queued_at, served_at FROM order_items ORDER BY id"));
    // One line from CMD-1 and three from CMD-3. The line without a product counts too: it must not
    // be lost through a join to products.
    QCOMPARE(lines.size(), size_t(4));
    const QStringList states = {"served", "queued", "queued", "queued"};
    // Index i corresponds to line id i + 1, as the query sorts by id. All four lines go to the
    // fallback station, since no category names one yet: Coca and Frites despite their different
    // categories, and the line whose product is gone.
    for (size_t i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines[i].value("id").toLongLong(), qint64(i + 1));
        QCOMPARE(lines[i].value("station_id").toLongLong(), kitchen);
        QCOMPARE(lines[i].value("prep_state").toString(), states[qsizetype(i)]);
    }
    // A queued line takes its time from its order, CMD-3, and not from the moment of the
    // migration. Otherwise an order already waiting would appear to have just come in.
    QCOMPARE(lines[1].value("queued_at").toString(), QStringLiteral("2025-01-02T19:00:00.000"));
    QCOMPARE(lines[0].value("served_at").toString(), QStringLiteral("2025-01-01T12:10:00.000"));

    // No line without a station, no second fallback, no removed fallback.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        connection.execute(QStringLiteral("INSERT INTO order_items (order_id, product_reference, product_name, "
                                          "quantity, unit_price, total, service_status) VALUES (3, 'X', 'X', 1, 1, 1, "
                                          "'pending')")));
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, connection.execute(QStringLiteral("UPDATE stations SET is_fallback = 1 WHERE name = 'Bar'")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
        connection.execute(QStringLiteral("UPDATE stations SET removed_at = 'x' WHERE name = 'Cuisine'")));
    // A new line's identifier follows the kept ones.
    const qint64 next = connection.insert(
        QStringLiteral("INSERT INTO order_items (order_id, product_reference, product_name, quantity, unit_price, "
                       "total, service_status, station_id) VALUES (3, 'X', 'X', 1, 1, 1, 'pending', ?)"),
        {kitchen});
    // Four lines were kept, so the next identifier is 5. The refused insert above used up no
    // number, as SQLite undoes the whole statement when it fails.
    QCOMPARE(next, qint64(5));
}

void TestDatabaseHelper::noMigrationWithoutItsCopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    createFileAtVersion(path, 5);
    const QByteArray before = fileBytes(path);
    {
        // Something that is not a folder stands where the copies go.
        QFile blocker(dir.filePath(QStringLiteral("backups")));
        // Creates an empty plain file named "backups", so a folder of that name can neither be
        // created nor written to. It is closed at the end of the block, before the helper starts.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    DatabaseHelper helper(path);
    // Written out instead of using QVERIFY_THROWS_EXCEPTION because the message is checked as
    // well. The handler takes DatabaseError only, so an exception of another type is not mistaken
    // for the expected one.
    try {
        helper.database();
        QFAIL("the migration ran without a copy");
    } catch (const DatabaseError &error) {
        // The text has an accented letter, so what() is decoded as UTF-8 before the comparison.
        // Only the start is checked; the cause that may follow it can vary.
        QVERIFY2(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Sauvegarde avant la mise à jour")),
            error.what());
    }
    QVERIFY(!helper.isOpen());
    // The copy is a condition of the migration: when it cannot be made, not one byte of the old
    // file may change.
    QCOMPARE(fileBytes(path), before);
}

void TestDatabaseHelper::fileThatIsNotADatabaseIsNeverOverwritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    QByteArray garbage(8192, 'x');
    // SQLite recognises a database by the fixed text at the start of its header, so this first
    // line is enough for a refusal. The content must not be empty: SQLite takes an empty file for
    // a new database and would accept it.
    garbage.prepend("these are the venue's notes, not a database\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    DatabaseHelper helper(path);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, helper.database());
    // The error alone is not enough. A helper that reacted by creating a new database in place of
    // the file would destroy the content, and this comparison would show it.
    QCOMPARE(fileBytes(path), garbage);
}

void TestDatabaseHelper::aFileFromALaterReleaseIsOpenedAsItIs()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    {
        SqliteConnection connection(path);
        connection.executeScript(QStringLiteral("CREATE TABLE future (x); PRAGMA user_version = 11;"));
    }
    for (int opening = 0; opening < 2; ++opening) {
        DatabaseHelper helper(path);
        QCOMPARE(helper.database().userVersion(), 11);
        QCOMPARE(names(helper.database(), "table"), QStringList({"future"}));
    }
}

void TestDatabaseHelper::twoConnectionsWriteTheSameFile()
{
    // The desktop window and "servora --serve" on one file: while one writes, the other waits for the
    // lock instead of failing at once, and a lock held too long is named in plain French.
    TestDatabase db;
    const QString path = db.helper().path();
    // Two cases, in milliseconds. At 300 the lock is released well within the 5000 timeout, so the
    // write waits and succeeds; at 1500 the timeout is only 200, so the write gives up while the
    // lock is still held.
    for (const int holdMs : {300, 1500}) {
        std::atomic<bool> locked = false;
        std::thread other([&] {
            SqliteConnection connection(path);
            // IMMEDIATE takes the write lock at once; a plain BEGIN would wait until the first
            // write.
            connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
            connection.execute(QStringLiteral("INSERT INTO categories (name) VALUES ('Autre processus')"));
            // Set only when the lock is held and the row written. The main thread waits for it
            // below; without that it could write first and never meet the lock.
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            connection.execute(QStringLiteral("COMMIT"));
        });
        while (!locked)
            std::this_thread::yield();
        SqliteConnection &connection = db.connection();
        sqlite3_busy_timeout(connection.handle(), holdMs < 1000 ? 5000 : 200);
        QElapsedTimer waited;
        waited.start();
        // Keeps the error for later instead of checking it in the handler. The check macros leave
        // the function when they fail, and destroying a std::thread that has not been joined ends
        // the whole program, so no check may come before join().
        std::optional<DatabaseError> failure;
        try {
            connection.execute(QStringLiteral("INSERT INTO categories (name) VALUES ('Caisse')"));
        } catch (const DatabaseError &error) {
            failure = error;
        }
        const qint64 elapsed = waited.elapsed();
        // Puts back the 5000 ms that connectionSettings expects of a connection, so the short
        // timeout does not last beyond this pass.
        sqlite3_busy_timeout(connection.handle(), 5000);
        other.join();
        if (holdMs < 1000) {
            QVERIFY2(!failure, failure ? failure->what() : "");
            // Shows that the write really waited. The other thread's 300 ms may start a little
            // before the timer does, so only half of it, 150 ms, is required.
            QVERIFY(elapsed >= holdMs / 2);
        } else {
            QVERIFY(failure);
            // The low byte is the primary result code and the higher bits give the detail.
            // SQLITE_BUSY_SNAPSHOT, for example, is 517, and 517 & 0xff is 5, which is
            // SQLITE_BUSY.
            QCOMPARE(failure->code() & 0xff, SQLITE_BUSY);
            QVERIFY2(QString::fromUtf8(failure->what())
                         .startsWith(QStringLiteral("La base de données est occupée par un autre programme")),
                failure->what());
        }
    }
    // The other thread commits its row in both passes and 'Caisse' is written only in the first,
    // so 2 + 1 = 3. A fourth row would mean that the write reported as failed had gone through.
    QCOMPARE(*firstIntValueFromQueryResult(db.connection().query(
                 QStringLiteral("SELECT COUNT(*) FROM categories WHERE name IN ('Autre processus', 'Caisse')"))),
        3);
}

void TestDatabaseHelper::connectionSettings_data()
{
    QTest::addColumn<QString>("pragma");
    QTest::addColumn<QString>("expected");
    QTest::addRow("write-ahead log") << "journal_mode"
                                     << "wal";
    // In SQLite's numbering 2 is FULL.
    QTest::addRow("every commit synced") << "synchronous"
                                         << "2";
    QTest::addRow("foreign keys as declared only") << "foreign_keys"
                                                   << "0";
    QTest::addRow("waits for another process") << "busy_timeout"
                                               << "5000";
    // A negative cache_size is an amount in KiB instead of a number of pages: 65536 KiB is 64 MiB.
    QTest::addRow("page cache") << "cache_size"
                                << "-65536";
    // Given in bytes: 256 × 1024 × 1024 = 268435456, or 256 MiB.
    QTest::addRow("memory map") << "mmap_size"
                                << "268435456";
}

void TestDatabaseHelper::connectionSettings()
{
    QFETCH(QString, pragma);
    QFETCH(QString, expected);
    const auto valueOf = [&pragma](SqliteConnection &connection) {
        return connection.query(QStringLiteral("PRAGMA ") + pragma).front().value(0).toString();
    };
    TestDatabase db;
    QCOMPARE(valueOf(db.connection()), expected);
    // Opened again, as at the next start, and for a file migrated from an earlier version.
    db.helper().close();
    // The write-ahead log mode is stored in the file, but the other settings belong to the
    // connection and return to SQLite's defaults when it closes. They must be applied at each
    // opening, which is what this second reading checks.
    QCOMPARE(valueOf(db.connection()), expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    createFileAtVersion(path, 7);
    DatabaseHelper migrated(path);
    // A migrated file takes another path through the helper than a fresh one, and it has to end
    // with the same settings.
    QCOMPARE(valueOf(migrated.database()), expected);
    QCOMPARE(migrated.database().userVersion(), DatabaseHelper::kSchemaVersion);
}

void TestDatabaseHelper::demoDataIsInsertedOnce()
{
    TestDatabase db;
    db.seedDemoData();
    // The second call must change nothing. If it inserted again, the counts below would double, or
    // a UNIQUE column such as qr_token would make it fail.
    db.seedDemoData();
    SqliteConnection &connection = db.connection();
    const auto count = [&](const char *table) {
        return *firstIntValueFromQueryResult(
            connection.query(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)));
    };
    QCOMPARE(count("categories"), 2);
    QCOMPARE(count("tables"), 2);
    QCOMPARE(count("products"), 3);
    // Seeding sets stock quantities but leaves no inventory line and no stored setting.
    QCOMPARE(count("inventory_history"), 0);
    QCOMPARE(count("app_settings"), 0);

    const Rows products = connection.query(QStringLiteral(
        "SELECT p.name, p.reference, p.unit_price, p.stock_quantity, p.unit, c.name, p.image_uri FROM products p "
        "JOIN categories c ON c.id = p.category_id ORDER BY p.id"));
    QCOMPARE(products.at(1).value(0).toString(), QStringLiteral("Gold"));
    QCOMPARE(products.at(1).value(2).toDouble(), 4000.0);
    QCOMPARE(products.at(2).value(5).toString(), QStringLiteral("Snacks"));
    QCOMPARE(products.at(2).value(3).toDouble(), 18.0);
    const QString uri = products.at(0).value(6).toString();
    QVERIFY(uri.startsWith(QLatin1String("data:image/png;base64,")));
    // The prefix checked above is 22 characters long, so mid(22) leaves only the Base64 part.
    const QByteArray png = QByteArray::fromBase64(uri.mid(22).toLatin1());
    QCOMPARE(png.size(), 68);
    // The escape ends after 89 because P is not a hexadecimal digit, so the literal is the byte
    // 0x89 followed by "PNG", the start of the PNG signature.
    QVERIFY(png.startsWith("\x89PNG"));
    QCOMPARE(connection.query(QStringLiteral("SELECT qr_token FROM tables ORDER BY id")).at(1).value(0).toString(),
        QStringLiteral("mesa-dos-qrzz"));
}

void TestDatabaseHelper::demoDataReturnsOnlyWhenNoCategoryIsLeft()
{
    TestDatabase db;
    db.seedDemoData();
    SqliteConnection &connection = db.connection();
    // Leaves one category and no products or tables. This separates the possible conditions: empty
    // products or tables must not bring the demo data back while a category remains.
    connection.executeScript(QStringLiteral("DELETE FROM products; DELETE FROM tables; DELETE FROM categories "
                                            "WHERE name = 'Snacks';"));
    db.seedDemoData();
    QCOMPARE(*firstIntValueFromQueryResult(connection.query(QStringLiteral("SELECT COUNT(*) FROM products"))), 0);

    connection.executeScript(QStringLiteral("DELETE FROM categories"));
    db.seedDemoData();
    // Products and tables were already empty, so these counts show only what the last call
    // inserted: the full set again.
    QCOMPARE(*firstIntValueFromQueryResult(connection.query(QStringLiteral("SELECT COUNT(*) FROM products"))), 3);
    QCOMPARE(*firstIntValueFromQueryResult(connection.query(QStringLiteral("SELECT COUNT(*) FROM tables"))), 2);
    // Identifiers are never reused.
    QVERIFY(*firstIntValueFromQueryResult(connection.query(QStringLiteral("SELECT MIN(id) FROM categories"))) > 2);
}

// Separates "no value" from zero: no row, NULL and text that is not a number all give an empty
// result. Where `present` is false the expected number is only a filler and is not compared.
void TestDatabaseHelper::firstIntValue_data()
{
    QTest::addColumn<QString>("sql");
    // Qt Test checks the type of each value against its column, so the numbers in the rows are
    // written as qint64(...); a plain int would not match.
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("present");
    QTest::addRow("no row") << "SELECT 1 WHERE 0" << qint64(0) << false;
    QTest::addRow("null") << "SELECT NULL" << qint64(0) << false;
    QTest::addRow("whole number") << "SELECT 42" << qint64(42) << true;
    // The fraction is cut off, not rounded: 3.9 gives 3, and in the next row -3.9 gives -3, where
    // rounding down would give -4.
    QTest::addRow("real truncated") << "SELECT 3.9" << qint64(3) << true;
    QTest::addRow("negative real towards zero") << "SELECT -3.9" << qint64(-3) << true;
    QTest::addRow("decimal text") << "SELECT '12'" << qint64(12) << true;
    QTest::addRow("other text") << "SELECT 'abc'" << qint64(0) << false;
    QTest::addRow("count") << "SELECT COUNT(*) FROM (SELECT 1 UNION SELECT 2)" << qint64(2) << true;
}

void TestDatabaseHelper::firstIntValue()
{
    QFETCH(QString, sql);
    QFETCH(qint64, expected);
    QFETCH(bool, present);
    TestDatabase db;
    const auto value = firstIntValueFromQueryResult(db.connection().query(sql));
    // Checked before the value is read, because dereferencing an empty optional is undefined.
    QCOMPARE(value.has_value(), present);
    if (present)
        QCOMPARE(*value, expected);
}

void TestDatabaseHelper::dataDirectoryOverride()
{
    QTemporaryDir dir;
    // Set for the whole process, so it is cleared below before the path without an override is
    // checked.
    qputenv("SERVORA_DATA_DIR", dir.path().toUtf8());
    QCOMPARE(DatabaseHelper::defaultDatabasePath(), dir.filePath(QStringLiteral("servora.db")));
    qunsetenv("SERVORA_DATA_DIR");
    // The folder in front of the name depends on the platform and the user, so only the file name
    // and the fact that the path is absolute are checked.
    QVERIFY(DatabaseHelper::defaultDatabasePath().endsWith(QLatin1String("/servora.db")));
    QVERIFY(QDir::isAbsolutePath(DatabaseHelper::defaultDatabasePath()));
}

// Supplies a main() with a QCoreApplication, which is enough because no test opens a window. The
// moc file is included after it because a Q_OBJECT class declared in a .cpp file needs its
// generated code in the same source file.
QTEST_GUILESS_MAIN(TestDatabaseHelper)
#include "tst_database_helper.moc"
