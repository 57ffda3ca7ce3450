// Where the server can be reached, the two staff tokens and the shapes of the links.
#include "server/cashier_access_token_service.h"
#include "server/local_server_config_service.h"
#include "server/qr_code_service.h"
#include "server/service_access_token_service.h"
#include "support/test_database.h"

#include <QRegularExpression>
#include <QTest>

// Checks how the local server's configuration is put together from three loaders (addresses,
// service token, cashier token) or from a database, how the two token services create, compare and
// renew stored tokens, and what the built links look like. Slots with a matching _data method run
// once per row of it. Tests about stored tokens open their own TestDatabase, so no token passes
// from one test or row to the next. The port comes from an environment variable that the whole
// process shares, so the test that changes it puts it back before it can fail.
class TestLocalServerConfigService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void availableHostsOrder_data()
    {
        QTest::addColumn<QStringList>("discovered");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("available");
        QTest::addRow("none") << QStringList() << "127.0.0.1" << QStringList {"127.0.0.1"};
        // The first discovered address becomes the host and stays in front; loopback goes in
        // second place, ahead of the remaining addresses.
        QTest::addRow("two addresses") << QStringList {"192.168.1.10", "10.0.0.2"} << "192.168.1.10"
                                       << QStringList {"192.168.1.10", "127.0.0.1", "10.0.0.2"};
        // Entries are trimmed before blanks and repeats are dropped. The five entries here come
        // down to two addresses, the padded one counting as the first, and loopback is then put
        // between them.
        QTest::addRow("blank, padded and repeated") << QStringList {"   ", " 192.168.1.10 ", "10.0.0.2", "192.168.1.10",
            ""} << "192.168.1.10" << QStringList {"192.168.1.10", "127.0.0.1", "10.0.0.2"};
        QTest::addRow("loopback listed first")
            << QStringList {"127.0.0.1", "10.0.0.2"} << "127.0.0.1" << QStringList {"127.0.0.1", "10.0.0.2"};
        // A loopback that was discovered keeps its own place and is not added a second time, so
        // the list comes back unchanged.
        QTest::addRow("loopback listed later")
            << QStringList {"10.0.0.2", "127.0.0.1"} << "10.0.0.2" << QStringList {"10.0.0.2", "127.0.0.1"};
    }

    void availableHostsOrder()
    {
        QFETCH(QStringList, discovered);
        QFETCH(QString, host);
        QFETCH(QStringList, available);
        // The loaders are given in the order addresses, service token, cashier token. The last two
        // have the same type, so the differing "s" and "c" are what would show a swap.
        LocalServerConfigService service([discovered] { return discovered; }, [] { return QStringLiteral("s"); },
            [] { return QStringLiteral("c"); });
        const LocalServerConfig config = service.load();
        QCOMPARE(config.host, host);
        QCOMPARE(config.availableHosts, available);
        // The default port is expected, so the test has to run without a usable SERVORA_HTTP_PORT
        // in its environment.
        QCOMPARE(config.port, 8080);
        QCOMPARE(config.serviceAccessToken, QStringLiteral("s"));
        QCOMPARE(config.cashierAccessToken, QStringLiteral("c"));
    }

    // The links carry the port the server listens on: the one of the environment when it names one.
    void portComesFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("port");
        // A null byte array stands for a variable that is not set at all; the test tells it apart
        // with isNull().
        QTest::addRow("unset") << QByteArray() << 8080;
        QTest::addRow("another port") << QByteArray("9181") << 9181;
        QTest::addRow("not a number") << QByteArray("http") << 8080;
        // Ports end at 65535. A plain cut to 16 bits would turn 70000 into 4464, so the row shows
        // that the value is refused and the default taken.
        QTest::addRow("beyond the last port") << QByteArray("70000") << 8080;
        QTest::addRow("negative") << QByteArray("-1") << 8080;
    }
    void portComesFromTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, port);
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // the flag is kept as well to restore the exact state.
        const QByteArray previous = qgetenv("SERVORA_HTTP_PORT");
        const bool wasSet = qEnvironmentVariableIsSet("SERVORA_HTTP_PORT");
        if (value.isNull())
            qunsetenv("SERVORA_HTTP_PORT");
        else
            qputenv("SERVORA_HTTP_PORT", value);
        LocalServerConfigService service(
            [] { return QStringList(); }, [] { return QStringLiteral("s"); }, [] { return QStringLiteral("c"); });
        // The result is kept and compared after the restore, because a failing QCOMPARE returns
        // from the method at once and would leave the changed variable to later tests.
        const int loaded = service.load().port;
        if (wasSet)
            qputenv("SERVORA_HTTP_PORT", previous);
        else
            qunsetenv("SERVORA_HTTP_PORT");
        QCOMPARE(loaded, port);
    }

    void discoveredAddressesLeaveOutLoopbackAndLinkLocal()
    {
        // This reads the real interfaces of the machine running the test. Without any address to
        // report, the loop has no round and the test passes.
        for (const QString &address : LocalServerConfigService::defaultHostLoader()) {
            QVERIFY2(!address.trimmed().isEmpty(), qPrintable(address));
            QVERIFY2(!address.startsWith(QLatin1String("169.254.")), qPrintable(address));
            QVERIFY2(
                !address.startsWith(QLatin1String("127.")) && address != QLatin1String("::1"), qPrintable(address));
            QVERIFY2(!address.startsWith(QLatin1String("fe80"), Qt::CaseInsensitive), qPrintable(address));
        }
    }

    void aFailingLoaderFailsTheLoad()
    {
        // The return type is written out because a lambda that does nothing but throw would be
        // deduced as returning void, which does not fit a loader of addresses.
        LocalServerConfigService service([]() -> QStringList { throw std::runtime_error("no interfaces"); },
            [] { return QStringLiteral("s"); }, [] { return QStringLiteral("c"); });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, service.load());
    }

    void theFirstLoadCreatesBothTokensOnce()
    {
        TestDatabase db;
        LocalServerConfigService service(db.helper());
        const LocalServerConfig first = service.load();
        const LocalServerConfig second = service.load();
        // The anchors make the pattern cover the whole token: the prefix, 13 digits, a hyphen and
        // 40 digits, with nothing before or after.
        QVERIFY(
            QRegularExpression(QStringLiteral("^service-\\d{13}-\\d{40}$")).match(first.serviceAccessToken).hasMatch());
        QVERIFY(
            QRegularExpression(QStringLiteral("^cashier-\\d{13}-\\d{40}$")).match(first.cashierAccessToken).hasMatch());
        QCOMPARE(second.serviceAccessToken, first.serviceAccessToken);
        QCOMPARE(second.cashierAccessToken, first.cashierAccessToken);
        // Two loads must leave two rows, one per token. COUNT(*) yields exactly one row, so
        // front() has something to return.
        QCOMPARE(db.connection()
                     .query(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE setting_key IN "
                                           "('service_access_token', 'cashier_access_token')"))
                     .front()
                     .value(0)
                     .toInt(),
            2);
    }

    void aTokenStoredByAnotherWriterWins()
    {
        // Another writer stores its token between our read and our insert (played here by a trigger that
        // runs just before our insert): both end with the one stored token, without a failure.
        TestDatabase db;
        // The WHEN clause leaves out the value 'theirs', so the insert made inside the trigger
        // does not set it off again. A TEMP trigger belongs to the connection that created it, so
        // the token service has to write through that same connection for the race to be played.
        db.connection().executeScript(
            QStringLiteral("CREATE TEMP TRIGGER other_writer BEFORE INSERT ON app_settings "
                           "WHEN NEW.setting_key = 'service_access_token' AND NEW.setting_value <> 'theirs' BEGIN "
                           "INSERT INTO app_settings (setting_key, setting_value, updated_at) "
                           "VALUES ('service_access_token', 'theirs', '2026-01-01T00:00:00.000'); END"));
        QCOMPARE(ServiceAccessTokenService(db.helper()).getOrCreateToken(), QStringLiteral("theirs"));
        // A second service object gives the same answer, so the winning token comes from the table
        // and not from the memory of the first object.
        QCOMPARE(ServiceAccessTokenService(db.helper()).getOrCreateToken(), QStringLiteral("theirs"));
    }

    void tokenChecks_data()
    {
        QTest::addColumn<std::optional<QString>>("candidate");
        QTest::addColumn<bool>("valid");
        // The stored token is not known until the test runs, so %1 holds its place here and
        // tokenChecks fills it in. The word "upper" below is likewise a marker, not a candidate.
        QTest::addRow("exact") << std::optional<QString>(QStringLiteral("%1")) << true;
        QTest::addRow("blanks around") << std::optional<QString>(QStringLiteral(" \t%1 \n")) << true;
        QTest::addRow("other case") << std::optional<QString>(QStringLiteral("upper")) << false;
        QTest::addRow("absent") << std::optional<QString>() << false;
        QTest::addRow("empty") << std::optional<QString>(QString()) << false;
        QTest::addRow("blank") << std::optional<QString>(QStringLiteral("   ")) << false;
        // Blanks are dropped at the ends alone: a stored token followed by " x" is still a
        // different text.
        QTest::addRow("inner blank") << std::optional<QString>(QStringLiteral("%1 x")) << false;
    }

    void tokenChecks()
    {
        QFETCH(std::optional<QString>, candidate);
        QFETCH(bool, valid);
        TestDatabase db;
        CashierAccessTokenService tokens(db.helper());
        const QString stored = tokens.getOrCreateToken();
        // An absent candidate stays absent. For "upper" the prefix cashier- becomes CASHIER- while
        // the digits stay the same, so the refusal rests on letter case alone.
        if (candidate)
            candidate = *candidate == QLatin1String("upper")
                ? stored.toUpper()
                : QString(*candidate).replace(QStringLiteral("%1"), stored);
        QCOMPARE(tokens.isValidToken(candidate), valid);
    }

    void isValidTokenOnAFreshDatabaseCreatesTheRow()
    {
        TestDatabase db;
        ServiceAccessTokenService tokens(db.helper());
        // The check comes before any token was asked for. It must refuse without failing and leave
        // the service able to hand out a token that it then accepts.
        QVERIFY(!tokens.isValidToken(QStringLiteral("service-1-123456")));
        const QString created = tokens.getOrCreateToken();
        QVERIFY(created.startsWith(QLatin1String("service-")));
        QVERIFY(tokens.isValidToken(created));
    }

    void regeneratingOneTokenLeavesTheOther()
    {
        TestDatabase db;
        CashierAccessTokenService cashier(db.helper());
        ServiceAccessTokenService service(db.helper());
        const QString oldCashier = cashier.getOrCreateToken();
        const QString serviceToken = service.getOrCreateToken();
        const QString newCashier = cashier.regenerateToken();
        QVERIFY(newCashier != oldCashier);
        QVERIFY(!cashier.isValidToken(oldCashier));
        QVERIFY(cashier.isValidToken(newCashier));
        // A new service object reads the renewed token, which shows that the renewal was stored.
        QCOMPARE(CashierAccessTokenService(db.helper()).getOrCreateToken(), newCashier);
        QVERIFY(service.isValidToken(serviceToken));
    }

    void linkShapes()
    {
        const QrCodeService qr;
        // The table token goes into this text as given, blank and ampersand included. The runtime
        // service's link for the same token has them encoded as a%20b%26c.
        QCOMPARE(qr.buildClientUri(QStringLiteral("192.168.1.10"), 8080, QStringLiteral("a b&c")),
            QStringLiteral("http://192.168.1.10:8080/order?table=a b&c"));
        // An IPv6 address goes in square brackets, otherwise its colons could not be told from the
        // one before the port.
        QCOMPARE(qr.buildClientUri(QStringLiteral("2001:db8::10"), 9181, QStringLiteral("t")),
            QStringLiteral("http://[2001:db8::10]:9181/order?table=t"));
        QCOMPARE(qr.buildServiceUri(QStringLiteral("10.0.0.2"), 9090, QStringLiteral("service-1-2")).toString(),
            QStringLiteral("http://10.0.0.2:9090/service?token=service-1-2"));
        // The argument order differs from the two builders above: the token comes first, then host
        // and port.
        const QUrl cashier = qr.buildCashierUri(QStringLiteral("t+o&k=n é"), QStringLiteral("10.0.0.2"), 8080);
        // The fully encoded form is compared because the default toString() decodes some
        // characters. The plus must become %2B, as many readers take a bare plus for a blank, and
        // é becomes its two UTF-8 bytes, C3 and A9.
        QCOMPARE(cashier.toString(QUrl::FullyEncoded),
            QStringLiteral("http://10.0.0.2:8080/cashier?token=t%2Bo%26k%3Dn%20%C3%A9"));
    }
};

QTEST_GUILESS_MAIN(TestLocalServerConfigService)
#include "tst_local_server_config_service.moc"
