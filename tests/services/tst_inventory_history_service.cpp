/*
 * Checks the inventory history: how far back entries are kept, when older ones are deleted, and
 * how a range of days is listed. The retention is a number of months held in the application
 * settings; subtracting it from the current time gives the cut-off below which entries are purged.
 * Saving the retention, the explicit cleanup and listing all trigger that purge, so the tests that
 * depend on it fix the clock first and insert rows straight into the table.
 */
#include "common/clock.h"
#include "database/app_settings.h"
#include "services/inventory_history_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

namespace {

// Writes the row directly, with the timestamp given as text, so a test can place an entry at an
// exact millisecond in the past. The quantities are QVariant so that a null one can be stored as
// SQL NULL.
void insertHistory(SqlExecutor &db, const QString &recordedAt, const QString &item, double adjustment = 1,
    const QVariant &previous = 0.0, const QVariant &updated = 1.0, const QString &category = {})
{
    db.insert(
        QStringLiteral("INSERT INTO inventory_history (product_id, category_name, item_name, adjustment, "
                       "previous_quantity, new_quantity, recorded_at, created_at) VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
        {category, item, adjustment, previous, updated, recordedAt, recordedAt});
}

// Reads the table itself instead of calling listEntries, which would purge rows and blur what the
// tested call had deleted. The order is that of insertion.
QStringList itemNames(SqlExecutor &db)
{
    QStringList names;
    for (const Row &row : db.query(QStringLiteral("SELECT item_name FROM inventory_history ORDER BY id")))
        names << row.value(0).toString();
    return names;
}

} // namespace

class TestInventoryHistoryService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void subtractMonths_data();
    void subtractMonths();
    void loadRetentionMonths_data();
    void loadRetentionMonths();
    void saveRetentionMonthsRefusesBelowOne();
    void saveRetentionMonthsStoresAndPurges();
    void cleanupKeepsTheCutOffRow();
    void listEntriesCoversWholeDays();
    void listEntriesMapsRows();
    void listEntriesRefusesAnInvertedRange();
    void listEntriesPurgesFirst();
};

void TestInventoryHistoryService::subtractMonths_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDateTime>("expected");

    const auto at = [](int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
    };
    // February 2026 has no 31st, so the day falls back to the 28th; the time of day is kept.
    QTest::addRow("31 March - 1 clamps to 28 February") << at(2026, 3, 31, 10, 15) << 1 << at(2026, 2, 28, 10, 15);
    QTest::addRow("15 January - 12 is the year before") << at(2026, 1, 15) << 12 << at(2025, 1, 15);
    QTest::addRow("31 May - 3 clamps to 28 February") << at(2026, 5, 31) << 3 << at(2026, 2, 28);
    // Two months before January is November of the previous year, and the 31st becomes the 30th.
    // The time stays at the last millisecond of the day.
    QTest::addRow("across the year boundary")
        << at(2026, 1, 31, 23, 59, 59, 999) << 2 << at(2025, 11, 30, 23, 59, 59, 999);
    // 2024 is a leap year, so the 29th exists and nothing is clamped.
    QTest::addRow("leap February kept") << at(2024, 3, 29, 8) << 1 << at(2024, 2, 29, 8);
    QTest::addRow("zero months") << at(2026, 7, 4, 1, 2, 3, 4) << 0 << at(2026, 7, 4, 1, 2, 3, 4);
}

void TestInventoryHistoryService::subtractMonths()
{
    QFETCH(QDateTime, from);
    QFETCH(int, months);
    QFETCH(QDateTime, expected);
    QCOMPARE(InventoryHistoryService::subtractMonths(from, months), expected);
}

void TestInventoryHistoryService::loadRetentionMonths_data()
{
    QTest::addColumn<QVariant>("stored"); // null: no row
    QTest::addColumn<int>("expected");

    QTest::addRow("nothing stored") << QVariant() << 12;
    QTest::addRow("not a number") << QVariant(QStringLiteral("abc")) << 12;
    // A retention below one month is treated like a missing one, since zero would expire entries
    // as soon as they are recorded.
    QTest::addRow("zero") << QVariant(QStringLiteral("0")) << 12;
    QTest::addRow("negative") << QVariant(QStringLiteral("-2")) << 12;
    QTest::addRow("empty") << QVariant(QStringLiteral("")) << 12;
    // Not cut down to 2: anything that is not a whole number gives the default.
    QTest::addRow("decimal") << QVariant(QStringLiteral("2.5")) << 12;
    QTest::addRow("three") << QVariant(QStringLiteral("3")) << 3;
}

