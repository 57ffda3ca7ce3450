/*
 * Checks how order lines move between queued, preparing, ready and served, and who may move them.
 * Each test fixes the clock, then builds a PrepFixture holding a database, a change counter, the
 * preparation service and one confirmed order split between two stations. Moves go through
 * PreparationService, while results are read back by direct SQL, through the ticket lists or from
 * the order. The clock must be fixed before the fixture is built, since the ten-minute recall
 * limit and the finish time are measured against it.
 */
#include "common/clock.h"
#include "database/transaction.h"
#include "services/order_service.h"
#include "services/preparation_service.h"
#include "services/service_dashboard_sync_service.h"
#include "services/station_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

namespace {

using Action = PreparationService::Action;

// The instant at which the tests fix the clock; the data rows count their minutes back from it.
const QDateTime kPrepNow(QDate(2026, 12, 18), QTime(19, 0), Qt::LocalTime);

// One order of two lines: a dish for the kitchen and a drink for the bar.
struct PrepFixture {
    // Members are initialised in declaration order, and preparation is built from db and changes,
    // so it has to stay below both.
    TestDatabase db;
    ServiceDashboardSyncService changes;
    PreparationService preparation {db.helper(), changes};
    qint64 kitchen = 0;
    qint64 bar = 0;
    qint64 orderId = 0;
    qint64 dish = 0;
    qint64 drink = 0;

    PrepFixture()
    {
        SqliteConnection &c = db.connection();
        // The two stations are looked up, not inserted: a new TestDatabase already has them under
        // these names.
        kitchen = fixture::scalar(c, QStringLiteral("SELECT id FROM stations WHERE name = 'Cuisine'")).toLongLong();
        bar = fixture::scalar(c, QStringLiteral("SELECT id FROM stations WHERE name = 'Bar'")).toLongLong();
        const qint64 drinks = fixture::category(c, QStringLiteral("Boissons"));
        // This puts the drink on the bar's screen. It is done before the order is created, so the
        // drink's line is made with the category already linked to the bar.
        c.execute(QStringLiteral("UPDATE categories SET station_id = ? WHERE id = ?"), {bar, drinks});
        const qint64 coke = fixture::product(c, drinks, QStringLiteral("Coca"), 10);
        const qint64 meals = fixture::category(c, QStringLiteral("Plats"));
        const qint64 fries = fixture::product(c, meals, QStringLiteral("Frites"), 10);
        const qint64 table = fixture::table(c, QStringLiteral("Table 4"));
        OrderService orders(db.helper());
        // The order is written inside the caller's transaction. Until the commit, another
        // connection to the same file, such as the one in twoScreensOnOneLineOneWins, would not
        // see it.
        Transaction transaction(c);
        orderId = orders.createConfirmedOrderInExecutor(transaction,
            {{fries, QStringLiteral("FRITES"), QStringLiteral("Frites"), 2, 5000, QStringLiteral("sans sel")},
                {coke, QStringLiteral("COCA"), QStringLiteral("Coca"), 1, 3500, {}}},
            QStringLiteral("PAY-1"), table);
        transaction.commit();
        dish = fixture::scalar(c, QStringLiteral("SELECT id FROM order_items WHERE product_name = 'Frites'"))
                   .toLongLong();
        drink
            = fixture::scalar(c, QStringLiteral("SELECT id FROM order_items WHERE product_name = 'Coca'")).toLongLong();
    }

    QString stateOf(qint64 line)
    {
        return fixture::scalar(
            db.connection(), QStringLiteral("SELECT prep_state FROM order_items WHERE id = ?"), {line})
            .toString();
    }
    // Writes the state straight into the row, past the rules of moveLine, so that a test can start
    // from a state such as "served". An invalid changedAt is stored as NULL, meaning that no last
    // step is recorded.
    void setState(qint64 line, const QString &state, const QDateTime &changedAt)
    {
        db.connection().execute(
            QStringLiteral("UPDATE order_items SET prep_state = ?, prep_changed_at = ? WHERE id = ?"),
            {state, changedAt.isValid() ? QVariant(timestampText(changedAt)) : QVariant(), line});
    }
};

} // namespace

// Lets Action travel through QVariant, which QTest columns and QFETCH need.
Q_DECLARE_METATYPE(PreparationService::Action)

class TestPreparationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLineMovesOnlyWhereItMay_data();
    void aLineMovesOnlyWhereItMay();
    void twoScreensOnOneLineOneWins();
    void ticketsFollowTheirLines();
    void servingAnOrderServesEveryLine();
};

