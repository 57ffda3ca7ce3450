/*
 * Exercises database backups on real SQLite files: taking a copy while orders are written,
 * checking it, naming it, pruning old ones and deciding when the next is due. The copying tests
 * build a TestDatabase, start the service's coroutine and wait for its path or its error text
 * through TestAwait, then look at the backups folder. The scheduler tests drive the same service
 * and follow it through two signals, one for a check and one for a finished copy. Time comes from
 * the fixed Clock, shared by the whole process, so a test sets it before each step whose file name
 * or age matters.
 */
#include "backups/database_backup_scheduler.h"
#include "backups/database_backup_service.h"
#include "common/clock.h"
#include "common/timestamps.h"
#include "database/database_backup.h"
#include "database/transaction.h"
#include "support/await_task.h"
#include "support/corrupt_database.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// File names carry local time to the second, so this moment gives the 20261215-153000 expected
// throughout. It has no milliseconds, which a name could not give back.
const QDateTime kNow(QDate(2026, 12, 15), QTime(15, 30), Qt::LocalTime);

struct Line {
    qint64 productId;
    const char *reference;
    const char *name;
    double quantity;
    double unitPrice;
};
// The lines come to 2 x 3500 + 1 x 4000 + 3 x 5000 = 26000. Whole numbers like these are exact in
// a double, so an order's total can later be compared with SUM(total) without a tolerance.
const Line kLines[] {
    {1, "COCA-33", "Coca Cola", 2, 3500},
    {2, "GOLD-50", "Gold", 1, 4000},
    {3, "FRITES-P", "Frites", 3, 5000},
};

// Eight values are bound, in this order: number, order date, subtotal, total, payment reference,
// receipt number, creation and update times. The table is fixed at 1.
const QString kInsertOrder = QStringLiteral(
    "INSERT INTO orders (order_number, table_id, order_date, service_status, payment_status, subtotal, total, "
    "payment_reference, receipt_number, created_at, updated_at) "
    "VALUES (?, 1, ?, 'pending', 'accepted', ?, ?, ?, ?, ?, ?)");
const QString kInsertLine = QStringLiteral(
    "INSERT INTO order_items (order_id, product_id, product_reference, product_name, quantity, unit_price, total, "
    "service_status, station_id) VALUES (?, ?, ?, ?, ?, ?, ?, 'pending', 1)");

// Confirmed orders with their three lines, the rows a confirmed payment writes, a millisecond apart (the
// backups know no business rule: the rows are written here as they are in the file).
void addOrders(DatabaseHelper &helper, int count, int first)
{
    // One transaction covers the whole call, so a reader sees all of its orders with their lines
    // or none of them. The consistency test relies on this when it calls with a count of 1 between
    // two steps of a copy.
    Transaction transaction(helper.database());
    for (int i = 0; i < count; ++i) {
        // Moves the shared clock and leaves it at the last order's time, so a caller that needs
        // another time must set it again afterwards.
        Clock::setFixed(kNow.addDays(-1).addMSecs(first + i));
        const QString now = timestampText(Clock::now());
        double total = 0.0;
        for (const Line &line : kLines)
            total += line.quantity * line.unitPrice;
        // The returned row id ties the three lines below to their order. The number, payment
        // reference and receipt all end in first + i, so two calls must use ranges that do not
        // overlap.
        const qint64 orderId = transaction.insert(kInsertOrder,
            {QStringLiteral("CMD-%1").arg(first + i), now, total, total, QStringLiteral("PAY-%1").arg(first + i),
                QStringLiteral("REC-%1").arg(first + i), now, now});
        for (const Line &line : kLines) {
            transaction.insert(kInsertLine,
                {orderId, line.productId, QString::fromUtf8(line.reference), QString::fromUtf8(line.name),
                    line.quantity, line.unitPrice, line.quantity * line.unitPrice});
        }
    }
    transaction.commit();
}

// Creates the file, or empties an existing one, and writes four bytes that are no database. A
// failed QVERIFY returns from this helper only, and the calling test goes on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("copy");
}

