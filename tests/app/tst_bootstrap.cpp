/*
 * Checks the start of the application from the loading screen to the shell or the error screen,
 * and the Bootstrap object that runs the start-up work once. The window cases give ServoraApp a
 * Bootstrap and a function that makes the shell, then let the event loop run until the screen
 * changes. The others drive Bootstrap directly and watch its finished signal.
 */
#include "app/bootstrap.h"
#include "app/servora_app.h"
#include "common/errors.h"
#include "support/test_database.h"
#include "widgets/error_screen.h"
#include "widgets/loading_screen.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

class TestBootstrap : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartEndsOnTheShellWithDemoData();
    void failingStepEndsOnTheErrorScreen();
    void runsOnceWhateverTheRedraws();
    void cleanupFailureStopsAfterTheDatabaseIsSeeded();
    void brokenDatabaseFileIsReported();
};

void TestBootstrap::firstStartEndsOnTheShellWithDemoData()
{
    QTemporaryDir dir;
    DatabaseHelper helper(dir.filePath(QStringLiteral("servora.db")));
    auto *shell = new QLabel(QStringLiteral("shell"));
    ServoraApp window(new Bootstrap([&] { runStartupSequence(helper); }), [shell] { return shell; });
    QCOMPARE(window.windowTitle(), QStringLiteral("servora"));
    // Checked before the event loop gets a turn: the work must not have run inside the
    // constructor, or the loading screen would never be seen.
    QVERIFY(qobject_cast<LoadingScreen *>(window.currentScreen()));
    QTRY_COMPARE(window.currentScreen(), shell);
    QCOMPARE(
        *firstIntValueFromQueryResult(helper.database().query(QStringLiteral("SELECT COUNT(*) FROM products"))), 3);

    // A second start keeps the catalogue as it is.
    helper.database().execute(QStringLiteral("DELETE FROM products WHERE reference = 'GOLD-50'"));
    runStartupSequence(helper);
    QCOMPARE(
        *firstIntValueFromQueryResult(helper.database().query(QStringLiteral("SELECT COUNT(*) FROM products"))), 2);
}

void TestBootstrap::failingStepEndsOnTheErrorScreen()
{
    ServoraApp window(new Bootstrap([] { throw StateError(QStringLiteral("Disque plein.")); }),
        [] { return new QLabel(QStringLiteral("shell")); });
    QTRY_VERIFY(qobject_cast<ErrorScreen *>(window.currentScreen()));
    auto *screen = qobject_cast<ErrorScreen *>(window.currentScreen());
    // The prefix "Bad state: " comes with the StateError; only the sentence after it is given by
    // the failing step.
    QCOMPARE(screen->errorText(), QStringLiteral("Bad state: Disque plein."));
    QVERIFY(screen->findChild<QLabel *>(QStringLiteral("errorTitle")));
    QCOMPARE(
        screen->findChild<QLabel *>(QStringLiteral("errorTitle"))->text(), QStringLiteral("Initialisation impossible"));
}

void TestBootstrap::runsOnceWhateverTheRedraws()
{
    int runs = 0;
    Bootstrap bootstrap([&] { ++runs; });
    QSignalSpy finished(&bootstrap, &Bootstrap::finished);
    bootstrap.start();
    // One call repeats while the first run is pending and another comes after the end; neither may
    // run the work or emit finished again.
    bootstrap.start();
    QVERIFY(finished.wait());
    bootstrap.start();
    // Gives a wrongly scheduled second run the time to happen before the counts are read.
    QTest::qWait(20);
    QCOMPARE(runs, 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(bootstrap.isFinished());
    QVERIFY(!bootstrap.error());
}

void TestBootstrap::cleanupFailureStopsAfterTheDatabaseIsSeeded()
{
    TestDatabase db;
    // The missing table makes a later step fail, while the seeding before it can still succeed.
    // The error must name the table.
    db.connection().executeScript(QStringLiteral("DROP TABLE inventory_history"));
    Bootstrap bootstrap([&] { runStartupSequence(db.helper()); });
    QSignalSpy finished(&bootstrap, &Bootstrap::finished);
    bootstrap.start();
    QVERIFY(finished.wait());
    QVERIFY(bootstrap.error());
    QVERIFY2(bootstrap.error()->contains(QLatin1String("inventory_history")), qPrintable(*bootstrap.error()));
    // The earlier steps had already run.
    QCOMPARE(
        *firstIntValueFromQueryResult(db.connection().query(QStringLiteral("SELECT COUNT(*) FROM categories"))), 2);
}

void TestBootstrap::brokenDatabaseFileIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("servora.db"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes without the SQLite header, so SQLite answers "file is not a database" when
        // the file is first read.
        file.write(QByteArray(4096, '\x7f'));
    }
    DatabaseHelper helper(path);
    ServoraApp window(new Bootstrap([&] { runStartupSequence(helper); }), [] { return new QLabel; });
    QTRY_VERIFY(qobject_cast<ErrorScreen *>(window.currentScreen()));
    QVERIFY(qobject_cast<ErrorScreen *>(window.currentScreen())->errorText().contains(QLatin1String("not a database")));
}

QTEST_MAIN(TestBootstrap)
#include "tst_bootstrap.moc"
