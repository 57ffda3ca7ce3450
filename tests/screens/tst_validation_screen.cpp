/*
 * Drives the validation screen through its own widgets, over a test database and a local HTTP
 * server that listens for real, and checks what is shown, what is stored and what the server
 * answers. init() gives each test and each data row a new database and server stack, and cleanup()
 * stops the server before it releases them in reverse order. openScreen() returns after the
 * screen's loaded signal, and runCommand() waits for commandFinished, so the checks that follow
 * read a settled page. The server outlives the screens that show it, which several tests rely on
 * by closing one screen and opening another.
 */
#include "backups/database_backup_service.h"
#include "common/clock.h"
#include "common/timestamps.h"
#include "database/app_settings.h"
#include "payments/silent_payment_service.h"
#include "screens/shared/qr_link_view.h"
#include "screens/validation/papi_settings_dialog.h"
#include "screens/validation/server_card.h"
#include "screens/validation/silent_payment_alert_card.h"
#include "screens/validation/stations_card.h"
#include "screens/validation/validation_screen.h"
#include "server/cashier_access_token_service.h"
#include "server/local_http_server_service.h"
#include "server/local_server_config_service.h"
#include "server/local_server_runtime_service.h"
#include "server/server_auto_start_service.h"
#include "server/service_access_token_service.h"
#include "services/papi_settings_service.h"
#include "services/station_service.h"
#include "support/await_task.h"
#include "support/corrupt_database.h"
#include "support/http_test_client.h"
#include "support/server_stack.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/chip.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/form_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/switch_tile.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

using namespace WidgetDriver;

namespace {

// The fixed present of the dated tests. Expected texts are worked out from it: a backup taken 6
// hours earlier is dated 31/03/2026 04:15. Changing it means changing those texts too.
const QDateTime kValidationNow(QDate(2026, 3, 31), QTime(10, 15));
const QStringList kHosts = {QStringLiteral("192.168.1.10"), QStringLiteral("10.0.0.2")};

// The settings a venue stores once Papi is set up.
PapiSettings storedPapiSettings()
{
    PapiSettings settings;
    settings.apiKey = QStringLiteral("stored-api-key");
    settings.provider = QStringLiteral("AIRTEL_MONEY");
    settings.testReason = QStringLiteral("Soirée d'essai");
    settings.isTestMode = true;
    // Off although the rest is filled in, so that mobileMoneySwitch() can turn it on and check
    // that no other field moved.
    settings.mobileMoneyEnabled = false;
    settings.webhookSiteUrl = QStringLiteral("https://capture.example/u/abc");
    settings.webhookSiteProxyUrl = QString();
    settings.webhookSiteApiKey = QStringLiteral("stored-capture-key");
    settings.clientName = QStringLiteral("Chez Lova");
    return settings;
}

// The path and query of a link, to ask the local server on loopback.
QByteArray targetOf(const QString &link)
{
    const QUrl url(link);
    return url.path(QUrl::FullyEncoded).toLatin1() + '?' + url.query(QUrl::FullyEncoded).toLatin1();
}

} // namespace

// Each slot is a test, and a slot whose name ends in _data supplies the rows for the test of the
// same name. QVERIFY and QCOMPARE leave only the function they stand in, so a failure inside a
// helper marks the test as failed but does not by itself end the calling slot.
class TestValidationScreen : public QObject {
    Q_OBJECT

private:
    // Declared before the stack, which is built on this database's helper: the database has to be
    // created first and released last. Screens are local to the tests and are gone before
    // cleanup() runs.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ServerStack> m_stack;

    // The configuration of the tests: two addresses, the tokens stored in the database.
    LocalServerConfigService testConfig(std::function<QString()> serviceToken = {})
    {
        // The token lambdas below outlive this function inside the returned service. They capture
        // a reference to the helper owned by m_db, not to a local object, so they hold for as long
        // as m_db does.
        DatabaseHelper &database = m_db->helper();
        // Without a token source from the caller, the service token comes from the database like
        // the cashier one. aLinkTooLongForAQrCodeSaysSo() passes its own source to force an
        // oversized link.
        if (!serviceToken)
            serviceToken = [&database] {
                return ServiceAccessTokenService(database).getOrCreateToken();
            };
        return LocalServerConfigService([] { return kHosts; }, std::move(serviceToken),
            [&database] { return CashierAccessTokenService(database).getOrCreateToken(); });
    }

    std::unique_ptr<ValidationScreen> openScreen(QSize size = {1280, 800}) { return openScreen(testConfig(), size); }

    // Returns a shown screen that has finished loading. The loaded signal is awaited for a failed
    // load too, as aFailedTablesLoadShowsTheErrorState() needs, so callers check the content
    // themselves.
    std::unique_ptr<ValidationScreen> openScreen(LocalServerConfigService config, QSize size = {1280, 800})
    {
        auto screen = std::make_unique<ValidationScreen>(
            m_db->helper(), m_stack->server, std::move(config), m_stack->stationPresence);
        // Connected before show(), so the signal cannot slip by. wait() counts only emissions made
        // after it is called, which relies on the loading still being under way when show()
        // returns; showsTheIndicatorWhileLoading() checks exactly that.
        QSignalSpy loaded(screen.get(), &ValidationScreen::loaded);
        screen->resize(size);
        screen->show();
        // QVERIFY ends its function with a bare return, which would not compile in a function that
        // returns a pointer, so a lambda takes that return. After a timeout the test is marked
        // failed and the screen is still handed back.
        [&] {
            QVERIFY(loaded.wait(5000));
        }();
        return screen;
    }

    static void press(QAbstractButton *button)
    {
        QVERIFY(button);
        // A click on a disabled button does nothing, and the test would then fail later, at a
        // check far from the cause. Stopping here names the reason.
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Presses a start or stop button and waits for the command to end.
    static void runCommand(ValidationScreen &screen, QPushButton *button)
    {
        // The spy has to exist before the click because a command may end during the click itself.
        // In that case the count is already above zero, and wait() alone would sit out its timeout
        // waiting for a second signal.
        QSignalSpy finished(&screen, &ValidationScreen::commandFinished);
        press(button);
        QVERIFY(finished.count() > 0 || finished.wait(10000));
    }

    static QString runningText(quint16 port) { return QStringLiteral("Serveur actif sur le port %1").arg(port); }

    void insertHistoryRow(const QString &item, const QDateTime &recordedAt)
    {
        // Both timestamps take the same instant, so the row's age does not depend on which of the
        // two columns a purge reads. The item name doubles as the row's label, which
        // historyItems() reads back.
        m_db->connection().insert(
            QStringLiteral("INSERT INTO inventory_history (category_name, item_name, "
                           "adjustment, recorded_at, created_at) VALUES ('Boissons', ?, 1, ?, ?)"),
            {item, timestampText(recordedAt), timestampText(recordedAt)});
    }

    // Mobile money set up with a capture service that refuses connections: the server's first
    // synchronisation, which a start awaits, then takes a few turns of the event loop.
    void pollAnUnreachableCaptureService()
    {
        // Listening on port 0 lets the system pick a free port. Once the probe is closed nothing
        // listens there, so connections to that number are refused, without a fixed port that
        // another program might hold.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        PapiSettings settings = storedPapiSettings();
        settings.webhookSiteUrl = QStringLiteral("http://127.0.0.1:%1/servora-test").arg(closedPort);
        PapiSettingsService(m_db->helper()).save(settings);
    }

    QStringList historyItems()
    {
        // Ordering by id gives the rows in the order they were inserted, so a test can compare the
        // whole list at once and see both which rows are left and that none was added.
        QStringList items;
        for (const Row &row : m_db->connection().query(QStringLiteral("SELECT item_name FROM inventory_history "
                                                                      "ORDER BY id")))
            items.append(row.value(QStringLiteral("item_name")).toString());
        return items;
    }

private Q_SLOTS:
    // Sizes as the application draws them: its fonts and style sheet.
    void initTestCase() { applyTheme(*qApp); }

    // Runs before each data row as well, so nothing stored by one row reaches the next. Port 0
    // lets the system choose a free port, which is why tests ask the running server for its port
    // instead of assuming one.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_stack = std::make_unique<ServerStack>(m_db->helper(), quint16(0));
    }

