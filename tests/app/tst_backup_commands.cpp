/*
 * Runs the restore and list commands on real SQLite files in temporary folders, and checks their
 * status, their French text and what is left on the disk. A restore case builds a current database
 * and a copy holding different numbers of orders, so that a count tells afterwards which content
 * sits in which file. The helpers make the orders, catch both output streams and build damaged
 * candidates for the refusals. The clock is fixed around each case, because the names of the files
 * set aside carry its time.
 */
#include "app/backup_commands.h"
#include "backups/database_backup_service.h"
#include "backups/database_restore_service.h"
#include "common/clock.h"
#include "database/database_backup.h"
#include "services/order_service.h"
#include "support/corrupt_database.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTest>
#include <QTextStream>

#include <functional>

namespace {

// Local time, as the expected names show its own digits: 21:30 on 15 December gives
// servora-20261215-213000.
const QDateTime kNow(QDate(2026, 12, 15), QTime(21, 30), Qt::LocalTime);

// Callers seed the demo data first and give each order of a database a payment reference of its
// own. The order is made inside the transaction, so other connections to the file see it only
// after the commit.
void addOrder(DatabaseHelper &helper, const QString &payment)
{
    OrderService orders(helper);
    Transaction transaction(helper.database());
    orders.createConfirmedOrderInExecutor(
        transaction, {{1, QStringLiteral("COCA-33"), QStringLiteral("Coca Cola"), 2, 3500}}, payment, 1);
    transaction.commit();
}

// Counts through the helper's own connection, so after a restore it also shows that the helper
// works on the new file. COUNT(*) gives one row even for an empty table, hence the dereference.
qint64 orderCount(DatabaseHelper &helper)
{
    return *firstIntValueFromQueryResult(helper.database().query(QStringLiteral("SELECT COUNT(*) FROM orders")));
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct CommandResult {
    int status = 0;
    QString out;
    QString err;
};

// Both streams write into the strings of `result`, which is declared before them and so is
// destroyed after them.
CommandResult restore(DatabaseHelper &database, const QString &file)
{
    CommandResult result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = restoreCommand(database, file, out, err);
    out.flush();
    err.flush();
    return result;
}

// A Servora database file in `folder`, holding one order, damaged by `damage`.
QString makeCandidate(const QString &folder, const std::function<void(const QString &)> &damage)
{
    const QString path = QDir(folder).filePath(QStringLiteral("candidate.db"));
    {
        // The inner block ends the helper's life before `damage` runs, so the file is changed or
        // removed without this helper working on it.
        DatabaseHelper helper(path);
        helper.seedDemoData();
        addOrder(helper, QStringLiteral("PAY-candidate"));
    }
    // The path is returned whatever the damage did; in the "missing file" row nothing exists there
    // any more.
    damage(path);
    return path;
}

} // namespace

class TestBackupCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set again before each row of each case and reset after it, so a fixed time never leaks from
    // one to the next.
    void init() { Clock::setFixed(kNow); }
    void cleanup() { Clock::reset(); }

    void restoreRefusesWhatIsNotAGoodServoraCopy_data();
    void restoreRefusesWhatIsNotAGoodServoraCopy();
    void restorePutsTheCopyInPlaceAndKeepsTheOldFile();
    void restoreAfterAPowerCutKeepsWhatTheLogHeld();
    void restoreOverAnUnreadableFileSetsItAsideAsItIs();
    void restoreRefusesWhileServoraRuns_data();
    void restoreRefusesWhileServoraRuns();
    void listShowsEveryCopyWithItsOrders_data();
    void listShowsEveryCopyWithItsOrders();
};

