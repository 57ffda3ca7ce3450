/*
 * Checks how a day's paid orders are split by way of payment, saved as a closing and exported to
 * CSV. seedDay() writes one set of orders around 14 March 2026; the tests read totals from it,
 * close the day under a fixed clock and read the closing back. Several tests add orders between
 * two service calls, because a saved closing keeps its figures while the day's totals go on
 * moving. The others cover refused input and the text of the export.
 */
#include "common/clock.h"
#include "common/errors.h"
#include "reports/day_closing_export_service.h"
#include "reports/day_closing_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

const QDate kDay(2026, 3, 14);
const QDateTime kEvening(kDay, QTime(22, 30));

// A paid order of the day and, unless `provider` is empty, the attempt that became it.
qint64 paidOrder(SqlExecutor &db, qint64 tableId, const QString &at, double amount, const QString &provider,
    const QVariant &customerReference = {}, const QString &paymentStatus = QStringLiteral("accepted"))
{
    // The order is always pending as far as serving goes; only the payment status varies, and that
    // decides whether it counts as takings.
    const qint64 orderId = fixture::order(
        db, tableId, at, {{QStringLiteral("Plat"), 1, amount}}, QStringLiteral("pending"), paymentStatus);
    if (!provider.isEmpty()) {
        // Static, so that attempt tokens stay distinct over all calls in the process, whichever
        // database they go into.
        static int sequence = 0;
        db.insert(QStringLiteral("INSERT INTO payment_attempts (attempt_token, table_id, amount, status, "
                                 "payment_provider, customer_payment_reference, cashier_status, confirmed_order_id) "
                                 "VALUES (?, ?, ?, 'accepted', ?, ?, 'confirmed', ?)"),
            {QStringLiteral("attempt-%1").arg(++sequence), tableId, amount, provider, customerReference, orderId});
    }
    return orderId;
}

// Every row of the tables a closing must leave alone, as text.
QStringList snapshot(SqliteConnection &db)
{
    QStringList rows;
    // day_closings is not in the list, since writing to it is what a closing does.
    for (const char *table : {"orders", "order_items", "payment_attempts", "payment_attempt_items", "products",
             "stock_reservations", "inventory_history"}) {
        // Sorting on the first column makes two snapshots comparable row by row, as SQL promises
        // no order without it.
        for (const Row &row : db.query(QStringLiteral("SELECT * FROM ") + QLatin1String(table) + " ORDER BY 1")) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i)
                values << row.value(i).toString();
            rows << QLatin1String(table) + u':' + values.join(u'|');
        }
    }
    return rows;
}

// One order per way of paying on the day, and orders that must not count.
void seedDay(SqliteConnection &c)
{
    const qint64 terrace = fixture::table(c, QStringLiteral("Terrasse"));
    // A manual payment without a reference is cash, and so is the 2500 below whose reference is
    // only spaces: 10000 + 2500 = 12500.
    paidOrder(c, terrace, QStringLiteral("2026-03-14T00:00:00.000"), 10000, QStringLiteral("manual"));
    paidOrder(
        c, terrace, QStringLiteral("2026-03-14T12:00:00.000"), 2500, QStringLiteral("manual"), QStringLiteral("  "));
    // A manual payment that carries a reference counts as declared mobile money, as does the demo
    // one: 7000 + 3000 = 10000.
    paidOrder(c, terrace, QStringLiteral("2026-03-14T12:30:00.000"), 7000, QStringLiteral("manual"),
        QStringLiteral("MP240314.1200.A1"));
    paidOrder(c, terrace, QStringLiteral("2026-03-14T13:00:00.000"), 3000, QStringLiteral("demo"),
        QStringLiteral("REF-DEMO"));
    paidOrder(c, terrace, QStringLiteral("2026-03-14T14:00:00.000"), 11000, QStringLiteral("papi_mvola"),
        QStringLiteral("MV-1"));
    paidOrder(c, terrace, QStringLiteral("2026-03-14T15:00:00.000"), 4000, QStringLiteral("papi_orange_money"));
    paidOrder(c, terrace, QStringLiteral("2026-03-14T16:00:00.000"), 6000, QStringLiteral("papi_airtel_money"));
    paidOrder(c, terrace, QStringLiteral("2026-03-14T23:59:59.999"), 1500, QString()); // no attempt
    // Not the day's takings: a refused order, the day before, the day after.
    paidOrder(c, terrace, QStringLiteral("2026-03-14T18:00:00.000"), 900, QStringLiteral("manual"), {},
        QStringLiteral("refused"));
    // The last millisecond before the day and the first moment after it: the day runs from
    // midnight included to the next midnight excluded.
    paidOrder(c, terrace, QStringLiteral("2026-03-13T23:59:59.999"), 800, QStringLiteral("manual"));
    paidOrder(c, terrace, QStringLiteral("2026-03-15T00:00:00.000"), 700, QStringLiteral("manual"));
}

} // namespace

