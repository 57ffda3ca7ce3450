/*
 * Fixes the exact text the shared formatting helpers produce and the typed or stored text the
 * parsers accept. Most tests are pairs, a _data slot giving rows of input and expected result and
 * a slot running one row at a time through the function. The parsers answer refused input with an
 * empty optional, so their rows carry either a flag or an invalid date to mark it. The tests share
 * no state and may run in any order.
 */
#include "common/errors.h"
#include "common/formats.h"
#include "common/parse_decimal.h"
#include "common/parse_money_amount.h"
#include "common/timestamps.h"

#include <QTest>

namespace {

// Builds the expected money text from a plain pattern: '_' is the group separator U+202F.
QString money(const char *digitsWithGroups)
{
    QString text = QString::fromUtf8(digitsWithGroups);
    // The underscore keeps the rows readable, since U+202F looks like an ordinary space in an
    // editor. The comparison is exact, so a plain space in the formatted text would fail.
    text.replace(u'_', QChar(0x202F));
    return text + QChar(0x00A0) + QStringLiteral("MGA ");
}

} // namespace

class TestFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void moneyFormat_data();
    void moneyFormat();
    void quantities_data();
    void quantities();
    void typedDecimals_data();
    void typedDecimals();
    void typedMoneyAmounts_data();
    void typedMoneyAmounts();
    void escapeHtmlReplacesInOrder();
    void timestampsRoundTrip();
    void parsesStoredTimestamps_data();
    void parsesStoredTimestamps();
    void dayWindowsRunFromMidnightToMidnight();
    void datePatterns();
    void errorTexts();
};

// Amounts are shown in whole units, with halves rounded away from zero.
void TestFormats::moneyFormat_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::addRow("zero") << 0.0 << money("0");
    QTest::addRow("below a thousand") << 999.0 << money("999");
    QTest::addRow("one group") << 12500.0 << money("12_500");
    QTest::addRow("two groups") << 1234567.0 << money("1_234_567");
    // Rounding halves to the even neighbour, as printf-style formatting does, would give 2 here.
    QTest::addRow("half rounds up") << 2.5 << money("3");
    QTest::addRow("below half rounds down") << 1499.49 << money("1_499");
    // Rounding has to come before grouping: 999.5 becomes 1000, which then needs a separator that
    // 999 does not.
    QTest::addRow("half of a thousand boundary") << 999.5 << money("1_000");
    QTest::addRow("negative") << -12500.0 << money("-12_500");
    QTest::addRow("negative half away from zero") << -2.5 << money("-3");
    // -0.2 rounds to negative zero, and the minus sign must not be shown.
    QTest::addRow("tiny negative is zero") << -0.2 << money("0");
}

void TestFormats::moneyFormat()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(formatMoney(amount), expected);
}

// One quantity, four texts: page has two decimals unless the number is whole, formValue the
// shortest text that reads back as the same double, screen a whole number, and stock at most two
// decimals without trailing zeros.
void TestFormats::quantities_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("formValue");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("stock");
    QTest::addRow("whole") << 3.0 << "3"
                           << "3"
                           << "3"
                           << "3";
    QTest::addRow("half") << 2.5 << "2.50"
                          << "2.5"
                          << "3"
                          << "2.5";
    QTest::addRow("quarter") << 0.25 << "0.25"
                             << "0.25"
                             << "0"
                             << "0.25";
    // 1.125 is exact in binary, so this is a true tie at two decimals and shows the half going up
    // to 1.13.
    QTest::addRow("many decimals") << 1.125 << "1.13"
                                   << "1.125"
                                   << "1"
                                   << "1.13";
    QTest::addRow("zero") << 0.0 << "0"
                          << "0"
                          << "0"
                          << "0";
    QTest::addRow("negative") << -2.5 << "-2.50"
                              << "-2.5"
                              << "-3"
                              << "-2.5";
    // Large numbers must come out without an exponent and, unlike money, without group separators.
    QTest::addRow("large whole") << 1000000.0 << "1000000"
                                 << "1000000"
                                 << "1000000"
                                 << "1000000";
    QTest::addRow("a fraction sold") << 24.4 << "24.40"
                                     << "24.4"
                                     << "24"
                                     << "24.4";
    // It takes 17 digits to tell this double from its neighbours, so the form value keeps them
    // all; fewer would change the quantity when the form is sent back.
    QTest::addRow("a third") << 10.0 / 3 << "3.33"
                             << "3.3333333333333335"
                             << "3"
                             << "3.33";
    // The page decides whether a number is whole before rounding, hence 5.00, while the stock text
    // drops the zeros after rounding, hence 5.
    QTest::addRow("nearly whole") << 4.999 << "5.00"
                                  << "4.999"
                                  << "5"
                                  << "5";
}