// Each row damages a good one-order database in its own way and names the piece of the message
// that must explain the refusal. The lambdas are wrapped in std::function by hand because the type
// of a value must match its column exactly.
void TestBackupCommands::restoreRefusesWhatIsNotAGoodServoraCopy_data()
{
    QTest::addColumn<std::function<void(const QString &)>>("damage");
    QTest::addColumn<QString>("reason");
    QTest::addRow("missing file") << std::function<void(const QString &)>([](const QString &path) {
        QFile::remove(path);
    }) << QStringLiteral("n'existe pas");
    QTest::addRow("not a database") << std::function<void(const QString &)>([](const QString &path) {
        // Truncating first leaves nothing of the database: the file becomes plain text, 31 bytes
        // repeated 400 times, with no SQLite header.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("Commandes du mois, à recopier\n").repeated(400));
    }) << QStringLiteral("n'est pas une base de données lisible");
    QTest::addRow("another program's database") << std::function<void(const QString &)>([](const QString &path) {
        // The old file goes first, so the connection creates a new one: sound SQLite, but without
        // Servora's tables. It must be told apart from the unreadable file of the row above.
        QFile::remove(path);
        SqliteConnection(path).executeScript(QStringLiteral("CREATE TABLE notes (body TEXT)"));
    }) << QStringLiteral("n'est pas une base de données Servora");
    // The expected text stops at the colon, since the details that follow depend on what the
    // integrity check finds.
    QTest::addRow("damaged copy") << std::function<void(const QString &)>(&corruptPaymentReferenceIndex)
                                  << QStringLiteral("est endommagé (contrôle d'intégrité : ");
    // Only the version number is changed, so the file is readable and whole and is refused for its
    // schema alone. Counting from kSchemaVersion keeps the row true when the schema moves on.
    QTest::addRow("newer schema") << std::function<void(const QString &)>(
        [](const QString &path) { SqliteConnection(path).setUserVersion(DatabaseHelper::kSchemaVersion + 1); })
                                  << QStringLiteral("vient d'une version plus récente de Servora (schéma %1")
                                         .arg(DatabaseHelper::kSchemaVersion + 1);
}

