/*
 * Checks the strings OrderNumberService builds: a prefix, a time part and random digits, joined by
 * dashes. Patterns pin each shape under a fixed clock, and large samples then check the range and
 * spread of the digits. Two further tests compare pairs of services, seeded alike or not seeded at
 * all. Fields are picked out by their position between dashes, so a change of layout breaks these
 * tests as well as the patterns.
 */
#include "common/clock.h"
#include "services/order_number_service.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestOrderNumberService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shapes_data();
    void shapes();
    void randomPartsStayInTheirRange();
    void seededGeneratorsRepeatThemselves();
    void tokensMadeInOneMillisecondShareOnlyTheirTime();
};

void TestOrderNumberService::shapes_data()
{
    // Selects the generator method in shapes(): 0 to 2 for the first three rows, anything else for
    // a token.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("pattern");
    QTest::addRow("order number") << 0 << "^CMD-20261214-180509-\\d{4}$";
    QTest::addRow("receipt number") << 1 << "^RCP-20261214-\\d{5}$";
    QTest::addRow("payment reference") << 2 << "^PAY-180509-\\d{6}$";
    // The 13 digits are milliseconds since the epoch; the 40 after them are the random part.
    QTest::addRow("token") << 3 << "^attempt-\\d{13}-\\d{40}$";
}

void TestOrderNumberService::shapes()
{
    QFETCH(int, kind);
    QFETCH(QString, pattern);
    // Holds the time at 18:05:09 for the whole test, so the date and time in the patterns can be
    // literal.
    ScopedFixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 5, 9), Qt::LocalTime));
    OrderNumberService numbers;
    const QRegularExpression expected(pattern);
    // The digits change on each call, so repeated draws give a wrongly sized number more chances
    // to show up.
    for (int i = 0; i < 200; ++i) {
        const QString value = kind == 0 ? numbers.nextOrderNumber()
            : kind == 1                 ? numbers.nextReceiptNumber()
            : kind == 2                 ? numbers.nextPaymentReference()
                                        : numbers.nextToken(QStringLiteral("attempt"));
        QVERIFY2(expected.match(value).hasMatch(), qPrintable(value));
    }
    const QString token = numbers.nextToken(QStringLiteral("line"));
    // Field 1, counting from 0, is the time; the exact comparison works only because the clock
    // stands still.
    QCOMPARE(token.section(u'-', 1, 1).toLongLong(), Clock::now().toMSecsSinceEpoch());
}

void TestOrderNumberService::randomPartsStayInTheirRange()
{
    OrderNumberService numbers;
    QSet<int> seen;
    // Both start values lie outside the range on the far side, so the first draw replaces them.
    int lowest = 10000;
    int highest = 0;
    for (int i = 0; i < 20000; ++i) {
        // Takes everything from field 3 on: "CMD-20261214-180509-4821" gives 4821. The real clock
        // may run, since the time fields are dropped.
        const int value = numbers.nextOrderNumber().section(u'-', 3).toInt();
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        seen.insert(value);
    }
    QVERIFY(lowest >= 1000);
    QVERIFY(highest <= 9999);
    // 20 000 uniform draws over 9 000 values reach both ends and about 8 000 distinct values.
    QVERIFY(lowest < 1010);
    // Only the nine values 9991 to 9999 satisfy this; 20 000 uniform draws miss them all about
    // twice in a billion runs.
    QVERIFY(highest > 9990);
    QVERIFY(seen.size() > 7500);
}

void TestOrderNumberService::seededGeneratorsRepeatThemselves()
{
    OrderNumberService first(7);
    OrderNumberService second(7);
    // Only the six random digits are compared, because the clock is not fixed here and the time in
    // the middle may differ between the two calls.
    QCOMPARE(first.nextPaymentReference().right(6), second.nextPaymentReference().right(6));
    // Unseeded services draw from the system's entropy: two of them do not run in step.
    OrderNumberService unseeded;
    OrderNumberService otherUnseeded;
    QStringList a;
    QStringList b;
    for (int i = 0; i < 5; ++i) {
        a << unseeded.nextToken(QStringLiteral("service")).right(6);
        b << otherUnseeded.nextToken(QStringLiteral("service")).right(6);
    }
    // Equal lists would need five matches of six digits in a row, a chance of 1 in 10^30.
    QVERIFY(a != b);
}

void TestOrderNumberService::tokensMadeInOneMillisecondShareOnlyTheirTime()
{
    // The service and cashier tokens are made one after the other when the server first starts: knowing
    // one must tell nothing about the other beyond the time they share.
    ScopedFixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 5, 9, 123), Qt::LocalTime));
    OrderNumberService serviceTokens;
    OrderNumberService cashierTokens;
    const QString service = serviceTokens.nextToken(QStringLiteral("service"));
    const QString cashier = cashierTokens.nextToken(QStringLiteral("cashier"));
    QCOMPARE(service.section(u'-', 1, 1), cashier.section(u'-', 1, 1));
    // With no end given, section() returns the rest of the string, which is the 40 digits after
    // the time.
    const QString serviceSecret = service.section(u'-', 2);
    const QString cashierSecret = cashier.section(u'-', 2);
    QCOMPARE(serviceSecret.size(), 40); // 40 decimal digits: more than 132 bits
    QVERIFY(serviceSecret != cashierSecret);

    // Every digit of the random part varies: no fixed padding, no counter, no repeated value.
    QSet<QString> secrets;
    // One set per digit position, so a single position that never changes cannot hide behind the
    // others.
    QList<QSet<QChar>> digitsSeen(40);
    for (int i = 0; i < 2000; ++i) {
        const QString secret = serviceTokens.nextToken(QStringLiteral("attempt")).section(u'-', 2);
        secrets.insert(secret);
        for (int position = 0; position < 40; ++position)
            digitsSeen[position].insert(secret.at(position));
    }
    QCOMPARE(secrets.size(), 2000);
    // Each position must have shown all ten digits; with 2000 uniform draws, missing one has a
    // chance near 10^-91.
    for (const QSet<QChar> &digits : std::as_const(digitsSeen))
        QCOMPARE(digits.size(), 10);
}

QTEST_GUILESS_MAIN(TestOrderNumberService)
#include "tst_order_number_service.moc"