// Hidden entries are included because partial copies start with a dot; without the flag a leftover
// one would go unnoticed. Sorting by name lets the result be compared with a plain sorted list.
QStringList fileNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestDatabaseBackupService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test and each data row, failed ones included, so a fixed time
    // does not leak into the next one.
    void cleanup() { Clock::reset(); }

    void copyTakenWhileOrdersAreWrittenIsConsistent_data();
    void copyTakenWhileOrdersAreWrittenIsConsistent();
    void corruptCopyIsRemovedAndTheGoodOnesStay_data();
    void corruptCopyIsRemovedAndTheGoodOnesStay();
    void pruningKeepsFourteenDailiesAndEveryOtherCopy();
    void secondCopyWhileOneRunsIsRefused();
    void copiesOfTheSameSecondKeepEveryName();
    void damagedNewestCopyIsTakenAgain_data();
    void damagedNewestCopyIsTakenAgain();
    void newestCopyIsCheckedAgainTheNextDay();
    void newestGoodCopySkipsTheDamagedOnes();
    void fileNamesReadBack_data();
    void fileNamesReadBack();
    void copyIsDue_data();
    void copyIsDue();
};

// Crosses two ways of checking with two journal modes. A path where no program exists forces the
// check to be made in this process, which checkedElsewhere then expects to see reported.
void TestDatabaseBackupService::copyTakenWhileOrdersAreWrittenIsConsistent_data()
{
    QTest::addColumn<QString>("checkProgram");
    QTest::addColumn<bool>("checkedElsewhere");
    QTest::addColumn<bool>("wal");
    QTest::addRow("checked by the sqlite3 program") << QStringLiteral("sqlite3") << true << false;
    QTest::addRow("checked here without it") << QStringLiteral("/nonexistent/sqlite3") << false << false;
    QTest::addRow("WAL, every order still in the log") << QStringLiteral("sqlite3") << true << true;
    QTest::addRow("WAL, checked here") << QStringLiteral("/nonexistent/sqlite3") << false << true;
}

void TestDatabaseBackupService::copyTakenWhileOrdersAreWrittenIsConsistent()
{
    QFETCH(QString, checkProgram);
    QFETCH(bool, checkedElsewhere);
    QFETCH(bool, wal);
    TestDatabase db;
    if (wal) {
        // Nothing is written back into the file itself: the copy must take what the log holds.
        QCOMPARE(db.connection().query(QStringLiteral("PRAGMA journal_mode = WAL")).front().value(0).toString(),
            QStringLiteral("wal"));
        // Zero turns off SQLite's automatic checkpoints on this connection, so committed pages
        // stay in the -wal file instead of moving into the main one as it grows.
        db.connection().executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    }
    db.seedDemoData();
    addOrders(db.helper(), 3000, 0); // enough pages for many steps
    // Proves the setup: a log larger than the database means that copying the main file alone
    // would lose most of the orders.
    if (wal)
        QVERIFY(QFileInfo(db.filePath() + QStringLiteral("-wal")).size() > QFileInfo(db.filePath()).size());
    // addOrders left the clock on the day before, at kNow minus a day plus 2999 ms; the name
    // expected below needs kNow.
    Clock::setFixed(kNow);

    // Orders keep being written, between the copy's steps, for as long as it runs.
    int written = 0;
    // A zero interval fires on each turn of the event loop, so orders slip in whenever the copy
    // gives control back.
    QTimer writer;
    writer.setInterval(0);
    // Numbering starts at 100000, clear of the 0 to 2999 used above. Each call also moves the
    // clock, so the time in the copy's name has to be read before the writer's first turn.
    connect(&writer, &QTimer::timeout, this, [&] { addOrders(db.helper(), 1, 100000 + written++); });
    writer.start();

    DatabaseBackupService backups(db.helper());
    backups.setCheckProgram(checkProgram);
    // The wait has to keep the event loop turning, or the writer would not fire while the copy
    // runs.
    const QString path = TestAwait::value(backups.backUp());
    writer.stop();

    QCOMPARE(path, QDir(db.folder()).filePath(QStringLiteral("backups/servora-20261215-153000.db")));
    // Without at least one order written during the copy, the rest of the test would show nothing
    // about concurrent writes.
    QVERIFY2(written > 0, qPrintable(QString::number(written)));
    // Several steps are needed for writes to fall between them; a copy made in a single step would
    // pass the later checks too easily.
    QVERIFY(backups.lastFigures().steps > 3);
    QCOMPARE(backups.lastFigures().checkedInAnotherProcess, checkedElsewhere);
    QCOMPARE(fileNames(backups.folder()), QStringList {QStringLiteral("servora-20261215-153000.db")});
    // In Qt's permission bits 0x0070 is the group and 0x0007 everyone else. A file its owner alone
    // can read and write gives 0x6600, and 0x6600 & 0x0077 is 0.
    QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(backups.folder()) & 0x0077, QFileDevice::Permissions());

    // The copy is one file in rollback-journal mode: reading it leaves no log beside it.
    QCOMPARE(ReadOnlyDatabase(path).column("PRAGMA journal_mode"), QStringList {QStringLiteral("delete")});
    QCOMPARE(integrityCheckOfFile(path), QStringLiteral("ok"));
    QCOMPARE(fileNames(backups.folder()), QStringList {QStringLiteral("servora-20261215-153000.db")});

    // The copy opens as a current database, and holds whole orders only.
    DatabaseHelper copy(path);
    SqliteConnection &connection = copy.database();
    QCOMPARE(connection.userVersion(), DatabaseHelper::kSchemaVersion);
    const qint64 orders
        = *firstIntValueFromQueryResult(connection.query(QStringLiteral("SELECT COUNT(*) FROM orders")));
    // The first 3000 orders were committed before the copy began, so they must be there. How many
    // of the writer's orders got in depends on timing, hence a range.
    QVERIFY(orders >= 3000 && orders <= 3000 + written);
    // Counts broken orders: those without exactly three lines, or whose total differs from the sum
    // of their lines. An order copied without its lines would be counted here.
    QCOMPARE(*firstIntValueFromQueryResult(connection.query(QStringLiteral(
                 "SELECT COUNT(*) FROM orders o WHERE (SELECT COUNT(*) FROM order_items i WHERE i.order_id = o.id) "
                 "!= 3 OR o.total != (SELECT SUM(total) FROM order_items i WHERE i.order_id = o.id)"))),
        0);
    QCOMPARE(DatabaseBackupService::orderCount(path), std::optional<qint64>(orders));
}

