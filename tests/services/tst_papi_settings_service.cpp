/*
 * Checks how the Papi and mobile money settings pass between a PapiSettings value and the text
 * rows of the settings table. Tests that touch the table build their own TestDatabase, then either
 * save through PapiSettingsService and read the rows raw, or write raw rows and load them through
 * the service, so one direction is checked without leaning on the other. The last test needs no
 * database, because the retrieval address is worked out from the value's own fields.
 */
#include "database/app_settings.h"
#include "services/papi_settings_service.h"
#include "support/test_database.h"

#include <QTest>

class TestPapiSettingsService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsDefaultsFromAnEmptyTable()
    {
        TestDatabase db;
        const PapiSettings settings = PapiSettingsService(db.helper()).load();
        QCOMPARE(settings.apiKey, QString());
        QCOMPARE(settings.provider, QStringLiteral("MVOLA"));
        QCOMPARE(settings.testReason, QStringLiteral("Tests internes servora"));
        QVERIFY(settings.isTestMode);
        QVERIFY(!settings.mobileMoneyEnabled);
        QCOMPARE(settings.webhookSiteUrl, QString());
        QCOMPARE(settings.webhookSiteProxyUrl, QString());
        QCOMPARE(settings.webhookSiteApiKey, QString());
        QCOMPARE(settings.clientName, QString());
        QVERIFY(!settings.isConfigured());
    }

    // Qt Test calls the _data function first, then runs the test once per row. The two flags fall
    // back in opposite directions: test mode stays on unless the text is exactly "0", mobile money
    // stays off unless it is exactly "1". So "true" gives test mode on and mobile money off, and "
    // 0 " with its blanks does not switch test mode off.
    void readsFlagsStrictly_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<bool>("mobileMoney");
        QTest::addRow("one") << "1" << true << true;
        QTest::addRow("zero") << "0" << false << false;
        QTest::addRow("word true") << "true" << true << false;
        QTest::addRow("word false") << "false" << true << false;
        QTest::addRow("zero with blanks") << " 0 " << true << false;
        QTest::addRow("empty") << "" << true << false;
    }
    void readsFlagsStrictly()
    {
        QFETCH(QString, stored);
        QFETCH(bool, testMode);
        QFETCH(bool, mobileMoney);
        TestDatabase db;
        // The raw text goes in past save(), which writes a flag as "0" or "1" and could not
        // produce the odd rows.
        AppSettings::write(db.connection(), AppSettings::kPapiIsTestMode, stored);
        AppSettings::write(db.connection(), AppSettings::kMobileMoneyEnabled, stored);
        const PapiSettings settings = PapiSettingsService(db.helper()).load();
        QCOMPARE(settings.isTestMode, testMode);
        QCOMPARE(settings.mobileMoneyEnabled, mobileMoney);
    }

    void savesAllNineKeysTrimmedAndLoadsTexts()
    {
        TestDatabase db;
        PapiSettingsService service(db.helper());
        PapiSettings settings;
        settings.apiKey = QStringLiteral("  secret-key ");
        settings.provider = QStringLiteral(" ORANGE_MONEY ");
        // A blank reason is not stored as blank: the default text that load() gives for an empty
        // table takes its place.
        settings.testReason = QStringLiteral("   ");
        settings.isTestMode = false;
        settings.mobileMoneyEnabled = true;
        settings.webhookSiteUrl = QStringLiteral(" https://capture.example/abc ");
        settings.webhookSiteProxyUrl = QStringLiteral(" ");
        settings.webhookSiteApiKey = QStringLiteral(" capture-key ");
        settings.clientName = QStringLiteral(" Chez Lova ");
        service.save(settings);

        const QHash<QString, QString> stored = AppSettings::readAll(db.connection());
        // value() returns an empty string for an absent key too, so this count is what proves that
        // the blank proxy address still has a row.
        QCOMPARE(stored.size(), 9);
        QCOMPARE(stored.value("papi_api_key"), QStringLiteral("secret-key"));
        QCOMPARE(stored.value("papi_provider"), QStringLiteral("ORANGE_MONEY"));
        QCOMPARE(stored.value("papi_test_reason"), QStringLiteral("Tests internes servora"));
        QCOMPARE(stored.value("papi_is_test_mode"), QStringLiteral("0"));
        QCOMPARE(stored.value("mobile_money_enabled"), QStringLiteral("1"));
        QCOMPARE(stored.value("papi_webhook_site_url"), QStringLiteral("https://capture.example/abc"));
        QCOMPARE(stored.value("papi_webhook_site_proxy_url"), QString());
        QCOMPARE(stored.value("papi_webhook_site_api_key"), QStringLiteral("capture-key"));
        QCOMPARE(stored.value("papi_client_name"), QStringLiteral("Chez Lova"));

        // A save made to flip one switch rewrites the others with what it was given.
        const PapiSettings loaded = service.load();
        QVERIFY(loaded.isConfigured());
        // copyWith takes the new mobile money flag and keeps the other fields, so flipping it back
        // below must give a value equal to the loaded one.
        service.save(loaded.copyWith(false));
        const PapiSettings flipped = service.load();
        QVERIFY(!flipped.mobileMoneyEnabled);
        QCOMPARE(flipped.copyWith(true), loaded);
    }

    void saveIsAllOrNothing()
    {
        TestDatabase db;
        PapiSettingsService service(db.helper());
        PapiSettings before;
        before.apiKey = QStringLiteral("kept");
        // Saved before the trigger exists, so there is a complete earlier state to fall back on.
        service.save(before);
        // A trigger that refuses the last key makes the whole save fail: nothing of it may stay.
        db.connection().executeScript(QStringLiteral(
            "CREATE TRIGGER refuse_client BEFORE INSERT ON app_settings WHEN NEW.setting_key = 'papi_client_name' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        PapiSettings after = before;
        after.apiKey = QStringLiteral("changed");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, service.save(after));
        // "changed" would show here if rows written ahead of the refused one had been kept.
        QCOMPARE(service.load().apiKey, QStringLiteral("kept"));
    }

    void retrievalUrlPrefersANonBlankProxy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("expected");
        QTest::addRow("no proxy") << " https://a.example/t "
                                  << ""
                                  << "https://a.example/t";
        QTest::addRow("blank proxy") << " https://a.example/t "
                                     << "   "
                                     << "https://a.example/t";
        // A proxy with content replaces the address altogether and is trimmed as well.
        QTest::addRow("proxy") << "https://a.example/t"
                               << " https://p.example/token/t/requests "
                               << "https://p.example/token/t/requests";
    }
    void retrievalUrlPrefersANonBlankProxy()
    {
        QFETCH(QString, url);
        QFETCH(QString, proxy);
        QFETCH(QString, expected);
        PapiSettings settings;
        settings.webhookSiteUrl = url;
        settings.webhookSiteProxyUrl = proxy;
        QCOMPARE(settings.webhookSiteRetrievalUrl(), expected);
    }
};

// The generated main runs a QCoreApplication, so no display is needed. The moc include has to
// follow because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestPapiSettingsService)
#include "tst_papi_settings_service.moc"