void TestInventoryHistoryService::loadRetentionMonths()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);

    TestDatabase db;
    const QString key = QLatin1String(AppSettings::kInventoryHistoryRetentionMonths);
    // A null value means that no row is written, which is a different case from the empty text.
    if (!stored.isNull())
        AppSettings::write(db.connection(), key, stored.toString());
    InventoryHistoryService service(db.helper());
    QCOMPARE(service.loadRetentionMonths(), expected);
    // A value that does not parse is not rewritten.
    QCOMPARE(
        AppSettings::read(db.connection(), key), stored.isNull() ? std::nullopt : std::optional(stored.toString()));
}

void TestInventoryHistoryService::saveRetentionMonthsRefusesBelowOne()
{
    TestDatabase db;
    const ScopedFixedClock clock(QDateTime(QDate(2026, 3, 31), QTime(10, 15)));
    // Years older than any cut-off used here. It would vanish in a purge, so finding it afterwards
    // shows that the refusal came before any deletion.
    insertHistory(db.connection(), QStringLiteral("2020-01-01T00:00:00.000"), QStringLiteral("ancien"));
    InventoryHistoryService service(db.helper());

    QCOMPARE(fixture::stateErrorOf([&] { service.saveRetentionMonths(0); }),
        QStringLiteral("La retention doit etre d au moins 1 mois."));
    // The refused value must not have been stored either.
    QCOMPARE(
        AppSettings::read(db.connection(), QLatin1String(AppSettings::kInventoryHistoryRetentionMonths)), std::nullopt);
    QCOMPARE(itemNames(db.connection()), QStringList {QStringLiteral("ancien")});
}

void TestInventoryHistoryService::saveRetentionMonthsStoresAndPurges()
{
    TestDatabase db;
    // The 31st is chosen so that three months back has to be clamped to the end of February.
    const ScopedFixedClock clock(QDateTime(QDate(2026, 5, 31), QTime(9, 0)));
    insertHistory(db.connection(), QStringLiteral("2026-02-27T09:00:00.000"), QStringLiteral("trop vieux"));
    insertHistory(db.connection(), QStringLiteral("2026-03-01T09:00:00.000"), QStringLiteral("garde"));
    InventoryHistoryService service(db.helper());

    service.saveRetentionMonths(3); // cut-off 28 February 09:00
    QCOMPARE(AppSettings::read(db.connection(), QLatin1String(AppSettings::kInventoryHistoryRetentionMonths)),
        std::optional(QStringLiteral("3")));
    // The row of 27 February lies before the cut-off and is gone; the one of 1 March remains.
    QCOMPARE(itemNames(db.connection()), QStringList {QStringLiteral("garde")});
}

// One month before 31 March 10:15 is 28 February 10:15. A row at exactly that time is kept and one
// a millisecond older is deleted, so the purge must compare strictly.
void TestInventoryHistoryService::cleanupKeepsTheCutOffRow()
{
    TestDatabase db;
    AppSettings::write(
        db.connection(), QLatin1String(AppSettings::kInventoryHistoryRetentionMonths), QStringLiteral("1"));
    const ScopedFixedClock clock(QDateTime(QDate(2026, 3, 31), QTime(10, 15)));
    insertHistory(db.connection(), QStringLiteral("2026-02-28T10:14:59.999"), QStringLiteral("avant"));
    insertHistory(db.connection(), QStringLiteral("2026-02-28T10:15:00.000"), QStringLiteral("limite"));
    insertHistory(db.connection(), QStringLiteral("2026-03-30T08:00:00.000"), QStringLiteral("recent"));

    // The retention comes from the setting written above; no argument is passed.
    InventoryHistoryService(db.helper()).cleanupExpiredEntries();
    QCOMPARE(itemNames(db.connection()), (QStringList {QStringLiteral("limite"), QStringLiteral("recent")}));
}