void TestDatabaseBackupService::corruptCopyIsRemovedAndTheGoodOnesStay_data()
{
    QTest::addColumn<QString>("checkProgram");
    QTest::addRow("checked by the sqlite3 program") << QStringLiteral("sqlite3");
    QTest::addRow("checked here without it") << QStringLiteral("/nonexistent/sqlite3");
}

void TestDatabaseBackupService::corruptCopyIsRemovedAndTheGoodOnesStay()
{
    QFETCH(QString, checkProgram);
    TestDatabase db;
    db.seedDemoData();
    DatabaseBackupService backups(db.helper());
    backups.setCheckProgram(checkProgram);
    // Dated a day earlier, so the good copy and the refused one cannot share a name, and the
    // listing at the end tells which of them remained.
    Clock::setFixed(kNow.addDays(-1));
    const QString good = TestAwait::value(backups.backUp());

    // The disk damages the database; the copy taken afterwards carries the damage.
    db.helper().close();
    // The damage is done while the helper is closed, so the file does not change under an open
    // connection.
    corruptPaymentReferenceIndex(db.filePath());
    Clock::setFixed(kNow);
    const QString failure = TestAwait::failure(backups.backUp());
    QVERIFY2(failure.contains(QStringLiteral("rejetée par le contrôle d'intégrité")), qPrintable(failure));
    // The error must also name the index at fault, so that the check's own finding reaches the
    // reader and not just the refusal.
    QVERIFY2(failure.contains(QLatin1String("idx_payment_transactions_payment_reference")), qPrintable(failure));
    // The listing includes hidden files, so this also shows that the refused copy left no partial
    // file behind.
    QCOMPARE(fileNames(backups.folder()), QStringList {QFileInfo(good).fileName()});
    // The running mark must be dropped after a failure as well, or each later backUp() would be
    // refused as a second copy.
    QVERIFY(!backups.isRunning());
}