void TestFormats::quantities()
{
    QFETCH(double, quantity);
    QFETCH(QString, page);
    QFETCH(QString, formValue);
    QFETCH(QString, screen);
    QFETCH(QString, stock);
    QCOMPARE(formatQuantity(quantity), page);
    QCOMPARE(formatQuantityValue(quantity), formValue);
    QCOMPARE(formatWholeQuantity(quantity), screen);
    QCOMPARE(formatStockQuantity(quantity), stock);
}

// Plain decimals with a point, optionally signed, with blanks around them ignored.
void TestFormats::typedDecimals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");

    QTest::addRow("whole") << "2500" << true << 2500.0;
    QTest::addRow("decimal point") << "1.5" << true << 1.5;
    QTest::addRow("spaces around") << "  12.25 \t" << true << 12.25;
    QTest::addRow("leading point") << ".5" << true << 0.5;
    QTest::addRow("trailing point") << "3." << true << 3.0;
    QTest::addRow("negative") << "-1" << true << -1.0;
    // Refused here although parseMoneyAmount accepts it, so the two parsers are not
    // interchangeable.
    QTest::addRow("decimal comma") << "1,5" << false << 0.0;
    QTest::addRow("blank") << "   " << false << 0.0;
    QTest::addRow("letters") << "abc" << false << 0.0;
    QTest::addRow("exponent") << "1e3" << false << 0.0;
    QTest::addRow("infinity") << "inf" << false << 0.0;
    QTest::addRow("not a number") << "nan" << false << 0.0;
    QTest::addRow("grouped digits") << "2 500" << false << 0.0;
}

void TestFormats::typedDecimals()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);

    const std::optional<double> parsed = parseDecimal(text);
    QCOMPARE(parsed.has_value(), valid);
    // Refused rows hold 0.0 only to fill the column, and an empty optional must not be
    // dereferenced.
    if (valid)
        QCOMPARE(*parsed, value);
}

// Money is read more freely than plain decimals in its separators, but more strictly in its shape:
// groups of exactly three digits, one or two decimals and no sign.
void TestFormats::typedMoneyAmounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");

    QTest::addRow("grouped by spaces") << "125 000" << true << 125000.0;
    QTest::addRow("grouped, decimal comma") << "12 500,50" << true << 12500.5;
    QTest::addRow("decimal point") << "12500.5" << true << 12500.5;
    QTest::addRow("not grouped") << "12500" << true << 12500.0;
    QTest::addRow("millions") << "1 250 000" << true << 1250000.0;
    // The separators are those formatMoney writes, with the no-break space that stands before the
    // currency left at the end.
    QTest::addRow("copied from a screen") << QString::fromUtf8("12\u202F500\u00A0") << true << 12500.0;
    QTest::addRow("no-break space") << QString::fromUtf8("3\u00A0000,5") << true << 3000.5;
    QTest::addRow("spaces around") << "  0 " << true << 0.0;
    QTest::addRow("one decimal comma") << "7,5" << true << 7.5;
    // Reading this as 1250 would hide a missing digit, so a wrong group is refused and not joined
    // up.
    QTest::addRow("badly grouped") << "12 50" << false << 0.0;
    QTest::addRow("group of four") << "1 2500" << false << 0.0;
    // Could mean twelve and a half or twelve thousand five hundred, so it is refused and not
    // guessed.
    QTest::addRow("three fraction digits") << "12.500" << false << 0.0;
    QTest::addRow("two separators") << "1.250,50" << false << 0.0;
    QTest::addRow("negative") << "-500" << false << 0.0;
    QTest::addRow("currency") << "500 MGA" << false << 0.0;
    QTest::addRow("blank") << "  " << false << 0.0;
    // A separator needs a digit after it here, while parseDecimal takes "3." as 3.
    QTest::addRow("lone comma") << "500," << false << 0.0;
}

void TestFormats::typedMoneyAmounts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);

    const std::optional<double> parsed = parseMoneyAmount(text);
    QCOMPARE(parsed.has_value(), valid);
    // QCOMPARE on doubles allows a tiny relative difference, so the decimals need not match to the
    // last bit.
    if (valid)
        QCOMPARE(*parsed, value);
}

void TestFormats::escapeHtmlReplacesInOrder()
{
    QCOMPARE(escapeHtml(QStringLiteral("A & B <x> \"q\" 'a'")),
        QStringLiteral("A &amp; B &lt;x&gt; &quot;q&quot; &#39;a&#39;"));
    // Ampersands are replaced first, so entities are not escaped twice over.
    QCOMPARE(escapeHtml(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));
    // The slash stays as it is; escaping the angle brackets is enough to stop the text from
    // closing a tag.
    QCOMPARE(escapeHtml(QStringLiteral("</script>")), QStringLiteral("&lt;/script&gt;"));
    QCOMPARE(escapeHtml(QStringLiteral("Café crème")), QStringLiteral("Café crème"));
}