// Each test starts from its own TestDatabase, so the tests do not depend on their order. Those
// that close a day hold a ScopedFixedClock, because a closing records the clock's time and refuses
// days that come after it.
class TestDayClosingService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void totalsByWayOfPayment();
    void closingAndReplacing();
    void aClosingChangesNothingElse();
    void refusals_data();
    void refusals();
    void csvExport();
    void savesTheFiguresShownOrSaysTheDayChanged();
    void ordersAfterTheClosingAreCountedAndRefundsKept();
    void csvExportWithoutClosing();
};

void TestDayClosingService::totalsByWayOfPayment()
{
    TestDatabase db;
    seedDay(db.connection());
    const DayClosingTotals totals = DayClosingService(db.helper()).totalsForDay(kDay);

    QCOMPARE(totals.day, kDay);
    // Eleven orders are seeded; the refused one and the two from the neighbouring days are left
    // out.
    QCOMPARE(totals.paidOrderCount, 8);
    QCOMPARE(totals.totalRevenue, 45000.0);
    QCOMPARE(totals.cashTotal, 12500.0); // a blank reference is no reference
    QCOMPARE(totals.declaredMobileTotal, 10000.0);
    QCOMPARE(totals.mvolaTotal, 11000.0);
    QCOMPARE(totals.orangeMoneyTotal, 4000.0);
    QCOMPARE(totals.airtelMoneyTotal, 6000.0);
    QCOMPARE(totals.otherTotal, 1500.0);

    // The ways add up to the takings, cash first.
    double sum = 0;
    // Catches a way that is missing from ways() or counted twice: 12500 + 10000 + 11000 + 4000 +
    // 6000 + 1500 = 45000.
    for (const PaymentWayTotal &way : totals.ways())
        sum += way.total;
    QCOMPARE(sum, totals.totalRevenue);
    QCOMPARE(totals.ways().first().label, QStringLiteral("Espèces à la caisse"));

    // An empty day.
    const DayClosingTotals empty = DayClosingService(db.helper()).totalsForDay(QDate(2026, 3, 1));
    QCOMPARE(empty.paidOrderCount, 0);
    QCOMPARE(empty.totalRevenue, 0.0);
}