    // Runs after a failed test too, which is why the clock is put back here and not at the end of
    // the tests that set it. The server is stopped and waited for while its stack and the database
    // still exist; the database goes last because the stack was built on it.
    void cleanup()
    {
        Clock::reset();
        QCoro::waitFor(m_stack->server.stop());
        m_stack.reset();
        m_db.reset();
    }

    // The rows cover the outcomes of the backup line: no copy, a recent intact copy, an intact
    // copy that is too old, and no intact copy left. A damaged copy counts as missing, so the
    // first and last rows expect the same text.
    void theServerCardDatesTheLastGoodBackup_data()
    {
        // The order matters: the test damages the copy it made last, so the most recent one must
        // stand at the end. With {72, 6}, the 6-hour-old copy is damaged and the 72-hour-old one
        // remains, past the two-day limit, hence a warning that still gives a date.
        QTest::addColumn<QList<int>>("ageInHours"); // copies taken so long before now, oldest first
        QTest::addColumn<bool>("newestDamaged");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("warning");
        QTest::addRow("no copy at all") << QList<int> {} << false
                                        << "Attention : aucune sauvegarde intacte. servora en prend une au démarrage "
                                           "puis chaque nuit ; voir servora --list-backups."
                                        << true;
        QTest::addRow("last night's copy")
            << QList<int> {6} << false << "Dernière sauvegarde intacte : 31/03/2026 04:15" << false;
        QTest::addRow("last night's copy damaged, an older one intact")
            << QList<int> {24 * 3, 6} << true
            << "Attention : aucune sauvegarde intacte depuis plus de deux jours. Dernière sauvegarde intacte : "
               "28/03/2026 10:15."
            << true;
        QTest::addRow("the only copy damaged")
            << QList<int> {6} << true
            << "Attention : aucune sauvegarde intacte. servora en prend une au démarrage puis chaque nuit ; voir "
               "servora --list-backups."
            << true;
    }

    void theServerCardDatesTheLastGoodBackup()
    {
        QFETCH(QList<int>, ageInHours);
        QFETCH(bool, newestDamaged);
        QFETCH(QString, line);
        QFETCH(bool, warning);
        m_db->seedDemoData();
        DatabaseBackupService backups(m_db->helper());
        QString newest;
        // Each copy is taken with the clock set back by its age, so it is dated as if made at that
        // moment. After the loop, newest holds the path of the last copy, or stays empty for the
        // row without copies, which damages nothing.
        for (int hours : ageInHours) {
            Clock::setFixed(kValidationNow.addSecs(-3600 * hours));
            newest = TestAwait::value(backups.backUp());
        }
        if (newestDamaged)
            corruptPaymentReferenceIndex(newest);
        // Back to the present before the screen opens: the two-day limit is measured from this
        // clock, and a clock left 6 hours behind would make the copies look younger.
        Clock::setFixed(kValidationNow);

        auto screen = openScreen();
        ServerCard *card = screen->serverCard();
        // The copies are checked after the page has loaded, and until that ends the line says the
        // check is under way ("en cours"). Comparing at once would read this interim text.
        QTRY_VERIFY_WITH_TIMEOUT(!card->backupLine()->text().contains(QStringLiteral("en cours")), 10000);
        QCOMPARE(card->backupLine()->text(), line);
        QCOMPARE(card->backupWarning(), warning);
        // The same sentence must be reachable by a screen reader, not only drawn on the card.
        QVERIFY(findAccessible(screen.get(), line));
    }

    // Follows one server through a full cycle. What the screen says is compared with the server's
    // own state and with an HTTP request each time, so a chip that changes without the server, or
    // the reverse, fails.
    void startServesOnItsPortAndStopEndsIt()
    {
        auto screen = openScreen();
        QCOMPARE(screen->serverChip()->text(), QStringLiteral("Serveur arrete"));
        QVERIFY(!screen->stopButton()->isEnabled());
        QVERIFY(screen->serverError()->isHidden());

        runCommand(*screen, screen->startButton());
        QVERIFY(m_stack->server.isRunning());
        // Read while the server runs, because the system chose it. It is kept for the request made
        // after the stop, which must go to the port that used to answer.
        const quint16 port = m_stack->server.port();
        QVERIFY(port != 0);
        QCOMPARE(screen->serverChip()->text(), runningText(port));
        QCOMPARE(screen->serverChip()->icon(), AppIcon::CloudDone);
        QCOMPARE(httpGet(port, "/health").status, 200);
        QVERIFY(screen->stopButton()->isEnabled());
        // Starting stays possible while the server runs; only the stop button depends on whether
        // there is something to stop.
        QVERIFY(screen->startButton()->isEnabled());
        // The links follow the port the server listens on.
        QVERIFY2(
            screen->serviceLink()->text().startsWith(QStringLiteral("http://192.168.1.10:%1/service?token=").arg(port)),
            qPrintable(screen->serviceLink()->text()));

        runCommand(*screen, screen->stopButton());
        QVERIFY(!m_stack->server.isRunning());
        QCOMPARE(screen->serverChip()->text(), QStringLiteral("Serveur arrete"));
        QCOMPARE(screen->serverChip()->icon(), AppIcon::CloudOff);
        QVERIFY(!screen->stopButton()->isEnabled());
        // A status of 0 means that no HTTP answer came back, so the port is really closed and not
        // merely reported as such.
        QCOMPARE(httpGet(port, "/health").status, 0);
        // With the server stopped there is no live port to show, so the link goes back to 8080,
        // the number it carries on a page opened before any start.
        QVERIFY(screen->serviceLink()->text().startsWith(QStringLiteral("http://192.168.1.10:8080/service?token=")));
    }