void TestDatabaseBackupService::pruningKeepsFourteenDailiesAndEveryOtherCopy()
{
    TestDatabase db;
    DatabaseBackupService backups(db.helper());
    // The folder is made by hand because the files are put in place before the service takes its
    // first copy.
    QVERIFY(QDir().mkpath(backups.folder()));
    const QDir folder(backups.folder());
    // 20 daily copies, one a day up to yesterday, the copies taken before a migration or a restore, a
    // partial file left by an interrupted copy and a file of the manager's.
    // The older ones were named to the minute by an earlier release.
    const auto dailyName = [](int day) {
        // Days 1 to 10 get names to the second, such as servora-20261205-153000.db for day 10, and
        // days 11 to 20 names to the minute, such as servora-20261125-1530.db for day 20.
        const QDateTime takenAt = kNow.addDays(-day);
        return day > 10 ? QStringLiteral("servora-%1.db").arg(takenAt.toString(QStringLiteral("yyyyMMdd-HHmm")))
                        : DatabaseBackup::fileName(DatabaseBackup::Kind::Daily, takenAt);
    };
    for (int day = 1; day <= 20; ++day)
        touch(folder.filePath(dailyName(day)));
    // The three copies are 25 to 40 days old, older than every daily one, so they can only survive
    // because of their kind. The text file is no backup name at all and must be left alone.
    const QStringList kept {
        DatabaseBackup::fileName(DatabaseBackup::Kind::BeforeMigration, kNow.addDays(-40), 5),
        DatabaseBackup::fileName(DatabaseBackup::Kind::BeforeMigration, kNow.addDays(-30), 7),
        DatabaseBackup::fileName(DatabaseBackup::Kind::BeforeRestore, kNow.addDays(-25)),
        QStringLiteral("notes.txt"),
    };
    for (const QString &name : kept)
        touch(folder.filePath(name));
    const QString partial
        = DatabaseBackup::temporaryPathFor(folder.filePath(QStringLiteral("servora-20261101-0400.db")));
    // A partial copy can have companion files of its own, and these must go with it.
    for (const QString &path : QStringList {partial} + DatabaseBackup::companionPathsOf(partial))
        touch(path);
    // The log and its index a reader left beside the oldest copy, taken in WAL mode by an older release.
    for (const QString &path : DatabaseBackup::companionPathsOf(folder.filePath(dailyName(20))))
        touch(path);

    Clock::setFixed(kNow);
    // This single call takes the new copy and clears the folder. The four-byte files show that
    // pruning goes by name, since they would fail any check of their contents.
    TestAwait::value(backups.backUp());

    QStringList expected = kept;
    expected << QStringLiteral("servora-20261215-153000.db");
    // The new copy is one of those kept, hence the minus one: with fourteen kept, days 1 to 13
    // stay and 14 to 20 go, along with the files beside day 20. Days 11 to 13 show that both name
    // forms count together.
    for (int day = 1; day <= DatabaseBackupService::kDailyCopiesKept - 1; ++day)
        expected << dailyName(day);
    expected.sort();
    QCOMPARE(fileNames(backups.folder()), expected);
    QCOMPARE(backups.newestDailyCopy()->name.takenAt, kNow);
}

void TestDatabaseBackupService::secondCopyWhileOneRunsIsRefused()
{
    TestDatabase db;
    db.seedDemoData();
    DatabaseBackupService backups(db.helper());
    // The task is held without being awaited. The next line expects the service to be marked as
    // running already, before the event loop has had a turn.
    QCoro::Task<QString> first = backups.backUp();
    QVERIFY(backups.isRunning());
    QCOMPARE(TestAwait::failure(backups.backUp()), QStringLiteral("Bad state: Une sauvegarde est déjà en cours."));
    // The refused call must not disturb the first copy, which still ends with its file in place.
    QVERIFY(QFile::exists(TestAwait::value(std::move(first))));
    QVERIFY(!backups.isRunning());
}

void TestDatabaseBackupService::copiesOfTheSameSecondKeepEveryName()
{
    TestDatabase db;
    db.seedDemoData();
    DatabaseBackupService backups(db.helper());
    Clock::setFixed(kNow);
    const QString first = TestAwait::value(backups.backUp());
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("servora-20261215-153000.db"));

    // While the next copy is written, something else takes the name it was going to have.
    QCoro::Task<QString> running = backups.backUp();
    // The unnumbered name is in use, so -2 was the next free one when the copy started. Taking it
    // now forces the service to look again when it gives the file its final name.
    const QString taken = QDir(backups.folder()).filePath(QStringLiteral("servora-20261215-153000-2.db"));
    touch(taken);
    const QString second = TestAwait::value(std::move(running));
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("servora-20261215-153000-3.db"));
    const QString third = TestAwait::value(backups.backUp());
    QCOMPARE(QFileInfo(third).fileName(), QStringLiteral("servora-20261215-153000-4.db"));

    // The bytes written by touch() must be unchanged: a final rename that replaced an existing
    // file would have destroyed them.
    QFile kept(taken);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("copy"));
    for (const QString &copy : {first, second, third})
        QCOMPARE(integrityCheckOfFile(copy), QStringLiteral("ok"));
    // Listed in the order they were taken, the counter after the time.
    QStringList listed;
    // The four-byte file is listed with the real copies, so listBackups() goes by names and does
    // not vouch for contents.
    for (const BackupEntry &entry : backups.listBackups())
        listed << QFileInfo(entry.path).fileName();
    // Sorting the plain text would not do: '-' comes before '.', which would put -2 ahead of the
    // unnumbered first copy. The time and the counter have to be compared as values.
    QCOMPARE(listed,
        QStringList({"servora-20261215-153000.db", "servora-20261215-153000-2.db", "servora-20261215-153000-3.db",
            "servora-20261215-153000-4.db"}));
}