void TestPreparationService::aLineMovesOnlyWhereItMay_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("minutesAgo"); // of the last step; -1: none recorded
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("otherStation");
    QTest::addColumn<QString>("expected"); // the state after, or the refusal's words
    QTest::addRow("start a queued line") << "queued" << -1 << Action::start << false << "preparing";
    QTest::addRow("ready from preparing") << "preparing" << 1 << Action::ready << false << "ready";
    // The preparing step may be skipped: a queued line can go straight to ready.
    QTest::addRow("ready straight from queued") << "queued" << -1 << Action::ready << false << "ready";
    // Nine minutes after the last step is still within the recall limit; the row with eleven
    // minutes further down is refused.
    QTest::addRow("recall ready to preparing") << "ready" << 9 << Action::recall << false << "preparing";
    QTest::addRow("recall preparing to queued") << "preparing" << 0 << Action::recall << false << "queued";
    QTest::addRow("start twice") << "preparing" << 1 << Action::start << false << "déjà en préparation";
    QTest::addRow("start a ready line") << "ready" << 1 << Action::start << false << "déjà prête";
    QTest::addRow("ready twice") << "ready" << 1 << Action::ready << false << "déjà prête";
    QTest::addRow("recall a queued line") << "queued" << -1 << Action::recall << false << "rien à rappeler";
    // The same state and action as "recall preparing to queued", but with no last step recorded.
    // That alone turns an allowed recall into a refusal.
    QTest::addRow("recall twice") << "preparing" << -1 << Action::recall << false << "rien à rappeler";
    QTest::addRow("recall after ten minutes") << "ready" << 11 << Action::recall << false << "10 minutes";
    QTest::addRow("start a served line") << "served" << 1 << Action::start << false << "déjà servie";
    QTest::addRow("recall a served line") << "served" << 1 << Action::recall << false << "déjà servie";
    // The dish belongs to the kitchen and the move is asked for in the bar's name.
    QTest::addRow("another station's line") << "queued" << -1 << Action::start << true << "autre poste";
}

void TestPreparationService::aLineMovesOnlyWhereItMay()
{
    QFETCH(QString, from);
    QFETCH(int, minutesAgo);
    QFETCH(Action, action);
    QFETCH(bool, otherStation);
    QFETCH(QString, expected);
    const ScopedFixedClock clock(kPrepNow);
    PrepFixture f;
    // With minutesAgo 11 the last step is set 660 seconds back, at 18:49; with -1 an empty
    // QDateTime is passed and NULL is stored.
    f.setState(f.dish, from, minutesAgo < 0 ? QDateTime() : kPrepNow.addSecs(-60 * minutesAgo));
    // Read after the setup, so that the comparison below counts just the change made by moveLine.
    const qint64 revision = f.changes.revision();

    // The last argument is the state the screen was showing. Here it matches the stored one, so a
    // refusal comes from the rules and not from a stale screen.
    const QString refusal = fixture::stateErrorOf(
        [&] { f.preparation.moveLine(otherStation ? f.bar : f.kitchen, f.dish, action, from); });
    // One of these three words in the expected column means success. Other text is part of a
    // refusal; "served" is not listed because no row moves a line there.
    if (expected == QLatin1String("queued") || expected == QLatin1String("preparing")
        || expected == QLatin1String("ready")) {
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(f.stateOf(f.dish), expected);
        // An accepted move raises the revision by exactly one; a refused move must leave it alone,
        // as the other branch checks.
        QCOMPARE(f.changes.revision(), revision + 1);
    } else {
        QVERIFY2(refusal.contains(expected, Qt::CaseInsensitive), qPrintable(refusal));
        QCOMPARE(f.stateOf(f.dish), from);
        QCOMPARE(f.changes.revision(), revision);
    }
    QCOMPARE(f.stateOf(f.drink), QStringLiteral("queued"));
}

void TestPreparationService::twoScreensOnOneLineOneWins()
{
    const ScopedFixedClock clock(kPrepNow);
    PrepFixture f;
    // A second screen of the kitchen, served by another process on the same file.
    DatabaseHelper otherProcess(f.db.filePath());
    // The second screen has a change counter of its own, so what the two share is the database
    // file.
    ServiceDashboardSyncService otherChanges;
    PreparationService otherScreen(otherProcess, otherChanges);

    // Both showed the line in preparation; both press "Prête".
    f.preparation.moveLine(f.kitchen, f.dish, Action::start, QStringLiteral("queued"));
    f.preparation.moveLine(f.kitchen, f.dish, Action::ready, QStringLiteral("preparing"));
    // The stored state is already ready while this screen still claims preparing. The mismatch has
    // to be reported as another screen's doing.
    const QString told = fixture::stateErrorOf(
        [&] { otherScreen.moveLine(f.kitchen, f.dish, Action::ready, QStringLiteral("preparing")); });
    QVERIFY2(told.contains(QStringLiteral("autre écran")), qPrintable(told));
    // One shows it ready and recalls it, the other, still showing it ready, recalls too: one step back only.
    f.preparation.moveLine(f.kitchen, f.dish, Action::recall, QStringLiteral("ready"));
    QVERIFY(!fixture::stateErrorOf([&] {
        otherScreen.moveLine(f.kitchen, f.dish, Action::recall, QStringLiteral("ready"));
    }).isEmpty());
    // A second step back would have left the line queued.
    QCOMPARE(f.stateOf(f.dish), QStringLiteral("preparing"));
    // Recalling a ready line also clears the time at which it became ready.
    QCOMPARE(
        fixture::scalar(f.db.connection(), QStringLiteral("SELECT ready_at FROM order_items WHERE id = ?"), {f.dish})
            .isNull(),
        true);
    // A whole ticket made ready twice: the second is told.
    f.preparation.moveTicket(f.kitchen, f.orderId, Action::ready);
    QVERIFY(fixture::stateErrorOf([&] {
        otherScreen.moveTicket(f.kitchen, f.orderId, Action::ready);
    }).contains(QStringLiteral("déjà prêt")));
}