void TestBackupCommands::restoreRefusesWhatIsNotAGoodServoraCopy()
{
    QFETCH(std::function<void(const QString &)>, damage);
    QFETCH(QString, reason);
    TestDatabase db;
    db.seedDemoData();
    addOrder(db.helper(), QStringLiteral("PAY-current"));
    // Closed before its bytes are read, so that `before` describes a file this helper no longer
    // writes to.
    db.helper().close();
    const QByteArray before = fileBytes(db.filePath());
    QTemporaryDir elsewhere;
    // The candidate lives in a folder of its own, away from the database it would replace.
    const QString candidate = makeCandidate(elsewhere.path(), damage);

    const CommandResult result = restore(db.helper(), candidate);
    QCOMPARE(result.status, 1);
    // The prefix is common to the rows and the reason is the row's own; a refusal writes to the
    // error stream and leaves the normal output empty.
    QVERIFY2(result.err.startsWith(QStringLiteral("Restauration refusée : ")), qPrintable(result.err));
    QVERIFY2(result.err.contains(reason), qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
    // Nothing was touched.
    QCOMPARE(fileBytes(db.filePath()), before);
    // The folder for copies does not even exist, so the refusal came before anything was set
    // aside.
    QVERIFY(!QFileInfo::exists(DatabaseBackup::folderFor(db.filePath())));
}

// The copy is taken after the first order and the current file then gets two more, so one order
// means the copy's content and three mean the old file's.
void TestBackupCommands::restorePutsTheCopyInPlaceAndKeepsTheOldFile()
{
    TestDatabase db;
    db.seedDemoData();
    addOrder(db.helper(), QStringLiteral("PAY-1"));
    QTemporaryDir elsewhere;
    const QString copy = QDir(elsewhere.path()).filePath(QStringLiteral("servora-20261214-0400.db"));
    DatabaseBackup::copyNow(db.connection(), copy);
    addOrder(db.helper(), QStringLiteral("PAY-2"));
    addOrder(db.helper(), QStringLiteral("PAY-3"));
    db.helper().close();

    const CommandResult result = restore(db.helper(), copy);
    QCOMPARE(result.status, 0);
    QVERIFY(result.err.isEmpty());
    const QString aside = QDir(DatabaseBackup::folderFor(db.filePath()))
                              .filePath(QStringLiteral("servora-20261215-213000-avant-restauration.db"));
    // The three-string arg() fills %1, %2 and %3 in one pass; the schema number then takes %4, the
    // only mark left. One order also checks the singular "commande".
    QCOMPARE(result.out,
        QStringLiteral("Sauvegarde vérifiée : %1 (schéma %4, 1 commande, intégrité correcte).\n"
                       "Base actuelle mise de côté : %2\n"
                       "Base restaurée : %3\n")
            .arg(copy, aside, db.filePath())
            .arg(DatabaseHelper::kSchemaVersion));

    QCOMPARE(orderCount(db.helper()), 1);
    // 0x0077 covers the group and other bits of QFileDevice::Permission, so the restored file must
    // be open to its owner alone.
    QCOMPARE(QFile::permissions(db.filePath()) & 0x0077, QFileDevice::Permissions());
    QCOMPARE(DatabaseBackupService::orderCount(aside), std::optional<qint64>(3));
    // The restore can be undone the same way, within the same second: the file it replaces (one order)
    // is set aside under a name of its own, and the first one set aside stays as it was.
    db.helper().close();
    // The file set aside serves as an ordinary copy here. The clock has not moved, so the new name
    // would be the same as the first one without the "-2".
    const CommandResult undo = restore(db.helper(), aside);
    QCOMPARE(undo.status, 0);
    const QString secondAside = QDir(DatabaseBackup::folderFor(db.filePath()))
                                    .filePath(QStringLiteral("servora-20261215-213000-2-avant-restauration.db"));
    QVERIFY2(undo.out.contains(QStringLiteral("Base actuelle mise de côté : ") + secondAside), qPrintable(undo.out));
    // The orders have changed places: the current file went from 3 to 1 and back to 3, the first
    // file set aside still has 3, and the second has the 1 that the undo replaced.
    QCOMPARE(orderCount(db.helper()), 3);
    QCOMPARE(DatabaseBackupService::orderCount(aside), std::optional<qint64>(3));
    QCOMPARE(DatabaseBackupService::orderCount(secondAside), std::optional<qint64>(1));
}

void TestBackupCommands::restoreAfterAPowerCutKeepsWhatTheLogHeld()
{
    // Servora wrote three orders in WAL mode, none of them back into the file itself, when the power
    // went: the file, its log and the log's index are left as they were.
    TestDatabase live;
    // With automatic checkpoints off, SQLite leaves what is committed from here on in the -wal
    // file. It must come before the seeding and the orders.
    live.connection().executeScript(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0"));
    live.seedDemoData();
    QTemporaryDir elsewhere;
    const QString copy = QDir(elsewhere.path()).filePath(QStringLiteral("servora-20261214-0400.db"));
    addOrder(live.helper(), QStringLiteral("PAY-1"));
    // Taken between the first order and the other two, so the copy holds one order while the live
    // database goes on to three.
    DatabaseBackup::copyNow(live.connection(), copy);
    addOrder(live.helper(), QStringLiteral("PAY-2"));
    addOrder(live.helper(), QStringLiteral("PAY-3"));
    QTemporaryDir venue;
    const QString current = QDir(venue.path()).filePath(QStringLiteral("servora.db"));
    // `live` must still be open here: closing the last connection to a WAL database normally moves
    // the log into the file and deletes it. Copying the three files as they stand gives what a
    // sudden stop would leave.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QVERIFY(QFile::copy(live.filePath() + suffix, current + suffix));
    // An empty log would make the case pass without testing anything.
    QVERIFY(QFileInfo(current + QStringLiteral("-wal")).size() > 0);

    // A new helper on the copied files plays the restarted application; `live` keeps working on
    // its own files elsewhere.
    DatabaseHelper restarted(current);
    const CommandResult result = restore(restarted, copy);
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));

    // The file set aside holds what the log held, on its own; nothing of the old log is left beside
    // the restored file, which holds the copy's one order.
    const QString aside = QDir(DatabaseBackup::folderFor(current))
                              .filePath(QStringLiteral("servora-20261215-213000-avant-restauration.db"));
    // The exact list rules out a -wal or -shm left behind, which SQLite could take for the log of
    // the restored file.
    QCOMPARE(QDir(venue.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("servora.db")});
    QCOMPARE(QDir(DatabaseBackup::folderFor(current)).entryList(QDir::Files | QDir::Hidden),
        QStringList {QFileInfo(aside).fileName()});
    QCOMPARE(integrityCheckOfFile(current), QStringLiteral("ok"));
    // Both files are also counted by path, apart from the `restarted` helper, so the result does
    // not rest on that helper's connection.
    QCOMPARE(DatabaseBackupService::orderCount(current), std::optional<qint64>(1));
    QCOMPARE(DatabaseBackupService::orderCount(aside), std::optional<qint64>(3));
    QCOMPARE(orderCount(restarted), 1);
}

