#include "backups/database_backup_scheduler.h"
#include "backups/database_backup_service.h"
#include "common/clock.h"
#include "database/database_backup.h"
#include "services/order_service.h"
#include "support/await_task.h"
#include "support/corrupt_database.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(15, 30), Qt::LocalTime);

const QList<OrderDraftItem> kLines {
    {1, QStringLiteral("COCA-33"), QStringLiteral("Coca Cola"), 2, 3500},
    {2, QStringLiteral("GOLD-50"), QStringLiteral("Gold"), 1, 4000},
    {3, QStringLiteral("FRITES-P"), QStringLiteral("Frites"), 3, 5000},
};

// Orders a millisecond apart, so that their numbers never collide.
void addOrders(DatabaseHelper &helper, int count, int first)
{
    OrderService orders(helper);
    Transaction transaction(helper.database());
    for (int i = 0; i < count; ++i) {
        Clock::setFixed(kNow.addDays(-1).addMSecs(first + i));
        orders.createConfirmedOrderInExecutor(transaction, kLines, QStringLiteral("PAY-%1").arg(first + i), 1);
    }
    transaction.commit();
}

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("copy");
}

QStringList fileNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestDatabaseBackupService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::reset(); }

    void copyTakenWhileOrdersAreWrittenIsConsistent_data();
    void copyTakenWhileOrdersAreWrittenIsConsistent();
    void corruptCopyIsRemovedAndTheGoodOnesStay_data();
    void corruptCopyIsRemovedAndTheGoodOnesStay();
    void pruningKeepsFourteenDailiesAndEveryOtherCopy();
    void secondCopyWhileOneRunsIsRefused();
    void fileNamesReadBack_data();
    void fileNamesReadBack();
    void copyIsDue_data();
    void copyIsDue();
};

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
        db.connection().executeScript(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    }
    db.seedDemoData();
    addOrders(db.helper(), 3000, 0); // enough pages for many steps
    if (wal)
        QVERIFY(QFileInfo(db.filePath() + QStringLiteral("-wal")).size() > QFileInfo(db.filePath()).size());
    Clock::setFixed(kNow);

    // Orders keep being written, between the copy's steps, for as long as it runs.
    int written = 0;
    QTimer writer;
    writer.setInterval(0);
    connect(&writer, &QTimer::timeout, this, [&] { addOrders(db.helper(), 1, 100000 + written++); });
    writer.start();

    DatabaseBackupService backups(db.helper());
    backups.setCheckProgram(checkProgram);
    const QString path = TestAwait::value(backups.backUp());
    writer.stop();

    QCOMPARE(path, QDir(db.folder()).filePath(QStringLiteral("backups/servora-20261215-1530.db")));
    QVERIFY2(written > 0, qPrintable(QString::number(written)));
    QVERIFY(backups.lastFigures().steps > 3);
    QCOMPARE(backups.lastFigures().checkedInAnotherProcess, checkedElsewhere);
    QCOMPARE(fileNames(backups.folder()), QStringList {QStringLiteral("servora-20261215-1530.db")});
    QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(backups.folder()) & 0x0077, QFileDevice::Permissions());

    // The copy is one file in rollback-journal mode: reading it leaves no log beside it.
    QCOMPARE(ReadOnlyDatabase(path).column("PRAGMA journal_mode"), QStringList {QStringLiteral("delete")});
    QCOMPARE(integrityCheckOfFile(path), QStringLiteral("ok"));
    QCOMPARE(fileNames(backups.folder()), QStringList {QStringLiteral("servora-20261215-1530.db")});

    // The copy opens as a current database, and holds whole orders only.
    DatabaseHelper copy(path);
    SqliteConnection &connection = copy.database();
    QCOMPARE(connection.userVersion(), DatabaseHelper::kSchemaVersion);
    const qint64 orders
        = *firstIntValueFromQueryResult(connection.query(QStringLiteral("SELECT COUNT(*) FROM orders")));
    QVERIFY(orders >= 3000 && orders <= 3000 + written);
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
    Clock::setFixed(kNow.addDays(-1));
    const QString good = TestAwait::value(backups.backUp());

    // The disk damages the database; the copy taken afterwards carries the damage.
    db.helper().close();
    corruptPaymentReferenceIndex(db.filePath());
    Clock::setFixed(kNow);
    const QString failure = TestAwait::failure(backups.backUp());
    QVERIFY2(failure.contains(QStringLiteral("rejetée par le contrôle d'intégrité")), qPrintable(failure));
    QVERIFY2(failure.contains(QLatin1String("idx_payment_transactions_payment_reference")), qPrintable(failure));
    QCOMPARE(fileNames(backups.folder()), QStringList {QFileInfo(good).fileName()});
    QVERIFY(!backups.isRunning());
}

