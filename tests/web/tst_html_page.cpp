/*
 * Checks three small text helpers that the pages build on: percent-encoding of a query value,
 * escaping for a single-quoted JavaScript string, and writing a double as attribute text. Each is
 * driven by a table of inputs and exact outputs, filled by the _data slot that Qt Test pairs with
 * the test by name.
 */
#include "web/html_page.h"

#include <QtTest>

class TestHtmlPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void queryComponent_data();
    void queryComponent();
    void escapeJsSingleQuotedString_data();
    void escapeJsSingleQuotedString();
    void decimalAttributeValue_data();
    void decimalAttributeValue();
};

void TestHtmlPage::queryComponent_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");
    QTest::addRow("plain token") << "AbZ-09_.~"
                                 << "AbZ-09_.~";
    QTest::addRow("apostrophe and marks kept") << "a'b!(c)*"
                                               << "a'b!(c)*";
    QTest::addRow("separators and space") << "a b&c=d+e?f#g/h%"
                                          << "a%20b%26c%3Dd%2Be%3Ff%23g%2Fh%25";
    QTest::addRow("markup and backslash") << "<x>\"\\"
                                          << "%3Cx%3E%22%5C";
    // Encoding works on UTF-8 bytes, not characters: é becomes two escapes and € three.
    QTest::addRow("utf-8") << "é€"
                           << "%C3%A9%E2%82%AC";
    QTest::addRow("empty") << ""
                           << "";
}

void TestHtmlPage::queryComponent()
{
    QFETCH(QString, value);
    QFETCH(QString, encoded);
    // The leading :: is required, since the test method has the same name and would otherwise hide
    // the function under test.
    QCOMPARE(::queryComponent(value), encoded);
    // What the server reads back is the value itself.
    QCOMPARE(QUrl::fromPercentEncoding(encoded.toUtf8()), value);
}

void TestHtmlPage::escapeJsSingleQuotedString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::addRow("apostrophe") << "/a?b=c'd"
                                << "/a?b=c\\'d";
    // The two characters \' must become \\\'. Escaping the apostrophe first would double its new
    // backslash as well and leave the apostrophe bare, ending the string early.
    QTest::addRow("backslash first, then apostrophe") << "\\'"
                                                      << "\\\\\\'";
    // Only the < is replaced; that is enough to keep the HTML parser from seeing an end tag inside
    // the script.
    QTest::addRow("script end cannot close the element") << "</script>"
                                                         << "\\x3C/script>";
    QTest::addRow("line breaks") << "a\nb\rc\u2028"
                                 << "a\\nb\\rc\\u2028";
    QTest::addRow("double quote left alone") << "\""
                                             << "\"";
}

void TestHtmlPage::escapeJsSingleQuotedString()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(::escapeJsSingleQuotedString(text), escaped);
}

void TestHtmlPage::decimalAttributeValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // A whole number keeps one decimal, so 1500 is written 1500.0.
    QTest::addRow("whole") << 1500.0 << "1500.0";
    QTest::addRow("zero") << 0.0 << "0.0";
    QTest::addRow("fraction") << 2.5 << "2.5";
    QTest::addRow("shortest form") << 0.1 << "0.1";
    // Formatting with six significant digits would turn this into 1.23457e+06 and lose the
    // fraction.
    QTest::addRow("large fraction without exponent") << 1234567.25 << "1234567.25";
}

void TestHtmlPage::decimalAttributeValue()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::decimalAttributeValue(value), text);
}

QTEST_GUILESS_MAIN(TestHtmlPage)
#include "tst_html_page.moc"