void TestPreparationService::ticketsFollowTheirLines()
{
    const ScopedFixedClock clock(kPrepNow);
    PrepFixture f;
    // Each station sees its own line of the order, with its note.
    QList<PreparationTicket> kitchen = f.preparation.openTickets(f.kitchen);
    // A failed QCOMPARE returns from the test, so the size checks also guard the [0] accesses that
    // follow.
    QCOMPARE(kitchen.size(), 1);
    QCOMPARE(kitchen[0].tableName, QStringLiteral("Table 4"));
    QCOMPARE(kitchen[0].lines.size(), 1);
    QCOMPARE(kitchen[0].lines[0].productName, QStringLiteral("Frites"));
    QCOMPARE(kitchen[0].lines[0].note, QStringLiteral("sans sel"));
    QCOMPARE(f.preparation.openTickets(f.bar)[0].lines[0].productName, QStringLiteral("Coca"));

    // The whole ticket started, then ready: it leaves the open list for the finished one.
    f.preparation.moveTicket(f.kitchen, f.orderId, Action::start);
    QCOMPARE(f.stateOf(f.dish), QStringLiteral("preparing"));
    // The argument is in milliseconds: 4 * 60 * 1000 is 240000, which moves the fixed clock from
    // 19:00 to 19:04. The ready time then differs from the start time, and the recall below still
    // falls within ten minutes.
    Clock::advance(4 * 60 * 1000);
    f.preparation.moveTicket(f.kitchen, f.orderId, Action::ready);
    QVERIFY(f.preparation.openTickets(f.kitchen).isEmpty());
    // The bar's part of the same order is untouched by the kitchen's moves.
    QCOMPARE(f.preparation.openTickets(f.bar).size(), 1);
    const QList<PreparationTicket> finished = f.preparation.finishedTickets(f.kitchen);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0].finishedAt, Clock::now());
    // "Rappeler" on the finished ticket brings it back in preparation.
    f.preparation.moveTicket(f.kitchen, f.orderId, Action::recall);
    QCOMPARE(f.stateOf(f.dish), QStringLiteral("preparing"));
    QCOMPARE(f.preparation.openTickets(f.kitchen).size(), 1);
    QVERIFY(f.preparation.finishedTickets(f.kitchen).isEmpty());
}

void TestPreparationService::servingAnOrderServesEveryLine()
{
    const ScopedFixedClock clock(kPrepNow);
    PrepFixture f;
    f.preparation.moveLine(f.kitchen, f.dish, Action::ready);
    OrderService orders(f.db.helper());
    // One line is ready and the drink is still queued, so the order as a whole is not. The order
    // is fetched again after the second move because that move is made through another service.
    QVERIFY(!orders.orderById(f.orderId)->allReady());
    f.preparation.moveLine(f.bar, f.drink, Action::ready);
    QVERIFY(orders.orderById(f.orderId)->allReady());
    // Serving covers the lines of both stations in one call, without a station being named.
    orders.markOrderServed(f.orderId, f.changes);
    QCOMPARE(f.stateOf(f.dish), QStringLiteral("served"));
    QCOMPARE(f.stateOf(f.drink), QStringLiteral("served"));
    QVERIFY(f.preparation.openTickets(f.bar).isEmpty());
    // The drink was made ready at this same fixed instant, so the time limit cannot be the cause:
    // being served is what blocks the recall.
    QVERIFY(fixture::stateErrorOf([&] {
        f.preparation.moveLine(f.bar, f.drink, Action::recall);
    }).contains(QStringLiteral("servie")));
}

QTEST_GUILESS_MAIN(TestPreparationService)
#include "tst_preparation_service.moc"