void TestDatabaseBackupService::damagedNewestCopyIsTakenAgain_data()
{
    QTest::addColumn<std::function<void(const QString &)>>("damage");
    QTest::addColumn<bool>("intact");
    // The control row: it shows that a good copy is checked and does not lead to a new one.
    QTest::addRow("intact") << std::function<void(const QString &)>([](const QString &) {}) << true;
    QTest::addRow("index no longer matching its table")
        << std::function<void(const QString &)>(&corruptPaymentReferenceIndex) << false;
    // The failed-check return inside this lambda leaves the lambda only, so the test would carry
    // on with an uncut file.
    QTest::addRow("cut short") << std::function<void(const QString &)>([](const QString &path) {
        QFile file(path);
        QVERIFY(file.resize(file.size() / 2));
    }) << false;
}

void TestDatabaseBackupService::damagedNewestCopyIsTakenAgain()
{
    QFETCH(std::function<void(const QString &)>, damage);
    QFETCH(bool, intact);
    TestDatabase db;
    db.seedDemoData();
    addOrders(db.helper(), 40, 0);
    DatabaseBackupService backups(db.helper());
    // An hour old: no copy would be due at start-up by its age.
    Clock::setFixed(kNow.addSecs(-3600));
    const QString newest = TestAwait::value(backups.backUp());
    damage(newest);

    Clock::setFixed(kNow);
    DatabaseBackupScheduler scheduler(backups);
    // Both spies are attached before start(), so that no early signal is missed.
    QSignalSpy checked(&scheduler, &DatabaseBackupScheduler::copyChecked);
    QSignalSpy finished(&scheduler, &DatabaseBackupScheduler::copyFinished);
    scheduler.start();
    QVERIFY(checked.wait(10000));
    QCOMPARE(checked.at(0).at(0).toString(), newest);
    // The second argument is "ok" for a good copy and otherwise the problem found, whose wording
    // is not compared here.
    QCOMPARE(checked.at(0).at(1).toString() == QLatin1String("ok"), intact);
    if (intact) {
        // Absence can only be shown by waiting a while; the count on the next line confirms that
        // no file was added.
        QVERIFY(!finished.wait(300));
        QCOMPARE(backups.listBackups().size(), 1);
        return;
    }
    // wait() needs a signal emitted after it begins, so this relies on the copy finishing in a
    // later turn of the event loop than the check.
    QVERIFY(finished.wait(10000));
    // An empty second argument means the copy succeeded; the first one is its path.
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    const QString fresh = finished.at(0).at(0).toString();
    QCOMPARE(QFileInfo(fresh).fileName(), QStringLiteral("servora-20261215-153000.db"));
    QCOMPARE(integrityCheckOfFile(fresh), QStringLiteral("ok"));
    QCOMPARE(backups.newestDailyCopy()->path, fresh);
    QVERIFY(QFileInfo::exists(newest)); // left for the manager to look at, pruned in its turn
}