    // The server's controls stand on one row when the card is wide enough for them, the running
    // server's chip included (the section beside the sidebar of a 1280 px window); narrower, they wrap,
    // the two commands staying together, and none is cut by the card.
    void serverControlsStayOnOneRowWhenTheyFit_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("oneRow");
        QTest::addRow("beside the sidebar of a 1280x800 window") << QSize(1000, 800) << true;
        QTest::addRow("compact 900x700 window") << QSize(900, 636) << false;
        QTest::addRow("narrowest window") << QSize(640, 416) << false;
    }

    void serverControlsStayOnOneRowWhenTheyFit()
    {
        // The sizes are those of the section itself, not of the window around it, since the screen
        // is opened here on its own.
        QFETCH(QSize, size);
        QFETCH(bool, oneRow);
        auto screen = openScreen(size);
        // Measured with the server running, because the chip then carries the longer text with the
        // port number and the row is at its widest.
        runCommand(*screen, screen->startButton());
        QCOMPARE(screen->serverChip()->text(), runningText(m_stack->server.port()));
        // The chip's text has just grown. The event loop has to run for the layout to place the
        // controls again, otherwise the rectangles below could be those of the stopped state.
        QTest::qWait(50);

        ServerCard *card = screen->serverCard();
        // The controls may sit in different parent widgets, so their own positions cannot be
        // compared. Mapping each one to the card gives rectangles in one coordinate system.
        const auto placed = [card](const QWidget *control) {
            return QRect(control->mapTo(card, QPoint(0, 0)), control->size());
        };
        const QRect host = placed(screen->hostChoice());
        const QRect chip = placed(screen->serverChip());
        const QRect start = placed(screen->startButton());
        const QRect stop = placed(screen->stopButton());
        for (const QRect &control : {host, chip, start, stop})
            QVERIFY(card->contentsRect().contains(control));
        // Two controls share a row when their vertical spans overlap, so differing heights do not
        // matter. Spans 10 to 40 and 15 to 35 overlap (10 < 35 and 15 < 40); 10 to 40 and 50 to 80
        // do not, since 50 < 40 is false.
        const auto sameRow = [](const QRect &a, const QRect &b) {
            return a.top() < b.bottom() && b.top() < a.bottom();
        };
        QVERIFY(sameRow(start, stop));
        QVERIFY(stop.left() > start.right());
        // In the narrow sizes it is enough that either the address or the chip has left the row of
        // the start button. The test does not fix which of them wraps first.
        QCOMPARE(sameRow(host, start) && sameRow(chip, start), oneRow);
        // The button keeps its natural width: it is neither squeezed to make the row fit nor
        // stretched to fill a wrapped one.
        QCOMPARE(screen->stopButton()->width(), screen->stopButton()->sizeHint().width());
    }

    // The server belongs to the stack and not to a screen. The first screen is destroyed at the
    // end of its block, and the second has to learn the state from the server when it opens,
    // without having seen the start.
    void aServerStartedEarlierShowsAsRunningAndCanBeStopped()
    {
        {
            auto first = openScreen();
            runCommand(*first, first->startButton());
        } // leaving the section does not stop the server
        QVERIFY(m_stack->server.isRunning());
        const quint16 port = m_stack->server.port();
        QCOMPARE(httpGet(port, "/health").status, 200);

        auto later = openScreen();
        QCOMPARE(later->serverChip()->text(), runningText(port));
        QVERIFY(later->stopButton()->isEnabled());
        QVERIFY(later->serverError()->isHidden());
        runCommand(*later, later->stopButton());
        QVERIFY(!m_stack->server.isRunning());
        QCOMPARE(later->serverChip()->text(), QStringLiteral("Serveur arrete"));
        QCOMPARE(httpGet(port, "/health").status, 0);
    }

    // Checks the state between the click and the end of the start. The capture service that
    // refuses connections keeps the start from ending inside the click, which gives the test a
    // moment to look.
    void whileTheServerStartsTheControlsWait()
    {
        // With mobile money set up, a start waits for the first reading of the capture service.
        pollAnUnreachableCaptureService();
        auto screen = openScreen();
        QSignalSpy finished(screen.get(), &ValidationScreen::commandFinished);
        // press() and not runCommand(), which would return only once the command had ended. No
        // event is processed between this click and the wait below, so the checks in between see
        // the busy state.
        press(screen->startButton());
        QCOMPARE(finished.count(), 0);
        QVERIFY(screen->runtime().isBusy());
        QVERIFY(!screen->startButton()->isEnabled());
        QVERIFY(!screen->stopButton()->isEnabled());
        QVERIFY(!screen->hostChoice()->isEnabled());
        QVERIFY(!buttonByText(screen.get(), QStringLiteral("Régénérer le token service"))->isEnabled());
        QVERIFY(!buttonByText(screen.get(), QStringLiteral("Régénérer le token caisse"))->isEnabled());

        // wait() alone is enough here: the count was zero after the click and the event loop has
        // not run since, so the signal is still to come.
        QVERIFY(finished.wait(30000));
        QVERIFY(m_stack->server.isRunning());
        QVERIFY(screen->startButton()->isEnabled());
        QVERIFY(screen->stopButton()->isEnabled());
        QVERIFY(screen->hostChoice()->isEnabled());
        QVERIFY(buttonByText(screen.get(), QStringLiteral("Régénérer le token caisse"))->isEnabled());
    }

    void leavingWhileTheServerStartsIsSafe()
    {
        pollAnUnreachableCaptureService();
        auto screen = openScreen();
        // The spy watches the server because the screen, and with it commandFinished, is about to
        // disappear. It is connected before the click so that no change of state is missed.
        QSignalSpy started(&m_stack->server, &LocalHttpServerService::runningChanged);
        press(screen->startButton());
        QVERIFY(screen->runtime().isBusy());
        // Destroys the screen in the middle of the command. The rest of the start must not touch
        // its widgets, and must neither be cancelled nor left half done.
        screen.reset(); // the start goes on without the screen, to its end (the first synchronisation)
        QVERIFY(started.count() > 0 || started.wait(30000));
        QVERIFY(m_stack->server.isRunning());
        QCOMPARE(httpGet(m_stack->server.port(), "/health").status, 200);
        // A new visit finds it.
        screen = openScreen();
        QCOMPARE(screen->serverChip()->text(), runningText(m_stack->server.port()));
    }

    void aPortInUseShowsTheErrorBox()
    {
        // Holds a port chosen by the system for the whole test. The stack is then rebuilt on that
        // number, so the start fails on every machine without relying on a port that happens to be
        // taken.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::AnyIPv4, 0));
        m_stack = std::make_unique<ServerStack>(m_db->helper(), squatter.serverPort());
        auto screen = openScreen();
        runCommand(*screen, screen->startButton());
        QVERIFY(!m_stack->server.isRunning());
        QVERIFY(screen->serverError()->isVisible());
        // The message has to name the port, which tells the user what to free. The whole text is
        // left open, as the check only looks for the number.
        QVERIFY2(screen->serverError()->text().contains(QString::number(squatter.serverPort())),
            qPrintable(screen->serverError()->text()));
        QCOMPARE(screen->serverChip()->text(), QStringLiteral("Serveur arrete"));
        QVERIFY(screen->startButton()->isEnabled());
        QVERIFY(!screen->stopButton()->isEnabled());
    }

    // Zero in the second column marks a refused entry, which works because zero is never a valid
    // number of months. The accepted row shows that blanks around the number are dropped before it
    // is read.
    void retention_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("saved"); // 0: refused

        QTest::addRow("zero") << QStringLiteral("0") << 0;
        QTest::addRow("negative") << QStringLiteral("-2") << 0;
        QTest::addRow("letters") << QStringLiteral("abc") << 0;
        QTest::addRow("blank") << QStringLiteral("  ") << 0;
        QTest::addRow("decimal") << QStringLiteral("2.5") << 0;
        QTest::addRow("whole number between blanks") << QStringLiteral(" 6 ") << 6;
    }

    // A refused entry must leave the setting, the history and the page as they were. An accepted
    // one must store the number, purge the history and update the card and the message bar
    // together.
    void retention()
    {
        QFETCH(QString, typed);
        QFETCH(int, saved);

        ScopedFixedClock clock(kValidationNow);
        // The two rows stand on either side of the six-month limit that is typed. Six months
        // before 31/03/2026 is the end of September 2025: the row of 31/07/2025 goes and the one
        // of 31/01/2026 stays. Under the 12 months in force at first, both are kept.
        insertHistoryRow(QStringLiteral("eight months old"), kValidationNow.addMonths(-8));
        insertHistoryRow(QStringLiteral("two months old"), kValidationNow.addMonths(-2));
        auto screen = openScreen();
        QCOMPARE(
            screen->retentionText()->text(), QStringLiteral("Les mouvements de stock sont conserves pendant 12 mois."));

        clickButton(screen.get(), QStringLiteral("Configurer la retention"));
        auto *dialog = qobject_cast<FormDialog *>(waitForDialog(QStringLiteral("Historique inventaire")));
        QVERIFY(dialog);
        auto *months = dialog->findChild<QLineEdit *>();
        QCOMPARE(months->accessibleName(), QStringLiteral("Nombre de mois"));
        QCOMPARE(months->text(), QStringLiteral("12"));
        // The field opens with the current value. Selecting it makes the typed text replace it;
        // otherwise " 6 " would be added to the "12".
        months->selectAll();
        QTest::keyClicks(months, typed);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);

        // Read straight after the click, before any waiting, so an accepted value must be stored
        // while the click is handled. The branch for accepted input below compares this same
        // reading.
        const std::optional<QString> stored
            = AppSettings::read(m_db->connection(), QString::fromLatin1(AppSettings::kInventoryHistoryRetentionMonths));
        if (saved == 0) {
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->fieldError(months), QStringLiteral("Entrez un nombre entier superieur a 0."));
            QVERIFY(accessibleNames(dialog).contains(QStringLiteral("Entrez un nombre entier superieur a 0.")));
            // No value at all, not the default written out: the 12 months shown come from the
            // absence of a setting.
            QCOMPARE(stored, std::nullopt);
            QCOMPARE(historyItems(), (QStringList {"eight months old", "two months old"}));
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(!visibleDialog(QStringLiteral("Historique inventaire")));
            // Read again once the dialog is gone, because closing with Cancel must not store the
            // rejected text either.
            QCOMPARE(AppSettings::read(
                         m_db->connection(), QString::fromLatin1(AppSettings::kInventoryHistoryRetentionMonths)),
                std::nullopt);
            // The bar may not exist yet when nothing has been announced, so a null pointer counts
            // as no message.
            QVERIFY(!MessageBar::of(screen.get()) || !MessageBar::of(screen.get())->isShowing());
            return;
        }
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Historique inventaire")));
        QCOMPARE(stored, QString::number(saved));
        // Saving purges the older history at once.
        QCOMPARE(historyItems(), QStringList {"two months old"});
        QCOMPARE(screen->retentionText()->text(),
            QStringLiteral("Les mouvements de stock sont conserves pendant %1 mois.").arg(saved));
        MessageBar *bar = MessageBar::of(screen.get());
        QVERIFY(bar && bar->isShowing());
        QCOMPARE(bar->kind(), MessageBar::Kind::Success);
        QCOMPARE(bar->text(), QStringLiteral("Historique inventaire conserve pendant %1 mois.").arg(saved));
    }

    // The accepted range is 1 to 240 minutes. The rows test next to its limits: 0 and 241 are
    // refused, 240 is taken. As in retention_data(), zero in the second column means refused.
    void silentPaymentDelay_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("saved"); // 0: refused

        QTest::addRow("zero") << QStringLiteral("0") << 0;
        QTest::addRow("above four hours") << QStringLiteral("241") << 0;
        QTest::addRow("letters") << QStringLiteral("cinq") << 0;
        QTest::addRow("decimal") << QStringLiteral("2,5") << 0;
        QTest::addRow("whole number between blanks") << QStringLiteral(" 12 ") << 12;
        QTest::addRow("four hours") << QStringLiteral("240") << 240;
    }

    void silentPaymentDelay()
    {
        QFETCH(QString, typed);
        QFETCH(int, saved);

        auto screen = openScreen();
        const QString title = QStringLiteral("Paiements mobile money sans réponse");
        // Keeps its %1 as a template. arg() returns a new string and leaves this one unchanged, so
        // the same constant serves for the default of 5 and for the saved value.
        const QString shown = QStringLiteral("Un paiement mobile money sans réponse finale est signalé après %1 min.");
        QCOMPARE(screen->silentAlertCard()->delayText()->text(), shown.arg(5));
        QVERIFY(findAccessible(screen.get(), shown.arg(5)));

        clickButton(screen.get(), QStringLiteral("Modifier le délai"));
        auto *dialog = qobject_cast<FormDialog *>(waitForDialog(title));
        QVERIFY(dialog);
        auto *minutes = dialog->findChild<QLineEdit *>();
        QCOMPARE(minutes->accessibleName(), QStringLiteral("Délai en minutes"));
        QCOMPARE(minutes->text(), QStringLiteral("5"));
        // Replaces the 5 already in the field; without the selection, typing 240 would give a
        // longer number.
        minutes->selectAll();
        QTest::keyClicks(minutes, typed);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);

        const std::optional<QString> stored
            = AppSettings::read(m_db->connection(), QString::fromLatin1(AppSettings::kSilentPaymentAlertMinutes));
        if (saved == 0) {
            // Refused: the dialog stays with what was typed and says why.
            QVERIFY(dialog->isVisible());
            QCOMPARE(minutes->text(), typed);
            QCOMPARE(dialog->fieldError(minutes), QStringLiteral("Entrez un nombre entier de 1 à 240."));
            QVERIFY(accessibleNames(dialog).contains(QStringLiteral("Entrez un nombre entier de 1 à 240.")));
            QCOMPARE(stored, std::nullopt);
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(!visibleDialog(title));
            QCOMPARE(screen->silentAlertCard()->delayText()->text(), shown.arg(5));
            return;
        }
        QTRY_VERIFY(!visibleDialog(title));
        QCOMPARE(stored, QString::number(saved));
        // The service reads the setting back as a number, which shows that the text written by the
        // dialog is in the form its reader expects.
        QCOMPARE(SilentPaymentService::alertMinutes(m_db->helper()), saved);
        QCOMPARE(screen->silentAlertCard()->delayText()->text(), shown.arg(saved));
        MessageBar *bar = MessageBar::of(screen.get());
        QVERIFY(bar && bar->isShowing());
        QCOMPARE(bar->text(), QStringLiteral("Les paiements sans réponse seront signalés après %1 min.").arg(saved));
    }

    // An empty or blank entry means "keep the stored key", since the dialog does not show that
    // key. Any other text replaces it, without its surrounding blanks.
    void papiDialog_data()
    {
        QTest::addColumn<QString>("typedCaptureKey");
        QTest::addColumn<QString>("savedCaptureKey");

        QTest::addRow("capture key left empty") << QString() << QStringLiteral("stored-capture-key");
        QTest::addRow("capture key of blanks") << QStringLiteral("   ") << QStringLiteral("stored-capture-key");
        QTest::addRow("capture key typed") << QStringLiteral("  new-capture-key ") << QStringLiteral("new-capture-key");
    }

    // Opens the dialog over stored settings, changes every text field and the test switch, and
    // compares the complete record afterwards. Most of the typed values have blanks around them,
    // which must not reach the database.
    void papiDialog()
    {
        QFETCH(QString, typedCaptureKey);
        QFETCH(QString, savedCaptureKey);

        const PapiSettings stored = storedPapiSettings();
        PapiSettingsService(m_db->helper()).save(stored);
        auto screen = openScreen();
        press(screen->papiButton());
        auto *dialog = qobject_cast<PapiSettingsDialog *>(waitForDialog(QStringLiteral("Configurer Papi")));
        QVERIFY(dialog);

        QLineEdit *apiKey = dialog->field(QStringLiteral("Cle API"));
        QLineEdit *captureKey = dialog->field(QStringLiteral("Captahook proxy key"));
        QCOMPARE(apiKey->text(), stored.apiKey);
        QCOMPARE(apiKey->echoMode(), QLineEdit::Password);
        // The stored capture key never comes back on screen.
        QCOMPARE(captureKey->text(), QString());
        QCOMPARE(captureKey->echoMode(), QLineEdit::Password);
        QCOMPARE(captureKey->placeholderText(), QStringLiteral("Laisser vide si inchangé"));
        QCOMPARE(dialog->field(QStringLiteral("Motif test"))->text(), stored.testReason);
        QCOMPARE(dialog->field(QStringLiteral("Captahook unique URL"))->text(), stored.webhookSiteUrl);
        QCOMPARE(dialog->field(QStringLiteral("Client name"))->text(), stored.clientName);
        QVERIFY(dialog->testModeSwitch()->isChecked());

        // Empties the field before typing, so the result does not depend on what was loaded into
        // it. The dialog is looked up by label each time, hence a label that changes has to be
        // changed here too.
        const auto retype = [&](const QString &label, const QString &text) {
            QLineEdit *field = dialog->field(label);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        };
        retype(QStringLiteral("Cle API"), QStringLiteral("  new-api-key  "));
        retype(QStringLiteral("Motif test"), QStringLiteral(" Test du soir "));
        retype(QStringLiteral("Captahook unique URL"), QStringLiteral(" https://capture.example/u/new "));
        retype(QStringLiteral("Captahook proxy URL"), QStringLiteral("  https://proxy.example/read  "));
        retype(QStringLiteral("Client name"), QStringLiteral("\tLe Baobab "));
        // Typed without clearing first, as the field was just shown to be empty. For the first row
        // nothing is typed, which leaves it untouched.
        QTest::keyClicks(captureKey, typedCaptureKey);
        press(dialog->testModeSwitch()->button());
        press(dialog->acceptButton());
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Configurer Papi")));

        // Starts from the stored record so that the fields without an input in this test, the
        // provider and the mobile money flag, are compared as well. Saving the dialog must carry
        // them over and not reset them.
        PapiSettings expected = stored;
        expected.apiKey = QStringLiteral("new-api-key");
        expected.testReason = QStringLiteral("Test du soir");
        expected.isTestMode = false;
        expected.webhookSiteUrl = QStringLiteral("https://capture.example/u/new");
        expected.webhookSiteProxyUrl = QStringLiteral("https://proxy.example/read");
        expected.webhookSiteApiKey = savedCaptureKey;
        expected.clientName = QStringLiteral("Le Baobab");
        QCOMPARE(PapiSettingsService(m_db->helper()).load(), expected);
        // The card is drawn again from the database.
        QVERIFY(screen->papiStatusLines().at(2)->text()
            == QStringLiteral("Captahook proxy URL enregistree pour la lecture admin."));
    }

    void cancellingThePapiDialogChangesNothing()
    {
        PapiSettingsService(m_db->helper()).save(storedPapiSettings());
        auto screen = openScreen();
        press(screen->papiButton());
        auto *dialog = qobject_cast<PapiSettingsDialog *>(waitForDialog(QStringLiteral("Configurer Papi")));
        QVERIFY(dialog);
        // Something has to be typed before cancelling; with untouched fields, a dialog that saved
        // on Cancel would go unnoticed.
        QTest::keyClicks(dialog->field(QStringLiteral("Cle API")), QStringLiteral("typed"));
        press(dialog->cancelButton());
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Configurer Papi")));
        QCOMPARE(PapiSettingsService(m_db->helper()).load(), storedPapiSettings());
    }

    // The state text depends on whether the settings are complete, and the subtitle on that and on
    // the switch. Removing the API key alone is enough to make the settings incomplete.
    void mobileMoneySwitch_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("subtitleWhenOn");

        QTest::addRow("configured") << true << QStringLiteral("Configuration Papi active.")
                                    << QStringLiteral("Le client choisira son mode de paiement sur le front office : "
                                                      "caisse, MVola, Orange Money ou Airtel Money.");
        QTest::addRow("without API key") << false << QStringLiteral("Configuration Papi incomplète pour le moment.")
                                         << QStringLiteral("L’intégration est demandée mais la clé API ou l’URL "
                                                           "Captahook manque encore. Le front office basculera "
                                                           "temporairement en vérification manuelle.");
    }

    void mobileMoneySwitch()
    {
        QFETCH(bool, configured);
        QFETCH(QString, state);
        QFETCH(QString, subtitleWhenOn);

        PapiSettings stored = storedPapiSettings();
        if (!configured)
            stored.apiKey.clear();
        PapiSettingsService(m_db->helper()).save(stored);
        auto screen = openScreen();
        SwitchTile *tile = screen->mobileMoneySwitch();
        // Read with the switch off and again after turning it on: the value is the same both
        // times, because it reports the configuration and not the flag.
        QCOMPARE(screen->papiState()->text(), state);
        QVERIFY(!tile->isChecked());
        QCOMPARE(tile->subtitle(),
            QStringLiteral("Le client passera par un écran de confirmation avec référence "
                           "optionnelle avant validation par la caisse."));
        QCOMPARE(screen->papiStatusLines().at(0)->text(),
            configured ? QStringLiteral("Cle API enregistree.") : QStringLiteral("Cle API manquante."));

        // Switched as assistive technology would: only the flag changes in the database.
        QAccessibleInterface *node
            = findAccessible(screen.get(), QStringLiteral("Activer l’intégration mobile money"), QAccessible::CheckBox);
        QVERIFY(node);
        QVERIFY(pressAccessible(node));
        // Comparing whole records shows that turning the switch on stores the flag and leaves
        // keys, addresses and names alone.
        QCOMPARE(PapiSettingsService(m_db->helper()).load(), stored.copyWith(true));
        QVERIFY(tile->isChecked());
        // The widget and its accessible node have to agree, or a screen reader would announce the
        // old state after the press.
        QVERIFY(node->state().checked);
        QCOMPARE(tile->subtitle(), subtitleWhenOn);
        QCOMPARE(screen->papiState()->text(), state);
        QCOMPARE(screen->papiJourney()->text(),
            QStringLiteral("Le front office laisse maintenant le client choisir entre paiement à la caisse et "
                           "providers Papi compatibles quand la clé API et Captahook sont disponibles."));

        // The way back goes through the visible button. The record must equal the original again,
        // so a round trip leaves no trace.
        press(tile->button());
        QCOMPARE(PapiSettingsService(m_db->helper()).load(), stored);
        QCOMPARE(screen->papiJourney()->text(),
            QStringLiteral("Le front office utilise un parcours manuel : revue de "
                           "commande, référence optionnelle, puis validation "
                           "caisse."));
    }

    // The button's text has accents, while the dialog title and the success message have none on
    // the same word. They are matched as they stand on screen, which is why each has its own
    // column.
    void tokenRenewal_data()
    {
        QTest::addColumn<bool>("cashier");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("success");

        QTest::addRow("service") << false << QStringLiteral("Régénérer le token service")
                                 << QStringLiteral("Regenerer le token service")
                                 << QStringLiteral("Tous les anciens liens et QR service deviendront invalides. "
                                                   "Continuez seulement si vous souhaitez couper les accès déjà "
                                                   "partagés.")
                                 << QStringLiteral("Nouveau token service actif. Pensez a repartager la nouvelle URL.");
        QTest::addRow("cashier") << true << QStringLiteral("Régénérer le token caisse")
                                 << QStringLiteral("Regenerer le token caisse")
                                 << QStringLiteral("Tous les anciens liens et QR caisse deviendront invalides. "
                                                   "Continuez seulement si vous souhaitez couper les accès déjà "
                                                   "partagés.")
                                 << QStringLiteral("Nouveau token caisse actif. Pensez a repartager la nouvelle URL.");
    }

    void tokenRenewal()
    {
        QFETCH(bool, cashier);
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, success);

        // Started directly and before the screen opens, so the links carry the live port from the
        // outset and each token can be tried against the server.
        QCoro::waitFor(m_stack->server.start());
        const quint16 port = m_stack->server.port();
        auto screen = openScreen();
        // The test runs the same steps for both tokens. The link of the other one is followed
        // along to show that renewing one leaves the other alone.
        QLabel *link = cashier ? screen->cashierLink() : screen->serviceLink();
        QLabel *other = cashier ? screen->serviceLink() : screen->cashierLink();
        QLabel *qrCode = cashier ? screen->cashierQrCode() : screen->serviceQrCode();
        const QString before = link->text();
        const QString otherBefore = other->text();
        QVERIFY(before.startsWith(QStringLiteral("http://192.168.1.10:%1/%2?token=")
                                      .arg(port)
                                      .arg(cashier ? QStringLiteral("cashier") : QStringLiteral("service"))));
        // The code's accessible description holds the link it encodes, so the test can compare the
        // two without reading the image.
        QCOMPARE(qrCode->accessibleDescription(), before);
        QCOMPARE(httpGet(port, targetOf(before)).status, 200);

        // Cancelling changes nothing and says nothing.
        clickButton(screen.get(), button);
        auto *confirm = qobject_cast<ConfirmDialog *>(waitForDialog(title));
        QVERIFY(confirm);
        QCOMPARE(confirm->message(), message);
        press(confirm->cancelButton());
        QTRY_VERIFY(!visibleDialog(title));
        QCOMPARE(link->text(), before);
        // Cancelling is silent; as in retention(), a bar that was never created is as good as a
        // hidden one.
        QVERIFY(!MessageBar::of(screen.get()) || !MessageBar::of(screen.get())->isShowing());

        clickButton(screen.get(), button);
        confirm = qobject_cast<ConfirmDialog *>(waitForDialog(title));
        QVERIFY(confirm);
        QCOMPARE(confirm->actionButton()->text(), QStringLiteral("Regenerer"));
        press(confirm->actionButton());
        // The link changes some time after the dialog's button is pressed, so the new text is
        // awaited before it is read.
        QTRY_VERIFY(link->text() != before);
        const QString after = link->text();
        QCOMPARE(other->text(), otherBefore);
        QCOMPARE(qrCode->accessibleDescription(), after);
        MessageBar *bar = MessageBar::of(screen.get());
        QVERIFY(bar && bar->isShowing());
        QCOMPARE(bar->kind(), MessageBar::Kind::Success);
        QCOMPARE(bar->text(), success);

        // The running server takes the new token without a restart: the old link is refused with
        // 403, the new one opens, and the other space's link, renewed by nobody, still opens.
        QCOMPARE(httpGet(port, targetOf(before)).status, 403);
        QCOMPARE(httpGet(port, targetOf(after)).status, 200);
        QCOMPARE(httpGet(port, targetOf(otherBefore)).status, 200);
    }

    void autoStartSwitchStoresTheSetting()
    {
        auto screen = openScreen();
        SwitchTile *tile = screen->autoStartSwitch();
        QCOMPARE(tile->title(), QStringLiteral("Démarrer le serveur à l'ouverture"));
        QVERIFY(!tile->isChecked());
        press(tile->button());
        QVERIFY(ServerAutoStartService(m_db->helper()).isEnabled());
        QVERIFY(!m_stack->server.isRunning()); // the setting acts at the next start of the application

        // A new screen has nothing to go on but the database, so a checked switch here proves that
        // the setting was stored and is read on opening. The second press then checks the way
        // back.
        screen = openScreen();
        QVERIFY(screen->autoStartSwitch()->isChecked());
        press(screen->autoStartSwitch()->button());
        QVERIFY(!ServerAutoStartService(m_db->helper()).isEnabled());
    }

    void testLinksFollowTheChosenAddress()
    {
        // The rows are inserted out of alphabetical order, with an inactive table among them, to
        // show that the list is sorted by name and leaves out inactive tables. The third token
        // holds a space and an ampersand, which must be escaped in the link.
        m_db->connection().insert(QStringLiteral("INSERT INTO tables (name, qr_token, is_active) VALUES "
                                                 "('Terrasse', 'table-terrasse-1', 1), ('Cave', 'table-cave-2', 0), "
                                                 "('Bar', 'table bar&3', 1)"));
        auto screen = openScreen();
        QComboBox *hosts = screen->hostChoice();
        // The two configured addresses plus the loopback one, which the screen adds itself.
        QCOMPARE(hosts->count(), 3);
        QCOMPARE(hosts->currentText(), QStringLiteral("192.168.1.10"));
        QCOMPARE(hosts->itemText(1), QStringLiteral("127.0.0.1"));
        const QStringList names = accessibleNames(screen.get());
        QVERIFY(names.indexOf(QStringLiteral("Bar")) < names.indexOf(QStringLiteral("Terrasse")));
        QVERIFY(!names.contains(QStringLiteral("Cave")));
        QCOMPARE(screen->testLinks().size(), 2);
        QCOMPARE(
            screen->testLinks().at(0)->text(), QStringLiteral("http://192.168.1.10:8080/order?table=table%20bar%263"));
        // Terrasse comes second although it was inserted first, because the links follow the order
        // of the names.
        QCOMPARE(
            screen->testLinks().at(1)->text(), QStringLiteral("http://192.168.1.10:8080/order?table=table-terrasse-1"));

        hosts->setFocus();
        QTest::keyClick(hosts, Qt::Key_Down);
        QTest::keyClick(hosts, Qt::Key_Down);
        QCOMPARE(screen->runtime().selectedHost(), QStringLiteral("10.0.0.2"));
        QCOMPARE(hosts->currentText(), QStringLiteral("10.0.0.2"));
        QCOMPARE(
            screen->testLinks().at(1)->text(), QStringLiteral("http://10.0.0.2:8080/order?table=table-terrasse-1"));
        // The choice is not limited to the table links: the service link and the address inside
        // the cashier's QR code have to follow it too.
        QVERIFY(screen->serviceLink()->text().startsWith(QStringLiteral("http://10.0.0.2:8080/service?token=")));
        QVERIFY(screen->cashierQrCode()->accessibleDescription().startsWith(
            QStringLiteral("http://10.0.0.2:8080/cashier?token=")));
    }

    // Only an inactive table exists, so the card has to judge by the active ones and not by
    // whether the list of tables is empty.
    void withoutActiveTablesTheTestCardSaysSo()
    {
        m_db->connection().insert(
            QStringLiteral("INSERT INTO tables (name, qr_token, is_active) VALUES ('Cave', 'table-cave-2', 0)"));
        auto screen = openScreen();
        QVERIFY(screen->testLinks().isEmpty());
        QVERIFY(accessibleNames(screen.get()).contains(QStringLiteral("Aucune table active à tester pour le moment.")));
    }

    // A token too long for any QR code: its link still shows, the code's place says why it is
    // missing, and the rest of the page works.
    void aLinkTooLongForAQrCodeSaysSo()
    {
        // Lowercase letters need the byte mode of a QR code, which holds 2953 of them at most.
        // 3000 therefore do not fit, even before the address in front of the token is counted.
        const QString longToken(3000, u'x');
        // Only the service token is replaced. The cashier's token still comes from the database,
        // so its code must be drawn as usual, which shows that one oversized link does not spoil
        // the other.
        auto screen = openScreen(testConfig([longToken] { return longToken; }));
        QVERIFY(screen);
        QVERIFY(!screen->errorState());
        QVERIFY(screen->serviceLink()->text().endsWith(longToken));
        QCOMPARE(screen->serviceQrCode()->text(), QStringLiteral("Lien trop long pour un QR code"));
        // The link stays available to a screen reader although there is no image to describe.
        QCOMPARE(screen->serviceQrCode()->accessibleDescription(), screen->serviceLink()->text());
        QVERIFY(!screen->cashierQrCode()->pixmap().isNull());
        QVERIFY(screen->startButton()->isEnabled());
    }

    void aFailedTablesLoadShowsTheErrorState()
    {
        // Dropped before the screen opens, so the load itself fails. The database's reason, which
        // names the table, must reach the user in the message of the error state.
        m_db->connection().execute(QStringLiteral("DROP TABLE tables"));
        auto screen = openScreen();
        EmptyState *error = screen->frame()->errorState();
        QVERIFY(error);
        QVERIFY(error->isVisible());
        QCOMPARE(error->title(), QStringLiteral("Impossible de charger la validation"));
        QVERIFY2(error->message().contains(QStringLiteral("tables")), qPrintable(error->message()));
    }

    // Goes through the page's controls one after the other with the settings table out of reach.
    // After each failure, the page must show the stored state and not the one the user asked for.
    void settingsThatCannotBeWrittenAreReported()
    {
        PapiSettingsService(m_db->helper()).save(storedPapiSettings());
        auto screen = openScreen();
        // Kept to check at the end that a failed renewal leaves the old link on screen, since that
        // token is still the valid one.
        const QString serviceLink = screen->serviceLink()->text();
        // The settings table goes away after the page was drawn.
        m_db->connection().execute(QStringLiteral("ALTER TABLE app_settings RENAME TO app_settings_away"));

        // Mobile money: the error shows and the switch goes back to the stored state.
        press(screen->mobileMoneySwitch()->button());
        // The same bar is read again in the later steps, so each of them expects its message in
        // this bar and not in a new one.
        MessageBar *bar = MessageBar::of(screen.get());
        QVERIFY(bar && bar->isShowing());
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY2(bar->text().contains(QStringLiteral("app_settings")), qPrintable(bar->text()));
        QVERIFY(!screen->mobileMoneySwitch()->isChecked());

        // Retention: the dialog closes, the error shows, the card keeps its number.
        clickButton(screen.get(), QStringLiteral("Configurer la retention"));
        auto *dialog = qobject_cast<FormDialog *>(waitForDialog(QStringLiteral("Historique inventaire")));
        QVERIFY(dialog);
        QLineEdit *months = dialog->findChild<QLineEdit *>();
        months->selectAll();
        QTest::keyClicks(months, QStringLiteral("3"));
        press(dialog->acceptButton());
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Historique inventaire")));
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY2(bar->text().contains(QStringLiteral("app_settings")), qPrintable(bar->text()));
        QCOMPARE(
            screen->retentionText()->text(), QStringLiteral("Les mouvements de stock sont conserves pendant 12 mois."));

        // Token renewal: "Regeneration impossible." and the failure in the red box; the link stays.
        clickButton(screen.get(), QStringLiteral("Régénérer le token service"));
        auto *confirm = qobject_cast<ConfirmDialog *>(waitForDialog(QStringLiteral("Regenerer le token service")));
        QVERIFY(confirm);
        press(confirm->actionButton());
        // Awaited, because the answer to the dialog is handled after the button press. The bar
        // gives only the general outcome here, and the cause is looked for in the red box.
        QTRY_COMPARE(bar->text(), QStringLiteral("Regeneration impossible."));
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY(screen->serverError()->isVisible());
        QVERIFY2(screen->serverError()->text().contains(QStringLiteral("app_settings")),
            qPrintable(screen->serverError()->text()));
        QCOMPARE(screen->serviceLink()->text(), serviceLink);

        // The start-up switch: the error shows and the switch stays off.
        press(screen->autoStartSwitch()->button());
        QVERIFY2(bar->text().contains(QStringLiteral("app_settings")), qPrintable(bar->text()));
        QVERIFY(!screen->autoStartSwitch()->isChecked());
    }

    void showsTheIndicatorWhileLoading()
    {
        // Built by hand because openScreen() returns only after the loading, which is the very
        // state to observe here.
        ValidationScreen screen(
            m_db->helper(), m_stack->server, LocalServerConfigService(m_db->helper()), m_stack->stationPresence);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(screen.isLoading());
        // The page's controls do not exist until the load is over, so its accessors give null
        // before that. Code that uses them has to wait for the loaded signal.
        QVERIFY(!screen.startButton());
        QSignalSpy loaded(&screen, &ValidationScreen::loaded);
        QVERIFY(loaded.wait(5000));
        QVERIFY(!screen.isLoading());
        QVERIFY(screen.startButton()->isVisible());
    }

    // Here the settings are already out of reach when the screen opens. In contrast to a missing
    // tables table, this does not replace the page by an error state: each card shows its default
    // with controls that could store it switched off, so a default never overwrites a setting that
    // merely could not be read.
    void unreadableSettingsShowDefaultsAndAreNotOverwritten()
    {
        m_db->connection().execute(QStringLiteral("ALTER TABLE app_settings RENAME TO app_settings_away"));
        auto screen = openScreen();
        // The page as a whole must still be there, since the cards report their own failures.
        QVERIFY(!screen->frame()->errorState());
        // Retention: the default with the load's error under it.
        QCOMPARE(
            screen->retentionText()->text(), QStringLiteral("Les mouvements de stock sont conserves pendant 12 mois."));
        QVERIFY(screen->retentionError()->isVisible());
        QVERIFY(screen->retentionError()->text().contains(QStringLiteral("app_settings")));
        // Papi: the defaults, and nothing that would store them over the real settings.
        QCOMPARE(screen->papiState()->text(), QStringLiteral("Configuration Papi incomplète pour le moment."));
        QCOMPARE(screen->papiStatusLines().at(0)->text(), QStringLiteral("Cle API manquante."));
        QVERIFY(!screen->mobileMoneySwitch()->isChecked());
        QVERIFY(!screen->mobileMoneySwitch()->button()->isEnabled());
        QVERIFY(!screen->papiButton()->isEnabled());
        // The alert delay: the default, the reason, and no form that would store over the real value.
        SilentPaymentAlertCard *alert = screen->silentAlertCard();
        QCOMPARE(alert->delayText()->text(),
            QStringLiteral("Un paiement mobile money sans réponse finale est signalé après 5 min."));
        QVERIFY(alert->delayError()->isVisible());
        QVERIFY(alert->delayError()->text().contains(QStringLiteral("app_settings")));
        QVERIFY(!alert->changeButton()->isEnabled());
        QVERIFY(!screen->autoStartSwitch()->isEnabled());
        // The runtime's failure (tokens unreadable) is in the red box.
        QVERIFY(screen->serverError()->isVisible());
    }

    void accessibility()
    {
        m_db->connection().insert(
            QStringLiteral("INSERT INTO tables (name, qr_token, is_active) VALUES ('Terrasse', 't-1', 1)"));
        // A smaller window than the default one; names must be found whatever part of the page is
        // in view.
        auto screen = openScreen({900, 700});
        const QStringList names = accessibleNames(screen.get());
        // The texts are matched in full, so a change of wording on the page has to be made here as
        // well. A failure prints the text that was not found.
        for (const char *text : {"Validation terrain", "Serveur arrete", "Adresse a tester", "Historique inventaire",
                 "Les mouvements de stock sont conserves pendant 12 mois.", "Papi (API de paiement)",
                 "Captahook proxy URL vide : lecture admin directe via l URL Captahook.", "Liens sécurisés",
                 "Interface service", "Interface caisse",
                 "Scanner ce QR pour ouvrir directement cet espace avec le token actif.", "Checklist manuelle",
                 "Mobile caisse : vérifier la lisibilité des cartes et actions \"Confirmer\" / \"Refuser\".",
                 "Liens de test", "Terrasse", "http://192.168.1.10:8080/order?table=t-1"})
            QVERIFY2(names.contains(QString::fromUtf8(text)), text);

        // Cards are containers named by their title.
        for (const char *card : {"Validation terrain", "Historique inventaire", "Papi (API de paiement)",
                 "Liens sécurisés", "Checklist manuelle", "Liens de test"}) {
            QAccessibleInterface *node = findAccessible(screen.get(), QString::fromUtf8(card), QAccessible::NoRole);
            // The card and the label of its title may bear the same name. More than one child
            // tells them apart, as a plain label has none.
            QVERIFY2(node && node->childCount() > 1, card);
        }

        // The address drop-down reads its choice and is linked to its label.
        QAccessibleInterface *combo
            = findAccessible(screen.get(), QStringLiteral("192.168.1.10"), QAccessible::ComboBox);
        QVERIFY(combo);
        const auto relations = combo->relations(QAccessible::Label);
        QVERIFY(!relations.isEmpty());
        QCOMPARE(relations.first().first->text(QAccessible::Name), QStringLiteral("Adresse a tester"));

        // QR codes carry their link.
        QAccessibleInterface *qr = findAccessible(screen.get(), QStringLiteral("QR code Interface caisse"));
        QVERIFY(qr);
        QCOMPARE(qr->text(QAccessible::Description), screen->cashierLink()->text());

        // The switches are check boxes with their state.
        QAccessibleInterface *autoStart
            = findAccessible(screen.get(), QStringLiteral("Démarrer le serveur à l'ouverture"), QAccessible::CheckBox);
        QVERIFY(autoStart);
        QVERIFY(autoStart->state().checkable);
        QVERIFY(!autoStart->state().checked);

        // The buttons press: the server starts and the chip says so.
        QAccessibleInterface *start
            = findAccessible(screen.get(), QStringLiteral("Demarrer le serveur"), QAccessible::Button);
        QVERIFY(start);
        QSignalSpy finished(screen.get(), &ValidationScreen::commandFinished);
        // Pressed through the accessibility interface, without a mouse click, as assistive
        // technology does. The spy is connected beforehand for the same reason as in runCommand().
        QVERIFY(pressAccessible(start));
        QVERIFY(finished.count() > 0 || finished.wait(10000));
        QVERIFY(m_stack->server.isRunning());
        QVERIFY(accessibleNames(screen.get()).contains(runningText(m_stack->server.port())));
        QAccessibleInterface *stop
            = findAccessible(screen.get(), QStringLiteral("Arreter le serveur"), QAccessible::Button);
        QVERIFY(stop && !stop->state().disabled);

        // Dialogs are windows named by their title, their fields named by their labels.
        clickButton(screen.get(), QStringLiteral("Configurer Papi"));
        // The dialog is searched from its own window, so the fields found below belong to it and
        // not to the page behind.
        QDialog *dialog = waitForDialog(QStringLiteral("Configurer Papi"));
        QVERIFY(dialog);
        QCOMPARE(accessibleOf(dialog)->text(QAccessible::Name), QStringLiteral("Configurer Papi"));
        for (const char *field : {"Cle API", "Motif test", "Captahook unique URL", "Captahook proxy URL",
                 "Captahook proxy key", "Client name"})
            QVERIFY2(findAccessible(dialog, QString::fromUtf8(field), QAccessible::EditableText), field);
        QVERIFY(findAccessible(dialog, QStringLiteral("Mode test"), QAccessible::CheckBox));
        dialog->reject();
    }
    // "Postes de préparation": each station's screen link and code, the fallback kept, a station added, and
    // whether each screen is connected.
    void stationsCardLinksEachScreen()
    {
        // Started before the screen opens so that the station links carry the live port and one of
        // them can be requested below.
        QCoro::waitFor(m_stack->server.start());
        const quint16 port = m_stack->server.port();
        auto screen = openScreen();
        StationsCard *card = screen->stationsCard();
        QVERIFY(card);
        QList<QrLinkView *> views = card->findChildren<QrLinkView *>();
        // Nothing was inserted by the test: a new database already holds two stations, the
        // fallback and the bar.
        QCOMPARE(views.size(), 2);
        const QList<Station> stations = StationService(m_db->helper()).listStations();
        // Views and stations are compared by position, so the card has to list them in the order
        // given by listStations().
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(views[i]->link(),
                QStringLiteral("http://192.168.1.10:%1/station?token=%2").arg(port).arg(stations[i].accessToken));
            QCOMPARE(views[i]->codeLabel()->accessibleDescription(), views[i]->link());
        }
        QCOMPARE(card->connectionLabels()[1]->text(), QStringLiteral("Écran jamais connecté depuis l’ouverture"));
        // Requesting the page plays the part of the station's own screen. The visit has to reach
        // the presence record that the screen was given by the stack.
        QCOMPARE(httpGet(port, targetOf(views[1]->link())).status, 200);
        // The label is brought up to date by an explicit refresh, so the test does not depend on
        // when the card would do it by itself.
        card->refresh();
        QCOMPARE(card->connectionLabels()[1]->text(), QStringLiteral("Écran connecté"));
        // The fallback offers neither removal nor "Poste de secours"; the bar offers both.
        int removals = 0;
        for (QPushButton *button : card->findChildren<QPushButton *>())
            removals += button->text() == QLatin1String("Supprimer") ? 1 : 0;
        // Two stations but one removal button: the fallback cannot be removed.
        QCOMPARE(removals, 1);

        clickButton(card, QStringLiteral("Ajouter un poste"));
        auto *dialog = qobject_cast<FormDialog *>(waitForDialog(QStringLiteral("Nouveau poste de préparation")));
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(), QStringLiteral("Pizza"));
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        // The new station is awaited in the database first and then on the card, so a failure
        // tells whether the saving or the redrawing went wrong.
        QTRY_COMPARE(StationService(m_db->helper()).listStations().size(), 3);
        QTRY_COMPARE(card->findChildren<QrLinkView *>().size(), 3);
    }
};

// Supplies main(), with the application object that widgets need. The moc file included after it
// is required because a class with Q_OBJECT is defined in this source file; without it the class's
// meta-object code would be missing at link time.
QTEST_MAIN(TestValidationScreen)
#include "tst_validation_screen.moc"