void TestDayClosingService::closingAndReplacing()
{
    TestDatabase db;
    seedDay(db.connection());
    ScopedFixedClock clock(kEvening);
    DayClosingService service(db.helper());
    QVERIFY(!service.closingForDay(kDay));

    // The difference is counted minus expected cash, 12000 - 12500 = -500, so a shortfall is
    // negative. The note loses its outer spaces and line break but keeps the spaces inside.
    const DayClosing first = service.closeDay(kDay, 12000, QStringLiteral("  Fond de caisse : 5 000 \n"), false);
    QCOMPARE(first.countedCash, 12000.0);
    QCOMPARE(first.cashDifference, -500.0);
    QCOMPARE(first.note, QStringLiteral("Fond de caisse : 5 000"));
    const std::optional<DayClosing> stored = service.closingForDay(kDay);
    QVERIFY(stored);
    QCOMPARE(stored->id, first.id);
    QCOMPARE(stored->totals.cashTotal, 12500.0);
    QCOMPARE(stored->totals.mvolaTotal, 11000.0);
    QCOMPARE(stored->totals.paidOrderCount, 8);
    QCOMPARE(stored->cashDifference, -500.0);
    QCOMPARE(stored->note, first.note);
    QCOMPARE(stored->closedAt, kEvening);

    // A second closing of the day is refused unless it replaces the first.
    QCOMPARE(fixture::stateErrorOf([&] { service.closeDay(kDay, 12500, {}, false); }),
        QStringLiteral("Le 14/03/2026 est déjà clôturé."));
    // The refused call must leave the first closing as it was, not half replaced.
    QCOMPARE(service.closingForDay(kDay)->countedCash, 12000.0);

    // An order confirmed after the first closing is in the second.
    paidOrder(db.connection(), 1, QStringLiteral("2026-03-14T22:40:00.000"), 500, QStringLiteral("manual"));
    Clock::advance(20 * 60 * 1000);
    const DayClosing second = service.closeDay(kDay, 13000.5, QString(), true);
    // Replacing keeps the id and leaves a single row for the day, and an empty note clears the
    // earlier one instead of keeping it.
    QCOMPARE(second.id, first.id);
    const DayClosing replaced = *service.closingForDay(kDay);
    // 12500 plus the 500 paid since: replacing computes the totals afresh.
    QCOMPARE(replaced.totals.cashTotal, 13000.0);
    QCOMPARE(replaced.countedCash, 13000.5);
    QCOMPARE(replaced.cashDifference, 0.5);
    QCOMPARE(replaced.note, QString());
    QCOMPARE(replaced.closedAt, kEvening.addSecs(20 * 60));
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("day_closings")), 1);

    // A past day; the listings.
    service.closeDay(QDate(2026, 3, 13), 800, QString(), false);
    // This day has no orders at all and can still be closed, with zero counted.
    service.closeDay(QDate(2026, 3, 2), 0, QString(), false);
    QList<QDate> listed;
    // Both ends of the range are included and the oldest day comes first. latestClosings() goes
    // the other way, newest first, and its limit of 2 drops 2 March.
    for (const DayClosing &closing : service.listClosings(QDate(2026, 3, 2), QDate(2026, 3, 13)))
        listed << closing.totals.day;
    QCOMPARE(listed, (QList<QDate> {QDate(2026, 3, 2), QDate(2026, 3, 13)}));
    listed.clear();
    for (const DayClosing &closing : service.latestClosings(2))
        listed << closing.totals.day;
    QCOMPARE(listed, (QList<QDate> {kDay, QDate(2026, 3, 13)}));
}

void TestDayClosingService::aClosingChangesNothingElse()
{
    TestDatabase db;
    db.seedDemoData();
    seedDay(db.connection());
    // An active reservation that expires five minutes after the fixed time, so a closing that
    // touched reserved stock would show up in the snapshot.
    db.connection().execute(
        QStringLiteral("INSERT INTO stock_reservations (reservation_token, product_id, quantity, status, expires_at) "
                       "VALUES ('r-1', 1, 2, 'active', '2026-03-14T22:35:00.000')"));
    ScopedFixedClock clock(kEvening);
    const QStringList before = snapshot(db.connection());
    DayClosingService service(db.helper());
    service.closeDay(kDay, 1000, QStringLiteral("note"), false);
    service.closeDay(kDay, 2000, QString(), true);
    QCOMPARE(snapshot(db.connection()), before);
}

void TestDayClosingService::refusals_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<double>("counted");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("argument"); // empty for a StateError
    QTest::addColumn<QString>("message");

    QTest::addRow("tomorrow") << kDay.addDays(1) << 0.0 << QString() << QString()
                              << QStringLiteral("Un jour à venir ne peut pas être clôturé.");
    QTest::addRow("negative amount") << kDay << -1.0 << QString() << QStringLiteral("countedCash")
                                     << QStringLiteral("Le montant compté doit être positif ou nul.");
    // NaN compares false with every number, so a bare "less than zero" check would let it through.
    QTest::addRow("not a number") << kDay << std::numeric_limits<double>::quiet_NaN() << QString()
                                  << QStringLiteral("countedCash")
                                  << QStringLiteral("Le montant compté doit être positif ou nul.");
    // One character past the limit. The expected message spells the limit out as 1000, so it must
    // change along with kNoteMaxLength.
    QTest::addRow("note too long") << kDay << 10.0 << QString(DayClosingService::kNoteMaxLength + 1, u'x')
                                   << QStringLiteral("note")
                                   << QStringLiteral("La note ne peut pas dépasser 1000 caractères.");
}