// An unreadable current file must not stop a restore, as replacing it is when a copy is needed
// most. The copy is taken before any order, so a good restore ends with a count of 0.
void TestBackupCommands::restoreOverAnUnreadableFileSetsItAsideAsItIs()
{
    TestDatabase db;
    db.seedDemoData();
    QTemporaryDir elsewhere;
    const QString copy = QDir(elsewhere.path()).filePath(QStringLiteral("copy.db"));
    DatabaseBackup::copyNow(db.connection(), copy);
    // The disk lost the current file, with a journal and a log left beside it: SQLite cannot read it.
    QTemporaryDir venue;
    const QString current = QDir(venue.path()).filePath(QStringLiteral("servora.db"));
    // 18 bytes repeated 300 times make 5400 bytes of text, with no SQLite header at the start.
    const QByteArray damaged = QByteArray("Commandes du jour\n").repeated(300);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile file(current + suffix);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }

    DatabaseHelper restarted(current);
    const CommandResult result = restore(restarted, copy);
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    // The file is set aside as it was, and nothing that was beside it is played back on the restored one.
    const QString aside = QDir(DatabaseBackup::folderFor(current))
                              .filePath(QStringLiteral("servora-20261215-213000-avant-restauration.db"));
    // Compared byte for byte, since a file that SQLite cannot open has no orders to count.
    QCOMPARE(fileBytes(aside), damaged);
    QCOMPARE(QDir(venue.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("servora.db")});
    QCOMPARE(integrityCheckOfFile(current), QStringLiteral("ok"));
    QCOMPARE(orderCount(restarted), 0);
}

// The two rows check two separate signs of a running Servora: the lock file of its server, and a
// mere open connection when no server runs.
void TestBackupCommands::restoreRefusesWhileServoraRuns_data()
{
    QTest::addColumn<bool>("serving");
    QTest::addColumn<QString>("reason");
    QTest::addRow("its server holds the lock file") << true << QStringLiteral("Servora est en cours d'exécution");
    QTest::addRow("its window has the WAL file open") << false << QStringLiteral("est en cours d'utilisation");
}

void TestBackupCommands::restoreRefusesWhileServoraRuns()
{
    QFETCH(bool, serving);
    QFETCH(QString, reason);
    TestDatabase db;
    // The journal mode is recorded in the file, so the second connection opened below works in WAL
    // mode too.
    db.connection().executeScript(QStringLiteral("PRAGMA journal_mode = WAL"));
    db.seedDemoData();
    QTemporaryDir elsewhere;
    const QString copy = QDir(elsewhere.path()).filePath(QStringLiteral("copy.db"));
    DatabaseBackup::copyNow(db.connection(), copy);
    addOrder(db.helper(), QStringLiteral("PAY-1"));

    // The other Servora process: its connection, and the lock of its server.
    SqliteConnection running(db.filePath());
    // The read matters: SQLite opens a file lazily, and a connection that has run nothing yet
    // holds no lock that a restore could notice.
    QCOMPARE(*firstIntValueFromQueryResult(running.query(QStringLiteral("SELECT COUNT(*) FROM orders"))), 1);
    // Taken only in the "serving" row; in the other one the object exists but the lock stays free,
    // and the open connection alone must cause the refusal.
    QLockFile lock(DatabaseRestoreService::lockFilePathFor(db.filePath()));
    if (serving)
        QVERIFY(lock.tryLock(0));
    const CommandResult result = restore(db.helper(), copy);
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(reason), qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(DatabaseBackup::folderFor(db.filePath())));
    // The copy was taken before the order and holds none, so a count of 1 on both connections
    // shows that the current data is still in place.
    QCOMPARE(*firstIntValueFromQueryResult(running.query(QStringLiteral("SELECT COUNT(*) FROM orders"))), 1);
    QCOMPARE(orderCount(db.helper()), 1);
}

void TestBackupCommands::listShowsEveryCopyWithItsOrders_data()
{
    QTest::addColumn<bool>("wal");
    QTest::addRow("rollback journal") << false;
    QTest::addRow("WAL, the orders still in the log") << true;
}

