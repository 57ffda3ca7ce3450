// The object the settings screen drives: configuration, host choice, start and stop, token renewal, links.
#include "server/cashier_access_token_service.h"
#include "server/local_http_server_service.h"
#include "server/local_server_runtime_service.h"
#include "server/service_access_token_service.h"
#include "support/server_stack.h"
#include "support/test_database.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

// Drives the runtime service against a real server and a temporary database, both made anew for
// each test by init and taken down by cleanup. makeRuntime joins them with loaders that read
// m_hosts and m_failLoad at each load, so a test can change the network or make it fail between
// two calls. The tests then watch the state, the links and the number of changed signals. Starting
// and stopping are coroutines, which the tests wait for before they look at the result.
class TestLocalServerRuntimeService : public QObject {
    Q_OBJECT

private:
    // The database is declared before the server stack that uses it. Members are destroyed in
    // reverse order, so the stack goes first, as it does in cleanup.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ServerStack> m_stack;
    QStringList m_hosts {QStringLiteral("192.168.1.10"), QStringLiteral("10.0.0.2")};
    bool m_failLoad = false;

    // The loaders hold this object and a reference to the current database, and the runtime works
    // on the server inside m_stack. A runtime must therefore be gone before cleanup, which holds
    // as long as it is a local variable of the test.
    std::unique_ptr<LocalServerRuntimeService> makeRuntime()
    {
        DatabaseHelper &database = m_db->helper();
        LocalServerConfigService config(
            [this]() -> QStringList {
                if (m_failLoad)
                    throw std::runtime_error("interfaces unreadable");
                return m_hosts;
            },
            [&database] { return ServiceAccessTokenService(database).getOrCreateToken(); },
            [&database] { return CashierAccessTokenService(database).getOrCreateToken(); });
        return std::make_unique<LocalServerRuntimeService>(m_stack->server, database, std::move(config));
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        // Port 0 is the usual way to ask the system for any free port, so tests read the real
        // number from server.port().
        m_stack = std::make_unique<ServerStack>(m_db->helper(), quint16(0));
        // QTest runs the slots on one object, so a flag left set by a failed test would reach the
        // next one.
        m_failLoad = false;
    }

    void cleanup()
    {
        // The stop is awaited while the stack and the database still exist. It also runs after
        // tests that did not start the server.
        QCoro::waitFor(m_stack->server.stop());
        m_stack.reset();
        m_db.reset();
    }

    void initializeLoadsOnceAndSelectsTheFirstHost()
    {
        auto runtime = makeRuntime();
        QSignalSpy changed(runtime.get(), &LocalServerRuntimeService::changed);
        QCOMPARE(runtime->port(), 8080);
        // No host is chosen yet, hence no link. Choosing one is enough to get a link, even without
        // a configuration, as the link test below shows.
        QCOMPARE(runtime->buildServiceUri(), std::nullopt);
        runtime->initialize();
        runtime->initialize();
        // The second initialize does nothing and signals nothing.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(runtime->selectedHost(), QStringLiteral("192.168.1.10"));
        QCOMPARE(runtime->config()->availableHosts, (QStringList {"192.168.1.10", "127.0.0.1", "10.0.0.2"}));
        QVERIFY(!runtime->isBusy());

        runtime->selectHost(QStringLiteral("10.0.0.2"));
        runtime->selectHost(QStringLiteral("10.0.0.2")); // same address: nobody is told
        // One signal came from initialize and one from the first selectHost.
        QCOMPARE(changed.count(), 2);
        // The chosen address is missing from the new list, yet the reload must not replace it with
        // 172.16.0.1.
        m_hosts = {QStringLiteral("172.16.0.1")};
        runtime->refreshConfig(); // a choice survives reloads
        QCOMPARE(runtime->selectedHost(), QStringLiteral("10.0.0.2"));
        QCOMPARE(runtime->buildServiceUri()->host(), QStringLiteral("10.0.0.2"));
    }

    void aFailedReloadKeepsThePreviousConfiguration()
    {
        auto runtime = makeRuntime();
        runtime->initialize();
        // This is a copy, so the reloads that follow cannot change what is compared.
        const LocalServerConfig before = *runtime->config();
        m_failLoad = true;
        // The loader's exception does not leave refreshConfig; its text ends up in errorMessage,
        // and the next reload that works clears it.
        runtime->refreshConfig();
        QCOMPARE(runtime->errorMessage(), QStringLiteral("interfaces unreadable"));
        QCOMPARE(runtime->config()->host, before.host);
        QVERIFY(!runtime->isBusy());
        m_failLoad = false;
        runtime->refreshConfig();
        QCOMPARE(runtime->errorMessage(), std::nullopt);
    }