void TestDayClosingService::refusals()
{
    QFETCH(QDate, day);
    QFETCH(double, counted);
    QFETCH(QString, note);
    QFETCH(QString, argument);
    QFETCH(QString, message);

    TestDatabase db;
    ScopedFixedClock clock(kEvening);
    DayClosingService service(db.helper());
    try {
        service.closeDay(day, counted, note, false);
        QFAIL("the closing was accepted");
    } catch (const StateError &error) {
        // The data row says which error type is expected: an empty argument name means StateError,
        // so landing here with a name set is a failure.
        QVERIFY(argument.isEmpty());
        QCOMPARE(error.message(), message);
    } catch (const ArgumentError &error) {
        QCOMPARE(error.argumentName(), argument);
        QCOMPARE(error.message(), message);
    }
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("day_closings")), 0);
}

void TestDayClosingService::csvExport()
{
    TestDatabase db;
    seedDay(db.connection());
    ScopedFixedClock clock(kEvening);
    DayClosingService service(db.helper());
    service.closeDay(kDay, 12000, QStringLiteral("Billet \"douteux\"; voir\nle patron"), false);
    // The earlier day is closed an hour later, at 23:30 on the 14th. The export must still list
    // the 13th first, by day and not by closing time.
    Clock::advance(60 * 60 * 1000);
    service.closeDay(QDate(2026, 3, 13), 800.25, QString(), false);

    const CsvExport result = DayClosingExportService(db.helper()).buildCsvExport(QDate(2026, 3, 13), kDay);
    QCOMPARE(result.fileName, QStringLiteral("clotures-20260313-20260314.csv"));
    QCOMPARE(result.rowCount, 2);
    // Inner quotes are doubled, and the line break in the note becomes a space, so a closing stays
    // on one line. The difference carries its sign, as in 800.25 - 800 = +0.25, and the last cell
    // is empty when no order came after the closing.
    QCOMPARE(result.csvContent,
        QStringLiteral(
            "\"Date\";\"Commandes payees\";\"Total encaisse\";\"Especes attendues\";"
            "\"Mobile money declare\";\"MVola\";\"Orange Money\";\"Airtel Money\";\"Autres\";"
            "\"Especes comptees\";\"Ecart\";\"Note\";\"Cloture le\";\"A rembourser\";\"Apres la cloture\"\n"
            "\"13/03/2026\";\"1\";\"800\";\"800\";\"0\";\"0\";\"0\";\"0\";\"0\";\"800.25\";\"+0.25\";\"\";"
            "\"14/03/2026 23:30\";\"0\";\"\"\n"
            "\"14/03/2026\";\"8\";\"45000\";\"12500\";\"10000\";\"11000\";\"4000\";\"6000\";\"1500\";"
            "\"12000\";\"-500\";\"Billet \"\"douteux\"\"; voir le patron\";\"14/03/2026 22:30\";\"0\";\"\"\n"));
    // The byte order mark comes only with utf8Bytes(); csvContent starts directly with the header.
    QVERIFY(result.utf8Bytes().startsWith("\xEF\xBB\xBF\"Date\""));
}

void TestDayClosingService::savesTheFiguresShownOrSaysTheDayChanged()
{
    TestDatabase db;
    seedDay(db.connection());
    ScopedFixedClock clock(kEvening);
    DayClosingService service(db.helper());
    const DayClosingTotals shown = service.totalsForDay(kDay);
    // A table pays in cash while the dialog is open.
    paidOrder(db.connection(), 1, QStringLiteral("2026-03-14T22:31:00.000"), 5000, QStringLiteral("manual"));
    try {
        // Passing the figures shown makes closeDay() compare them with the day as it stands now.
        // The 5000 in cash raises the expected cash from 12500 to 17500, so it throws and hands
        // back the new totals.
        service.closeDay(kDay, 12500, QString(), false, shown);
        QFAIL("figures that changed since they were shown must not be saved");
    } catch (const DayChangedError &changed) {
        QCOMPARE(changed.current().cashTotal, shown.cashTotal + 5000);
        QCOMPARE(changed.current().paidOrderCount, shown.paidOrderCount + 1);
    }
    // The failed attempt stores nothing, so the day is still open and the next call can pass false
    // for replacing.
    QVERIFY(!service.closingForDay(kDay));
    // Shown again, the new figures are saved exactly.
    const DayClosingTotals again = service.totalsForDay(kDay);
    const DayClosing saved = service.closeDay(kDay, 17500, QString(), false, again);
    QCOMPARE(saved.totals.cashTotal, again.cashTotal);
    QCOMPARE(saved.cashDifference, 17500 - again.cashTotal);
    QCOMPARE(service.closingForDay(kDay)->cashDifference, 17500 - again.cashTotal);
}