void TestInventoryHistoryService::listEntriesCoversWholeDays()
{
    TestDatabase db;
    const ScopedFixedClock clock(QDateTime(QDate(2026, 6, 20), QTime(12, 0)));
    insertHistory(db.connection(), QStringLiteral("2026-06-04T23:59:59.999"), QStringLiteral("veille"));
    // Inserted before the midnight row and at the same time as "soir bis", so the listing must
    // sort by time and keep insertion order for equal times.
    insertHistory(db.connection(), QStringLiteral("2026-06-05T18:00:00.000"), QStringLiteral("soir"));
    insertHistory(db.connection(), QStringLiteral("2026-06-05T00:00:00.000"), QStringLiteral("minuit"));
    insertHistory(db.connection(), QStringLiteral("2026-06-05T18:00:00.000"), QStringLiteral("soir bis"));
    // The last millisecond of the day belongs to it; the next row, at midnight, belongs to the day
    // after.
    insertHistory(db.connection(), QStringLiteral("2026-06-05T23:59:59.999"), QStringLiteral("dernier"));
    insertHistory(db.connection(), QStringLiteral("2026-06-06T00:00:00.000"), QStringLiteral("lendemain"));

    InventoryHistoryService service(db.helper());
    QStringList names;
    // Both bounds are the same date, which must cover that day from 00:00 up to 23:59:59.999.
    for (const InventoryHistoryEntry &entry : service.listEntries(QDate(2026, 6, 5), QDate(2026, 6, 5)))
        names << entry.itemName;
    QCOMPARE(names,
        (QStringList {
            QStringLiteral("minuit"), QStringLiteral("soir"), QStringLiteral("soir bis"), QStringLiteral("dernier")}));

    // Widening the range by a day on each side brings in the two rows left out above, so all six
    // come back.
    QCOMPARE(service.listEntries(QDate(2026, 6, 4), QDate(2026, 6, 6)).size(), 6);
}

void TestInventoryHistoryService::listEntriesMapsRows()
{
    TestDatabase db;
    const ScopedFixedClock clock(QDateTime(QDate(2026, 6, 20), QTime(12, 0)));
    // Category and item are stored with outer blanks, which the mapping has to remove.
    insertHistory(db.connection(), QStringLiteral("2026-06-05T18:05:09.250"), QStringLiteral("  Coca "), -4, 24.0, 20.0,
        QStringLiteral(" Boissons "));
    // Both quantities are NULL here and must become std::nullopt, not zero.
    insertHistory(db.connection(), QStringLiteral("2026-06-05T19:00:00.000"), QString(), 0.5, QVariant(), QVariant());

    const QList<InventoryHistoryEntry> entries
        = InventoryHistoryService(db.helper()).listEntries(QDate(2026, 6, 5), QDate(2026, 6, 5));
    QCOMPARE(entries.size(), 2);
    // The timestamp text is read back with its milliseconds, as local time.
    QCOMPARE(entries[0].recordedAt, QDateTime(QDate(2026, 6, 5), QTime(18, 5, 9, 250)));
    QCOMPARE(entries[0].categoryName, QStringLiteral("Boissons"));
    QCOMPARE(entries[0].itemName, QStringLiteral("Coca"));
    QCOMPARE(entries[0].adjustment, -4.0);
    QCOMPARE(entries[0].previousQuantity, std::optional(24.0));
    QCOMPARE(entries[0].newQuantity, std::optional(20.0));
    QCOMPARE(entries[1].categoryName, QString());
    QCOMPARE(entries[1].itemName, QString());
    QCOMPARE(entries[1].previousQuantity, std::nullopt);
    QCOMPARE(entries[1].newQuantity, std::nullopt);
}

void TestInventoryHistoryService::listEntriesRefusesAnInvertedRange()
{
    TestDatabase db;
    InventoryHistoryService service(db.helper());
    try {
        // The end lies one day before the start. The refusal is an ArgumentError naming the
        // parameter at fault, not the StateError used for a bad retention.
        service.listEntries(QDate(2026, 6, 6), QDate(2026, 6, 5));
        QFAIL("an inverted range must be refused");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.argumentName(), QStringLiteral("to"));
        QCOMPARE(error.message(), QStringLiteral("La date de fin doit etre posterieure ou egale a la date de debut."));
    }
}

// No retention is stored, so the default of 12 months applies and the cut-off is 20 June 2025 at
// 12:00. Both rows fall inside the requested month, so only the purge can explain why one of them
// is missing.
void TestInventoryHistoryService::listEntriesPurgesFirst()
{
    TestDatabase db;
    const ScopedFixedClock clock(QDateTime(QDate(2026, 6, 20), QTime(12, 0)));
    insertHistory(db.connection(), QStringLiteral("2025-06-19T12:00:00.000"), QStringLiteral("expire"));
    insertHistory(db.connection(), QStringLiteral("2025-06-21T12:00:00.000"), QStringLiteral("garde"));

    const QList<InventoryHistoryEntry> entries
        = InventoryHistoryService(db.helper()).listEntries(QDate(2025, 6, 1), QDate(2025, 6, 30));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].itemName, QStringLiteral("garde"));
    // Counts the table itself: the expired row was deleted, not just left out of the result.
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("inventory_history")), 1);
}

QTEST_GUILESS_MAIN(TestInventoryHistoryService)
#include "tst_inventory_history_service.moc"