    void linksEncodeTheTableTokenAndUseTheChosenHost()
    {
        auto runtime = makeRuntime();
        runtime->selectHost(QStringLiteral("192.168.1.50"));
        // No configuration yet: placeholders stand in for the tokens, and no token service accepts them.
        const QUrl service = *runtime->buildServiceUri();
        const QString placeholder = QUrlQuery(service).queryItemValue(QStringLiteral("token"));
        QCOMPARE(placeholder, QString::fromLatin1(LocalServerRuntimeService::kServiceTokenPlaceholder));
        QVERIFY(!ServiceAccessTokenService(m_db->helper()).isValidToken(placeholder));
        QVERIFY(!CashierAccessTokenService(m_db->helper())
                     .isValidToken(QString::fromLatin1(LocalServerRuntimeService::kCashierTokenPlaceholder)));

        // With the blank as %20 and the ampersand as %26, the whole of "a b&c" stays one value; a
        // bare ampersand would end it after "a b".
        QCOMPARE(runtime->buildClientUri(QStringLiteral("a b&c"))->toString(QUrl::FullyEncoded),
            QStringLiteral("http://192.168.1.50:8080/order?table=a%20b%26c"));
        runtime->selectHost(QStringLiteral("fd00::1"));
        QCOMPARE(runtime->buildClientUri(QStringLiteral("t"))->toString(QUrl::FullyEncoded),
            QStringLiteral("http://[fd00::1]:8080/order?table=t"));
    }

    void regeneratingTheCashierTokenRenewsTheLinkOnly()
    {
        auto runtime = makeRuntime();
        runtime->initialize();
        const LocalServerConfig before = *runtime->config();
        // The spy is set up after initialize, so the signal of the first load is not counted.
        QSignalSpy changed(runtime.get(), &LocalServerRuntimeService::changed);
        const std::optional<QString> token = runtime->regenerateCashierToken();
        QVERIFY(token);
        QCOMPARE(changed.count(), 2); // the reload, then the command
        QVERIFY(*token != before.cashierAccessToken);
        // The link already carries the new token without a further refresh, because the renewal
        // reloads the configuration.
        QCOMPARE(QUrlQuery(*runtime->buildCashierUri()).queryItemValue(QStringLiteral("token")), *token);
        QCOMPARE(runtime->config()->serviceAccessToken, before.serviceAccessToken);
        CashierAccessTokenService tokens(m_db->helper());
        QVERIFY(!tokens.isValidToken(before.cashierAccessToken));
        QVERIFY(tokens.isValidToken(*token));
    }

    void startAndStopFollowTheServer()
    {
        auto runtime = makeRuntime();
        QSignalSpy changed(runtime.get(), &LocalServerRuntimeService::changed);
        QCoro::waitFor(runtime->startServer());
        QVERIFY(runtime->isRunning());
        QVERIFY(!runtime->isBusy());
        QCOMPARE(runtime->port(), int(m_stack->server.port()));
        QVERIFY(runtime->config()); // started through initialize
        // One signal belongs to the load made by initialize, which leaves one for the start
        // itself.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(runtime->buildClientUri(QStringLiteral("t"))->port(), int(m_stack->server.port()));

        // A screen opened later finds the running server and can stop it.
        runtime.reset();
        auto later = makeRuntime();
        // This runtime has not been initialized. It learns the state and the port from the shared
        // server, which outlives any one runtime.
        QVERIFY(later->isRunning());
        QCOMPARE(later->port(), int(m_stack->server.port()));
        QCoro::waitFor(later->stopServer());
        QVERIFY(!later->isRunning());
        QVERIFY(!m_stack->server.isRunning());
        // Once stopped, the port goes back to the default and not to the last real one, which the
        // system had picked.
        QCOMPARE(later->port(), 8080);
        QCOMPARE(later->serverUri(), std::nullopt);
    }

    void aPortInUseIsReportedAndTheServerStaysStopped()
    {
        // The socket holds a port picked by the system until the test ends, so the clash does not
        // depend on what else runs on the machine.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::AnyIPv4, 0));
        // The stack made by init is replaced before makeRuntime, since the runtime is tied to the
        // server it is given.
        m_stack = std::make_unique<ServerStack>(m_db->helper(), squatter.serverPort());
        auto runtime = makeRuntime();
        // A failed start does not throw: the error is kept as a message naming the port, and the
        // busy state ends as after a successful start.
        QCoro::waitFor(runtime->startServer());
        QVERIFY(!runtime->isRunning());
        QVERIFY(!runtime->isBusy());
        QVERIFY(runtime->errorMessage());
        QVERIFY2(runtime->errorMessage()->contains(QString::number(squatter.serverPort())),
            qPrintable(*runtime->errorMessage()));
        QCOMPARE(runtime->port(), 8080);
    }
};

QTEST_GUILESS_MAIN(TestLocalServerRuntimeService)
#include "tst_local_server_runtime_service.moc"