void TestFormats::timestampsRoundTrip()
{
    // One-digit minutes and seconds and 42 ms show the padding with zeros, without which text
    // order would stop matching time order.
    const QDateTime moment(QDate(2026, 12, 14), QTime(18, 5, 9, 42), Qt::LocalTime);
    QCOMPARE(timestampText(moment), QStringLiteral("2026-12-14T18:05:09.042"));
    QCOMPARE(parseTimestamp(timestampText(moment)), moment);
    // Text order is time order.
    QVERIFY(timestampText(moment) < timestampText(moment.addMSecs(1)));
    QVERIFY(timestampText(moment.addDays(-1)) < timestampText(moment));
}

void TestFormats::parsesStoredTimestamps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDate day(2026, 3, 31);
    QTest::addRow("milliseconds") << "2026-03-31T10:15:00.123" << QDateTime(day, QTime(10, 15, 0, 123));
    // Digits beyond the millisecond are cut off: .123456 gives 123 ms.
    QTest::addRow("microseconds") << "2026-03-31T10:15:00.123456" << QDateTime(day, QTime(10, 15, 0, 123));
    QTest::addRow("space separator") << "2026-03-31 10:15:00" << QDateTime(day, QTime(10, 15));
    QTest::addRow("no seconds") << "2026-03-31T10:15" << QDateTime(day, QTime(10, 15));
    // The digits are a fraction and not a count of milliseconds, so .5 means 500 ms.
    QTest::addRow("one fraction digit") << "2026-03-31T10:15:00.5" << QDateTime(day, QTime(10, 15, 0, 500));
    QTest::addRow("date only") << "2026-03-31" << QDateTime(day, QTime(0, 0));
    // An invalid QDateTime marks the rows that must be refused.
    QTest::addRow("not a date") << "hier" << QDateTime();
    QTest::addRow("impossible day") << "2026-02-30T10:00:00.000" << QDateTime();
    // Stored text is local time without a zone, so a Z is refused and not dropped, which would
    // shift the moment wherever local time is not UTC.
    QTest::addRow("trailing text") << "2026-03-31T10:15:00.000Z" << QDateTime();
    QTest::addRow("empty") << "" << QDateTime();
}

void TestFormats::parsesStoredTimestamps()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const auto parsed = tryParseTimestamp(text);
    QCOMPARE(parsed.has_value(), expected.isValid());
    // The two parsers must agree: where tryParseTimestamp comes back empty, parseTimestamp throws.
    // The macro also accepts classes derived from std::runtime_error.
    if (expected.isValid())
        QCOMPARE(*parsed, expected);
    else
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, parseTimestamp(text));
}

void TestFormats::dayWindowsRunFromMidnightToMidnight()
{
    // The end is the next day's midnight and is itself excluded, so consecutive days neither
    // overlap nor leave a gap.
    const DayWindow day = dayWindow(QDate(2026, 6, 5));
    QCOMPARE(day.startText(), QStringLiteral("2026-06-05T00:00:00.000"));
    QCOMPARE(day.endText(), QStringLiteral("2026-06-06T00:00:00.000"));
    // The last instant of the day is inside, the next midnight outside (compared as text).
    QVERIFY(QStringLiteral("2026-06-05T23:59:59.999") < day.endText());
    QVERIFY(!(QStringLiteral("2026-06-06T00:00:00.000") < day.endText()));

    // Both dates are included, so the end is the midnight after 1 March. February 2026 has 28
    // days, which makes this a window of three days.
    const DayWindow range = dayWindow(QDate(2026, 2, 27), QDate(2026, 3, 1));
    QCOMPARE(range.startText(), QStringLiteral("2026-02-27T00:00:00.000"));
    QCOMPARE(range.endText(), QStringLiteral("2026-03-02T00:00:00.000"));
}

void TestFormats::datePatterns()
{
    // A day and a month that differ show their order, and one-digit values show the padding.
    const QDateTime moment(QDate(2026, 1, 5), QTime(7, 3), Qt::LocalTime);
    QCOMPARE(formatDay(moment), QStringLiteral("05/01/2026"));
    QCOMPARE(formatDayTime(moment), QStringLiteral("05/01/2026 07:03"));
    QCOMPARE(formatFileDay(moment.date()), QStringLiteral("20260105"));
}

void TestFormats::errorTexts()
{
    // message() gives the bare sentence, while describeError() puts the kind of error in front of
    // it.
    const StateError refusal(QStringLiteral("Produit introuvable."));
    QCOMPARE(describeError(refusal), QStringLiteral("Bad state: Produit introuvable."));
    QCOMPARE(refusal.message(), QStringLiteral("Produit introuvable."));
    // The arguments are the parameter's name, the message and the offending value; the description
    // puts the value last, after a colon.
    const ArgumentError range(
        QStringLiteral("to"), QStringLiteral("La date de fin doit etre posterieure."), QStringLiteral("2026-06-05"));
    QCOMPARE(describeError(range),
        QStringLiteral("Invalid argument (to): La date de fin doit etre posterieure.: 2026-06-05"));
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