void TestDayClosingService::ordersAfterTheClosingAreCountedAndRefundsKept()
{
    TestDatabase db;
    seedDay(db.connection());
    SqliteConnection &c = db.connection();
    ScopedFixedClock clock(kEvening);
    // Two cash payments still wait at the cashier, a late mobile-money success waits for its choice, and
    // one was marked to be given back this evening.
    for (const char *sql :
        {"INSERT INTO payment_attempts (attempt_token, table_id, amount, status, payment_provider, cashier_status) "
         "VALUES ('w1', 1, 1000, 'accepted', 'manual', 'pending')",
            "INSERT INTO payment_attempts (attempt_token, table_id, amount, status, payment_provider, cashier_status) "
            "VALUES ('w2', 1, 2000, 'accepted', 'manual', 'pending')",
            "INSERT INTO payment_attempts (attempt_token, table_id, amount, status, payment_provider, cashier_status) "
            "VALUES ('late', 1, 12500, 'accepted', 'papi_mvola', 'paid_after_refusal')",
            "INSERT INTO payment_attempts (attempt_token, table_id, amount, status, payment_provider, cashier_status, "
            "cashier_action_at) VALUES ('back', 1, 8000, 'accepted', 'papi_mvola', 'to_refund', "
            "'2026-03-14T21:00:00.000')"})
        c.execute(QString::fromLatin1(sql));
    DayClosingService service(db.helper());
    // w1, w2 and the late success wait for the cashier; the payment marked to_refund already has
    // its decision and is not counted.
    QCOMPARE(service.paymentsWaitingAtCashier(), 3);
    QCOMPARE(DayClosingService::waitingAtCashierText(3), QStringLiteral("3 paiements attendent la caisse"));
    QCOMPARE(DayClosingService::waitingAtCashierText(1), QStringLiteral("1 paiement attend la caisse"));

    const DayClosing closing = service.closeDay(kDay, 12500, QString(), false, service.totalsForDay(kDay));
    QCOMPARE(closing.totals.refundDueTotal, 8000.0);
    QCOMPARE(service.closingForDay(kDay)->totals.refundDueTotal, 8000.0);
    // The seeded order dated 23:59:59.999 is later than the 22:30 closing but already in its
    // totals, so it must not show up here. Comparing order time with closing time is therefore not
    // enough to tell what came after.
    QCOMPARE(service.closingForDay(kDay)->ordersAfterClosing, 0);

    // The cashier confirms the two waiting payments after the closing.
    paidOrder(c, 1, QStringLiteral("2026-03-14T22:40:00.000"), 1000, QStringLiteral("manual"));
    paidOrder(c, 1, QStringLiteral("2026-03-14T22:41:00.000"), 2000, QStringLiteral("manual"));
    const DayClosing listed = service.closingForDay(kDay).value();
    QCOMPARE(listed.ordersAfterClosing, 2);
    QCOMPARE(DayClosing::ordersAfterClosingText(2), QStringLiteral("2 commandes après la clôture"));
    QVERIFY(DayClosingExportService(db.helper())
                .buildCsv({listed})
                .contains(QStringLiteral("\"8000\";\"2 commandes après la clôture\"")));
    QCOMPARE(service.latestClosings(5).front().ordersAfterClosing, 2);

    // Closed again, the closing holds them.
    service.closeDay(kDay, 15500, QString(), true, service.totalsForDay(kDay));
    // The new closing takes in 12500 + 1000 + 2000 = 15500 in cash, so nothing is left outside it.
    QCOMPARE(service.closingForDay(kDay)->ordersAfterClosing, 0);
}

void TestDayClosingService::csvExportWithoutClosing()
{
    TestDatabase db;
    const CsvExport result = DayClosingExportService(db.helper()).buildCsvExport(kDay, kDay);
    QCOMPARE(result.rowCount, 0);
    // Only the header line with its own line feed, since no day in the range was closed.
    QCOMPARE(result.csvContent.count(u'\n'), 1);
    QVERIFY_THROWS_EXCEPTION(
        ArgumentError, DayClosingExportService(db.helper()).buildCsvExport(kDay, kDay.addDays(-1)));
}

QTEST_MAIN(TestDayClosingService)
#include "tst_day_closing_service.moc"
