/*
 * Checks that webAsset finds each listed style sheet and script, returns its decoded text, keeps
 * one copy for later calls and throws for a name it does not know. Each data row pairs a path with
 * an excerpt that may occur anywhere in the text.
 */
#include "web/web_asset.h"

#include <QtTest>

#include <stdexcept>

// The style sheets and scripts are resources of the web library: these checks fail when a file is missing
// from the build or the resources did not reach the executable that links the library.
class TestWebAsset : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyPageAssetIsCompiledIn_data();
    void everyPageAssetIsCompiledIn();
    void readOnceAndKept();
    void unknownNameIsRefused();
};

// Excerpts are matched character for character, spaces included, so editing one of these passages
// in an asset means editing its row too.
void TestWebAsset::everyPageAssetIsCompiledIn_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("excerpt");
    QTest::addRow("customer base style") << "front_office/front_office_page.css"
                                         << ":root{--bg:#f6f1ea;";
    QTest::addRow("menu style") << "front_office/menu.css"
                                << ".product-card{";
    QTest::addRow("menu script") << "front_office/menu.js"
                                 << "function updateBasket()";
    QTest::addRow("review style") << "front_office/review.css"
                                  << ".review-form{";
    QTest::addRow("result style") << "front_office/result.css"
                                  << ".receipt-shell .panel::before{";
    QTest::addRow("payment polling") << "front_office/payment_polling.js"
                                     << "setInterval(poll, 5000);";
    QTest::addRow("error style") << "front_office/error.css"
                                 << ".panel h1{color:var(--bad)}";
    QTest::addRow("staff base style") << "staff_page.css"
                                      << ":root{--bg:#eef1f5;";
    QTest::addRow("revision polling") << "revision_polling.js"
                                      << "setTimeout(reload, 12000);";
    QTest::addRow("cashier style") << "cashier_back_office/cashier.css"
                                   << ".attempt-card{";
    QTest::addRow("service style") << "service_back_office/service.css"
                                   << ".order-card{";
}

void TestWebAsset::everyPageAssetIsCompiledIn()
{
    QFETCH(QString, path);
    QFETCH(QString, excerpt);
    const QString &text = webAsset(path);
    // The text must start with a line break; an asset with any other first character fails here.
    QVERIFY(text.startsWith(QLatin1Char('\n')));
    // On failure the first 200 characters are printed, to show which text came back.
    QVERIFY2(text.contains(excerpt), qPrintable(text.left(200)));
    // Read as UTF-8: the scripts carry French texts.
    QVERIFY(!text.contains(QStringLiteral("Ã")));
}

void TestWebAsset::readOnceAndKept()
{
    // Both results must be bound as references: the test compares addresses, and copies would
    // differ even with equal text.
    const QString &first = webAsset(u"front_office/menu.js");
    const QString &second = webAsset(u"front_office/menu.js");
    QCOMPARE(&first, &second);
}

void TestWebAsset::unknownNameIsRefused()
{
    QVERIFY_THROWS_EXCEPTION(std::logic_error, webAsset(u"front_office/missing.css"));
    // Names are relative: the same path without the leading slash is one of the accepted rows
    // above.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, webAsset(u"/front_office/menu.css"));
}

QTEST_GUILESS_MAIN(TestWebAsset)
#include "tst_web_asset.moc"