void TestDatabaseBackupService::newestCopyIsCheckedAgainTheNextDay()
{
    TestDatabase db;
    db.seedDemoData();
    DatabaseBackupService backups(db.helper());
    DatabaseBackupScheduler scheduler(backups);
    QSignalSpy checked(&scheduler, &DatabaseBackupScheduler::copyChecked);
    QSignalSpy finished(&scheduler, &DatabaseBackupScheduler::copyFinished);
    Clock::setFixed(kNow);
    scheduler.start(); // no copy yet: one is taken, checked before it is named
    QVERIFY(finished.wait(10000));
    const QString first = finished.at(0).at(0).toString();

    // The timer's next turns do not check it again the same day.
    Clock::setFixed(kNow.addSecs(3600));
    scheduler.checkNow(false);
    // Also keeps the spy empty, so that entry 0 read further down is the next day's check.
    QVERIFY(!checked.wait(300));

    // The disk damages it without a change of its time.
    const QDateTime modified = QFileInfo(first).lastModified();
    corruptPaymentReferenceIndex(first);
    {
        QFile file(first);
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file. The time can
        // only be set on an open file, and the block closes it before the check below.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // Makes sure the damage is real, so that the scheduler's finding later cannot be a false
    // alarm.
    QVERIFY(integrityCheckOfFile(first) != QLatin1String("ok"));

    // The next afternoon the copy is not due by its age (not two days old), but the check finds it damaged.
    const QDateTime nextDay = kNow.addSecs(DatabaseBackupScheduler::kRecheckAfterSecs + 60);
    // Rules out age as the reason for the new copy. The name expected at the end, 20261216-153100,
    // is a day and a minute after kNow, so the recheck delay is 24 hours.
    QVERIFY(!DatabaseBackupScheduler::isDue(nextDay, kNow, false));
    Clock::setFixed(nextDay);
    scheduler.checkNow(false);
    QVERIFY(checked.wait(10000));
    QCOMPARE(checked.at(0).at(0).toString(), first);
    QVERIFY(checked.at(0).at(1).toString() != QLatin1String("ok"));
    QVERIFY(finished.wait(10000));
    // Entry 0 belongs to the copy taken at start(), so the replacement is entry 1.
    QCOMPARE(finished.at(1).at(1).toString(), QString());
    QCOMPARE(QFileInfo(finished.at(1).at(0).toString()).fileName(), QStringLiteral("servora-20261216-153100.db"));
}

void TestDatabaseBackupService::newestGoodCopySkipsTheDamagedOnes()
{
    TestDatabase db;
    db.seedDemoData();
    DatabaseBackupService backups(db.helper());
    // With no copies at all the answer is an empty optional and not an error.
    QCOMPARE(TestAwait::value(backups.newestGoodCopy()), std::nullopt);
    Clock::setFixed(kNow.addDays(-3));
    const QString good = TestAwait::value(backups.backUp());
    Clock::setFixed(kNow.addDays(-1));
    // The newer copy passed its check when it was taken and is damaged afterwards, so the search
    // has to check again and go back to the older one.
    corruptPaymentReferenceIndex(TestAwait::value(backups.backUp()));
    const std::optional<BackupEntry> found = TestAwait::value(backups.newestGoodCopy());
    QVERIFY(found);
    QCOMPARE(found->path, good);
    QCOMPARE(found->name.takenAt, kNow.addDays(-3));
}

void TestDatabaseBackupService::fileNamesReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("written"); // the name the same copy is given today

    // Kinds travel as int so that the column needs no metatype for the enum.
    const int daily = int(DatabaseBackup::Kind::Daily);
    const int migration = int(DatabaseBackup::Kind::BeforeMigration);
    const int restore = int(DatabaseBackup::Kind::BeforeRestore);
    // A name without a number means counter 1, and version 0 stands for a copy that carries none.
    QTest::addRow("daily") << "servora-20261215-030007.db" << true << daily << 0 << 1 << "servora-20261215-030007.db";
    QTest::addRow("second daily of that second")
        << "servora-20261215-030007-2.db" << true << daily << 0 << 2 << "servora-20261215-030007-2.db";
    QTest::addRow("before a migration") << "servora-20261215-030007-avant-migration-v5.db" << true << migration << 5
                                        << 1 << "servora-20261215-030007-avant-migration-v5.db";
    // The counter comes straight after the time and before the suffix.
    QTest::addRow("before a restore, twelfth of that second")
        << "servora-20261215-030007-12-avant-restauration.db" << true << restore << 0 << 12
        << "servora-20261215-030007-12-avant-restauration.db";
    // A time to the minute reads as second 0, so the name written back gains two digits: 0300
    // becomes 030000.
    QTest::addRow("daily named to the minute")
        << "servora-20261215-0300.db" << true << daily << 0 << 1 << "servora-20261215-030000.db";
    QTest::addRow("before a migration, named to the minute")
        << "servora-20261215-0300-avant-migration-v5.db" << true << migration << 5 << 1
        << "servora-20261215-030000-avant-migration-v5.db";
    QTest::addRow("before a restore, named to the minute")
        << "servora-20261215-0300-avant-restauration.db" << true << restore << 0 << 1
        << "servora-20261215-030000-avant-restauration.db";
    // Refused rows fill the other columns with placeholders, which the test does not compare. A
    // counter is accepted only after a time with seconds.
    QTest::addRow("numbered, to the minute") << "servora-20261215-0300-2.db" << false << 0 << 0 << 0 << "";
    // Counter 1 is written by leaving it out, so accepting -1 would give the same copy two names.
    QTest::addRow("counter 1 written out") << "servora-20261215-030007-1.db" << false << 0 << 0 << 0 << "";
    QTest::addRow("impossible date") << "servora-20261315-030007.db" << false << 0 << 0 << 0 << "";
    QTest::addRow("impossible second") << "servora-20261215-030075.db" << false << 0 << 0 << 0 << "";
    QTest::addRow("partial file") << ".servora-20261215-030007.db.partial" << false << 0 << 0 << 0 << "";
    QTest::addRow("the database itself") << "servora.db" << false << 0 << 0 << 0 << "";
    QTest::addRow("other suffix") << "servora-20261215-030007-copie.db" << false << 0 << 0 << 0 << "";
}