// Lists an empty folder first, then four copies: one unreadable, one from before a migration, one
// daily and one damaged. In the WAL row the orders are still in the log when the copies are taken,
// and must be counted all the same.
void TestBackupCommands::listShowsEveryCopyWithItsOrders()
{
    QFETCH(bool, wal);
    TestDatabase db;
    if (wal)
        db.connection().executeScript(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0"));
    db.seedDemoData();
    QString listed;
    QTextStream out(&listed);
    QCOMPARE(listBackupsCommand(db.helper(), out), 0);
    out.flush();
    QCOMPARE(listed, QStringLiteral("Aucune sauvegarde dans %1.\n").arg(DatabaseBackup::folderFor(db.filePath())));

    const QDir folder(DatabaseBackup::folderFor(db.filePath()));
    // Taken before any order, hence "0 commande" in its line; the 7 passed to fileName() comes
    // back there as "schéma 7".
    DatabaseBackup::copyNow(
        db.connection(), folder.filePath(DatabaseBackup::fileName(DatabaseBackup::Kind::BeforeMigration, kNow, 7)));
    addOrder(db.helper(), QStringLiteral("PAY-1"));
    addOrder(db.helper(), QStringLiteral("PAY-2"));
    // A daily copy named to the minute, as earlier releases named them.
    const QString daily = folder.filePath(QStringLiteral("servora-20261215-2230.db"));
    DatabaseBackup::copyNow(db.connection(), daily);
    // The newest copy was damaged on the disk after it was taken; it still opens and counts its orders.
    const QString damaged = DatabaseBackup::copyNow(db.connection(),
        folder.filePath(DatabaseBackup::fileName(DatabaseBackup::Kind::Daily, kNow.addSecs(2 * 3600 + 15))));
    // Two hours and 15 seconds after 21:30:00 is 23:30:15, so this file is named 233015 while its
    // line shows 23:30.
    corruptPaymentReferenceIndex(damaged);
    QFile broken(folder.filePath(QStringLiteral("servora-20261214-0400.db")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a database");
    broken.close();
    // Each copy is a file of its own; one taken in WAL mode by an older release is read all the same.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).size(), 4);
    if (wal) {
        // The mode is kept in the file's header, so the copy is still a WAL database once this
        // connection is gone. It is done after the count of files, which the side files of an open
        // WAL database would disturb.
        SqliteConnection older(daily);
        older.query(QStringLiteral("PRAGMA journal_mode = WAL"));
    }

    // `out` still writes into this string, so the first listing is cleared before the second one
    // is read.
    listed.clear();
    QCOMPARE(listBackupsCommand(db.helper(), out), 0);
    out.flush();
    const QStringList lines = listed.split(u'\n', Qt::SkipEmptyParts);
    // This check also protects the indexes below, as it leaves the test if lines are missing. The
    // copies stand at 1 to 4, oldest first, and the note about damaged copies at 5.
    QCOMPARE(lines.size(), 7);
    // The spaces inside some parts are meant: "0 commande " does not match a plural, and " intacte
    // " matches only the whole word.
    const auto check = [&lines](int line, const QStringList &parts) {
        for (const QString &part : parts)
            QVERIFY2(lines[line].contains(part), qPrintable(lines[line] + QStringLiteral(" lacks ") + part));
    };
    QVERIFY2(lines[1].startsWith(QStringLiteral("14/12/2026 04:00")), qPrintable(lines[1]));
    check(1, {QStringLiteral("illisible"), QStringLiteral("endommagée")});
    QVERIFY2(lines[2].startsWith(QStringLiteral("15/12/2026 21:30")), qPrintable(lines[2]));
    check(2,
        {QStringLiteral("0 commande "), QStringLiteral(" intacte "), QStringLiteral("avant mise à jour (schéma 7)")});
    QVERIFY2(lines[3].startsWith(QStringLiteral("15/12/2026 22:30")), qPrintable(lines[3]));
    check(3,
        {QStringLiteral("2 commandes"), QStringLiteral(" Ko "), QStringLiteral(" intacte "),
            QStringLiteral("quotidienne")});
    QVERIFY2(lines[3].endsWith(daily), qPrintable(lines[3]));
    QVERIFY2(lines[4].startsWith(QStringLiteral("15/12/2026 23:30")), qPrintable(lines[4]));
    check(4, {QStringLiteral("2 commandes"), QStringLiteral(" endommagée "), QStringLiteral("quotidienne")});
    QVERIFY2(lines[4].endsWith(folder.filePath(QStringLiteral("servora-20261215-233015.db"))), qPrintable(lines[4]));
    QCOMPARE(lines[5], QStringLiteral("Une sauvegarde endommagée ne peut pas être restaurée."));
}

QTEST_GUILESS_MAIN(TestBackupCommands)
#include "tst_backup_commands.moc"