void TestDatabaseBackupService::pruningKeepsFourteenDailiesAndEveryOtherCopy()
{
    TestDatabase db;
    DatabaseBackupService backups(db.helper());
    QVERIFY(QDir().mkpath(backups.folder()));
    const QDir folder(backups.folder());
    // 20 daily copies, one a day up to yesterday, the copies taken before a migration or a restore, a
    // partial file left by an interrupted copy and a file of the manager's.
    for (int day = 1; day <= 20; ++day)
        touch(folder.filePath(DatabaseBackup::fileName(DatabaseBackup::Kind::Daily, kNow.addDays(-day))));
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
    for (const QString &path : QStringList {partial} + DatabaseBackup::companionPathsOf(partial))
        touch(path);
    // The log and its index a reader left beside the oldest copy, taken in WAL mode by an older release.
    for (const QString &path : DatabaseBackup::companionPathsOf(
             folder.filePath(DatabaseBackup::fileName(DatabaseBackup::Kind::Daily, kNow.addDays(-20)))))
        touch(path);

    Clock::setFixed(kNow);
    TestAwait::value(backups.backUp());

    QStringList expected = kept;
    expected << QStringLiteral("servora-20261215-1530.db");
    for (int day = 1; day <= DatabaseBackupService::kDailyCopiesKept - 1; ++day)
        expected << DatabaseBackup::fileName(DatabaseBackup::Kind::Daily, kNow.addDays(-day));
    expected.sort();
    QCOMPARE(fileNames(backups.folder()), expected);
    QCOMPARE(backups.newestDailyCopy(), std::optional<QDateTime>(kNow));
}

void TestDatabaseBackupService::secondCopyWhileOneRunsIsRefused()
{
    TestDatabase db;
    db.seedDemoData();
    DatabaseBackupService backups(db.helper());
    QCoro::Task<QString> first = backups.backUp();
    QVERIFY(backups.isRunning());
    QCOMPARE(TestAwait::failure(backups.backUp()), QStringLiteral("Bad state: Une sauvegarde est déjà en cours."));
    QVERIFY(QFile::exists(TestAwait::value(std::move(first))));
    QVERIFY(!backups.isRunning());
}

void TestDatabaseBackupService::fileNamesReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("version");
    QTest::addRow("daily") << "servora-20261215-0300.db" << true << int(DatabaseBackup::Kind::Daily) << 0;
    QTest::addRow("before a migration") << "servora-20261215-0300-avant-migration-v5.db" << true
                                        << int(DatabaseBackup::Kind::BeforeMigration) << 5;
    QTest::addRow("before a restore") << "servora-20261215-0300-avant-restauration.db" << true
                                      << int(DatabaseBackup::Kind::BeforeRestore) << 0;
    QTest::addRow("impossible date") << "servora-20261315-0300.db" << false << 0 << 0;
    QTest::addRow("partial file") << ".servora-20261215-0300.db.partial" << false << 0 << 0;
    QTest::addRow("the database itself") << "servora.db" << false << 0 << 0;
    QTest::addRow("other suffix") << "servora-20261215-0300-copie.db" << false << 0 << 0;
}

void TestDatabaseBackupService::fileNamesReadBack()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(int, version);
    const std::optional<DatabaseBackup::Name> parsed = DatabaseBackup::parseFileName(name);
    QCOMPARE(parsed.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(int(parsed->kind), kind);
    QCOMPARE(parsed->schemaVersion, version);
    QCOMPARE(parsed->takenAt, QDateTime(QDate(2026, 12, 15), QTime(3, 0)));
    QCOMPARE(DatabaseBackup::fileName(parsed->kind, parsed->takenAt, parsed->schemaVersion), name);
}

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
    QCOMPARE(DatabaseBackupScheduler::isDue(now, newest, atStartUp), due);
}

QTEST_GUILESS_MAIN(TestDatabaseBackupService)
#include "tst_database_backup_service.moc"
