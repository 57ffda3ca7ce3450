/*
 * Checks that the server starts with the application only when the setting asks for it, and that
 * the card of the settings screen follows the server's state. The first two cases build an
 * ApplicationRoot on a temporary folder; the port variable and the setting must be in place before
 * openWindow(). The last one uses a bare server and a second runtime, to show that the card also
 * follows changes it did not make.
 */
#include "app/application_root.h"
#include "backups/database_backup_service.h"
#include "database/app_settings.h"
#include "screens/validation/validation_screen.h"
#include "server/local_http_server_service.h"
#include "server/local_server_config_service.h"
#include "server/local_server_runtime_service.h"
#include "server/server_auto_start_service.h"
#include "services/station_presence.h"
#include "support/server_stack.h"
#include "support/test_database.h"
#include "widgets/chip.h"
#include "widgets/switch_tile.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The settings screen over the test database and server, once loaded.
std::unique_ptr<ValidationScreen> openValidationScreen(DatabaseHelper &database, LocalHttpServerService &server)
{
    LocalServerConfigService config([] { return QStringList {QStringLiteral("127.0.0.1")}; },
        [] { return QStringLiteral("service-token"); }, [] { return QStringLiteral("cashier-token"); });
    // Static because the screen outlives this function: a local object would be gone while the
    // returned screen could still refer to it.
    static StationPresence presence;
    auto screen = std::make_unique<ValidationScreen>(database, server, std::move(config), presence);
    // Listening starts before show(), so a quick loading is not missed.
    QSignalSpy loaded(screen.get(), &ValidationScreen::loaded);
    screen->show();
    // The lambda is there for QVERIFY, whose bare `return;` would not compile in a function that
    // returns a pointer.
    [&] {
        QVERIFY(loaded.wait(5000));
    }();
    return screen;
}

} // namespace

class TestServerAutoStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // The last failure is kept for the whole process, as is the environment, so both are
        // cleared or the next case would inherit them.
        ServerAutoStartService::clearLastFailure();
        qunsetenv("SERVORA_HTTP_PORT");
    }

    void startsTheServerAfterStartUpOnlyWhenAsked_data();
    void startsTheServerAfterStartUpOnlyWhenAsked();
    void failedStartIsShownOnTheServerCard();
    void cardFollowsAServerStoppedElsewhere();
};

// An empty optional means that the setting is never written, which must behave like "0".
void TestServerAutoStart::startsTheServerAfterStartUpOnlyWhenAsked_data()
{
    QTest::addColumn<std::optional<QString>>("setting");
    QTest::addColumn<bool>("started");
    QTest::addRow("never set") << std::optional<QString>() << false;
    QTest::addRow("turned off") << std::optional<QString>(QStringLiteral("0")) << false;
    QTest::addRow("turned on") << std::optional<QString>(QStringLiteral("1")) << true;
}

void TestServerAutoStart::startsTheServerAfterStartUpOnlyWhenAsked()
{
    QFETCH(std::optional<QString>, setting);
    QFETCH(bool, started);
    QTemporaryDir data;
    // Port 0 lets the system pick a free one, so the checks read the real number from
    // server.port().
    qputenv("SERVORA_HTTP_PORT", "0");
    ApplicationRoot root(data.filePath(QStringLiteral("servora.db")));
    // Written before the window opens, so that the start finds it; the "never set" row leaves the
    // database without it.
    if (setting)
        AppSettings::write(root.database().database(), QString::fromLatin1(AppSettings::kServerAutoStart), *setting);
    LocalHttpServerService &server = root.server();
    DatabaseBackupService backups(root.database());

    root.openWindow();
    // Whatever the setting, a first start takes the first daily copy.
    QTRY_VERIFY_WITH_TIMEOUT(backups.newestDailyCopy().has_value(), 10000);
    if (started) {
        QTRY_VERIFY(server.isRunning());
        const auto screen = openValidationScreen(root.database(), server);
        QCOMPARE(screen->serverChip()->text(), QStringLiteral("Serveur actif sur le port %1").arg(server.port()));
        QVERIFY(screen->stopButton()->isEnabled());
        QVERIFY(screen->autoStartSwitch()->isChecked());
        QVERIFY(screen->serverError()->isHidden());
        QTest::mouseClick(screen->stopButton(), Qt::LeftButton);
        QTRY_VERIFY(!server.isRunning());
    } else {
        // An absence cannot be waited for, so an unwanted start gets 200 ms to show itself.
        QTest::qWait(200);
        QVERIFY(!server.isRunning());
    }
    QVERIFY(!ServerAutoStartService::lastFailure());
}