void TestDatabaseBackupService::fileNamesReadBack()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(int, version);
    QFETCH(int, counter);
    QFETCH(QString, written);
    const std::optional<DatabaseBackup::Name> parsed = DatabaseBackup::parseFileName(name);
    QCOMPARE(parsed.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(int(parsed->kind), kind);
    QCOMPARE(parsed->schemaVersion, version);
    QCOMPARE(parsed->counter, counter);
    // Each accepted row must therefore use 15 December 2026 at hour 3; a new row with another date
    // would fail here.
    QCOMPARE(parsed->takenAt.date(), QDate(2026, 12, 15));
    QCOMPARE(parsed->takenAt.time().hour(), 3);
    QCOMPARE(DatabaseBackup::fileName(*parsed), written);
}

// The rows fix three rules. At start-up the limit lies between 23 and 25 hours; at ten past four a
// copy from the day before is due to be replaced; at other times the limit lies between 30 and 49
// hours.
void TestDatabaseBackupService::copyIsDue_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<std::optional<QDateTime>>("newest");
    QTest::addColumn<bool>("atStartUp");
    QTest::addColumn<bool>("due");
    const QDateTime night(QDate(2026, 12, 15), QTime(4, 10));
    const QDateTime afternoon(QDate(2026, 12, 15), QTime(15, 0));
    const std::optional<QDateTime> none;
    QTest::addRow("start-up, no copy yet") << afternoon << none << true << true;
    QTest::addRow("start-up, copy of 23 hours")
        << afternoon << std::optional(afternoon.addSecs(-23 * 3600)) << true << false;
    QTest::addRow("start-up, copy of 25 hours")
        << afternoon << std::optional(afternoon.addSecs(-25 * 3600)) << true << true;
    QTest::addRow("quiet hour, copy from yesterday") << night << std::optional(night.addDays(-1)) << false << true;
    // Ten minutes old, so taken at 04:00 the same day: later turns of the timer within that hour
    // must not copy again.
    QTest::addRow("quiet hour, copy from today") << night << std::optional(night.addSecs(-600)) << false << false;
    QTest::addRow("afternoon, copy of 30 hours")
        << afternoon << std::optional(afternoon.addSecs(-30 * 3600)) << false << false;
    QTest::addRow("afternoon, copy of 49 hours")
        << afternoon << std::optional(afternoon.addSecs(-49 * 3600)) << false << true;
}

void TestDatabaseBackupService::copyIsDue()
{
    QFETCH(QDateTime, now);
    QFETCH(std::optional<QDateTime>, newest);
    QFETCH(bool, atStartUp);
    QFETCH(bool, due);
    // The current time is passed in, so this test does not touch the shared clock.
    QCOMPARE(DatabaseBackupScheduler::isDue(now, newest, atStartUp), due);
}

// Runs without a GUI but still with an event loop, which the timers, signals and coroutines above
// need.
QTEST_GUILESS_MAIN(TestDatabaseBackupService)
#include "tst_database_backup_service.moc"