void TestServerAutoStart::failedStartIsShownOnTheServerCard()
{
    QTemporaryDir data;
    QTcpServer other; // another program holds the port
    // The system picks the port and this socket keeps it; its number then goes to the application,
    // whose server cannot listen there.
    QVERIFY(other.listen(QHostAddress::AnyIPv4, 0));
    qputenv("SERVORA_HTTP_PORT", QByteArray::number(other.serverPort()));
    ApplicationRoot root(data.filePath(QStringLiteral("servora.db")));
    ServerAutoStartService(root.database()).setEnabled(true);
    LocalHttpServerService &server = root.server();

    root.openWindow();
    // Waiting for the recorded failure proves that the start was tried; a stopped server alone
    // would not tell this from a start never asked for.
    QTRY_VERIFY(ServerAutoStartService::lastFailure().has_value());
    QVERIFY(!server.isRunning());

    const auto screen = openValidationScreen(root.database(), server);
    QCOMPARE(screen->serverChip()->text(), QStringLiteral("Serveur arrete"));
    QVERIFY(screen->serverError()->isVisible());
    QVERIFY2(
        screen->serverError()->text().startsWith(QStringLiteral("Le démarrage du serveur à l'ouverture a échoué : ")),
        qPrintable(screen->serverError()->text()));

    // Once the port is free, the start button works and the note goes away.
    other.close();
    QSignalSpy finished(screen.get(), &ValidationScreen::commandFinished);
    QTest::mouseClick(screen->startButton(), Qt::LeftButton);
    // The command may finish inside the click or later. wait() only sees signals sent after it is
    // called, so the count is looked at first.
    QVERIFY(finished.count() > 0 || finished.wait(10000));
    QVERIFY(server.isRunning());
    QVERIFY(screen->serverError()->isHidden());
    // Waits until the server has really stopped, before the screen and the root are destroyed.
    QCoro::waitFor(server.stop());
}

void TestServerAutoStart::cardFollowsAServerStoppedElsewhere()
{
    TestDatabase db;
    // Port 0 again, so the case does not depend on a given port being free.
    ServerStack serverStack(db.helper(), quint16(0));
    LocalHttpServerService &server = serverStack.server;
    const auto screen = openValidationScreen(db.helper(), server);
    QCOMPARE(screen->serverChip()->text(), QStringLiteral("Serveur arrete"));

    // Started and stopped by another runtime, as the start with the application does.
    LocalServerRuntimeService other(server, db.helper(), LocalServerConfigService(db.helper()));
    QCoro::waitFor(other.startServer());
    // The card is polled, since its text may change only after startServer() has finished.
    QTRY_COMPARE(screen->serverChip()->text(), QStringLiteral("Serveur actif sur le port %1").arg(server.port()));
    QVERIFY(screen->stopButton()->isEnabled());
    QCoro::waitFor(other.stopServer());
    QTRY_COMPARE(screen->serverChip()->text(), QStringLiteral("Serveur arrete"));
    // Read once the text has changed: with the server stopped there is nothing left to stop.
    QVERIFY(!screen->stopButton()->isEnabled());
}

QTEST_MAIN(TestServerAutoStart)
#include "tst_server_auto_start.moc"
