/*
 * Checks how order lines are given a preparation station and how the stations themselves are
 * added, ordered, timed, removed and opened by token. orderOf places a confirmed order through
 * OrderService, and stationsOfOrder reads back where its lines went. A new database already holds
 * Cuisine, the fallback, and Bar, in that order, and the tests count on both. The station is
 * written on the line when the order is made, so later changes to a category or a station do not
 * move old lines; a station with lines still to prepare cannot be removed.
 */
#include "database/transaction.h"
#include "services/order_service.h"
#include "services/station_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

namespace {

qint64 stationNamed(SqlExecutor &db, const QString &name)
{
    return fixture::scalar(db, QStringLiteral("SELECT id FROM stations WHERE name = ?"), {name}).toLongLong();
}

// The stations the lines of an order went to, in line order.
QStringList stationsOfOrder(SqlExecutor &db, qint64 orderId)
{
    // The inner join drops a line whose station row is missing, so an expected name in the result
    // also proves that the row is still in the table.
    QStringList names;
    for (const Row &row : db.query(QStringLiteral("SELECT s.name FROM order_items oi JOIN stations s ON s.id = "
                                                  "oi.station_id WHERE oi.order_id = ? ORDER BY oi.id"),
             {orderId}))
        names << row.value(0).toString();
    return names;
}

// Places a confirmed order with one line for each product id and returns the order's id. An id of
// 0 matches no product, so that line has no category and goes to the fallback. Lines carry the
// same name and reference, because routing goes by product.
qint64 orderOf(TestDatabase &db, const QList<qint64> &products)
{
    // One test may place several orders, so the table is created for the first and reused by the
    // next ones.
    const QVariant existing = fixture::scalar(db.connection(), QStringLiteral("SELECT id FROM tables LIMIT 1"));
    const qint64 table
        = existing.isNull() ? fixture::table(db.connection(), QStringLiteral("Table 1")) : existing.toLongLong();
    QList<OrderDraftItem> items;
    for (const qint64 product : products)
        items.append({product, QStringLiteral("REF"), QStringLiteral("Produit"), 1, 1000, {}});
    OrderService orders(db.helper());
    Transaction transaction(db.connection());
    const qint64 id = orders.createConfirmedOrderInExecutor(transaction, items, QStringLiteral("PAY-1"), table);
    transaction.commit();
    return id;
}

} // namespace

class TestStationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesGoWhereTheirCategorySaysWhenOrdered_data();
    void linesGoWhereTheirCategorySaysWhenOrdered();
    void theFallbackStaysAndStationsWithWorkStay();
    void stationsAreNamedOrderedAndTimed_data();
    void stationsAreNamedOrderedAndTimed();
    void aRenewedTokenClosesTheOldScreen();
};

void TestStationService::linesGoWhereTheirCategorySaysWhenOrdered_data()
{
    // What happens to the category between the order and the check: nothing, its station is removed, it
    // moves to another station, or it moves before the order.
    QTest::addColumn<QString>("categoryStation");
    // Empty for no change, "remove" to remove Terrasse, otherwise the name of the station the
    // category moves to.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("changeBeforeOrder");
    QTest::addColumn<QString>("expected");
    QTest::addRow("category with a station") << "Bar"
                                             << "" << false << "Bar";
    QTest::addRow("category without a station") << ""
                                                << "" << false << "Cuisine";
    QTest::addRow("station removed before the order") << "Terrasse"
                                                      << "remove" << true << "Cuisine";
    QTest::addRow("category moved before the order") << "Bar"
                                                     << "Terrasse" << true << "Terrasse";
    // The line keeps the station chosen at the time of the order: the move to Terrasse counts for
    // later orders.
    QTest::addRow("category moved after the order") << "Bar"
                                                    << "Terrasse" << false << "Bar";
    QTest::addRow("station removed after its lines were ready") << "Terrasse"
                                                                << "remove" << false << "Terrasse";
}

void TestStationService::linesGoWhereTheirCategorySaysWhenOrdered()
{
    QFETCH(QString, categoryStation);
    QFETCH(QString, change);
    QFETCH(bool, changeBeforeOrder);
    QFETCH(QString, expected);
    TestDatabase db;
    SqliteConnection &c = db.connection();
    StationService stations(db.helper());
    // The outer spaces are trimmed before saving. stationNamed compares the exact name, so the
    // rows that use Terrasse depend on it.
    const qint64 terrace = stations.addStation(QStringLiteral("  Terrasse ")).id;
    QCOMPARE(stations.stationById(terrace)->name, QStringLiteral("Terrasse"));
    const qint64 category = fixture::category(c, QStringLiteral("Famille"));
    if (!categoryStation.isEmpty())
        c.execute(QStringLiteral("UPDATE categories SET station_id = ? WHERE id = ?"),
            {stationNamed(c, categoryStation), category});
    const qint64 product = fixture::product(c, category, QStringLiteral("Plat"), 10);

    const auto applyChange = [&] {
        if (change == QLatin1String("remove"))
            stations.removeStation(terrace);
        else if (!change.isEmpty())
            c.execute(QStringLiteral("UPDATE categories SET station_id = ? WHERE id = ?"),
                {stationNamed(c, change), category});
    };
    if (changeBeforeOrder)
        applyChange();
    const qint64 order = orderOf(db, {product});
    if (!changeBeforeOrder) {
        // A station with lines to prepare is kept until they are done.
        c.execute(QStringLiteral("UPDATE order_items SET prep_state = 'ready' WHERE order_id = ?"), {order});
        applyChange();
    }
    QCOMPARE(stationsOfOrder(c, order), QStringList {expected});
}

void TestStationService::theFallbackStaysAndStationsWithWorkStay()
{
    TestDatabase db;
    SqliteConnection &c = db.connection();
    StationService stations(db.helper());
    const qint64 kitchen = stationNamed(c, QStringLiteral("Cuisine"));
    const qint64 bar = stationNamed(c, QStringLiteral("Bar"));

    QVERIFY(fixture::stateErrorOf([&] { stations.removeStation(kitchen); }).contains(QStringLiteral("secours")));

    // A line of the bar still to prepare keeps the bar; once it is ready the bar may go, and its category
    // sends its next lines to the fallback.
    const qint64 drinks = fixture::category(c, QStringLiteral("Boissons"));
    c.execute(QStringLiteral("UPDATE categories SET station_id = ? WHERE id = ?"), {bar, drinks});
    const qint64 coke = fixture::product(c, drinks, QStringLiteral("Coca"), 10);
    const qint64 first = orderOf(db, {coke, 0});
    QCOMPARE(stationsOfOrder(c, first), (QStringList {"Bar", "Cuisine"}));
    // The message counts the bar's own pending line, not both lines of the order.
    QVERIFY(fixture::stateErrorOf([&] { stations.removeStation(bar); }).contains(QStringLiteral("1 ligne(s)")));
    c.execute(QStringLiteral("UPDATE order_items SET prep_state = 'ready' WHERE station_id = ?"), {bar});
    stations.removeStation(bar);
    QVERIFY(!stations.stationById(bar));
    QCOMPARE(stations.listStations().size(), 1);
    QCOMPARE(stationsOfOrder(c, orderOf(db, {coke})), QStringList {"Cuisine"});
    // The old line still names Bar through the join, so removal keeps the row in stations while
    // stationById and listStations leave it out.
    QCOMPARE(stationsOfOrder(c, first), (QStringList {"Bar", "Cuisine"}));

    // Another station may become the fallback; the former one may then be removed.
    const qint64 pass = stations.addStation(QStringLiteral("Passe")).id;
    stations.makeFallback(pass);
    QVERIFY(stations.stationById(pass)->isFallback);
    QVERIFY(!stations.stationById(kitchen)->isFallback);
    // Choosing a new fallback has to clear the mark on the former one.
    QCOMPARE(fixture::scalar(c, QStringLiteral("SELECT COUNT(*) FROM stations WHERE is_fallback = 1")).toInt(), 1);
    // The kitchen still holds the line without a product and the second Coca, and would be refused
    // removal.
    c.execute(QStringLiteral("UPDATE order_items SET prep_state = 'ready'"));
    stations.removeStation(kitchen);
    // The drinks category last pointed at the removed bar, so its lines follow the fallback, now
    // Passe.
    QCOMPARE(stationsOfOrder(c, orderOf(db, {coke})), QStringList {"Passe"});
}

void TestStationService::stationsAreNamedOrderedAndTimed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("amber");
    QTest::addColumn<int>("red");
    QTest::addColumn<QString>("refusal");
    QTest::addRow("defaults") << "Pizza" << 10 << 20 << "";
    QTest::addRow("blank name") << " \t" << 10 << 20 << "Le nom du poste est obligatoire.";
    // One character over the limit of 40.
    QTest::addRow("long name") << QString(41, u'x') << 10 << 20 << "ne doit pas dépasser 40";
    QTest::addRow("amber after red") << "Pizza" << 20 << 10 << "l’orange avant le rouge";
    QTest::addRow("amber equals red") << "Pizza" << 15 << 15 << "l’orange avant le rouge";
    QTest::addRow("no amber") << "Pizza" << 0 << 10 << "l’orange avant le rouge";
    // Four hours are 240 minutes, so 241 is one minute too many.
    QTest::addRow("red beyond four hours") << "Pizza" << 10 << 241 << "l’orange avant le rouge";
}

void TestStationService::stationsAreNamedOrderedAndTimed()
{
    QFETCH(QString, name);
    QFETCH(int, amber);
    QFETCH(int, red);
    QFETCH(QString, refusal);
    TestDatabase db;
    StationService stations(db.helper());
    // Both calls share one capture: a refused name ends it before the minutes are set, while a
    // refused pair of minutes comes after the station was added.
    QString error = fixture::stateErrorOf([&] {
        const Station added = stations.addStation(name);
        stations.setAlertMinutes(added.id, amber, red);
    });
    if (!refusal.isEmpty()) {
        QVERIFY2(error.contains(refusal), qPrintable(error));
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QList<Station> list = stations.listStations();
    // Two stations come with the database and a new one goes last.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.last().name, name);
    QCOMPARE(list.last().amberMinutes, amber);
    QCOMPARE(list.last().redMinutes, red);
    // Up one place, then the top stays the top.
    stations.moveStation(list.last().id, -1);
    stations.moveStation(list.first().id, -1);
    // The list is a copy and has to be read again. From Cuisine, Bar, Pizza the first move gives
    // Cuisine, Pizza, Bar, and moving the first station up changes nothing and raises no error.
    list = stations.listStations();
    QCOMPARE(list[0].name, QStringLiteral("Cuisine"));
    QCOMPARE(list[1].name, name);
    QCOMPARE(list[2].name, QStringLiteral("Bar"));
    stations.renameStation(list[2].id, QStringLiteral("Bar du patio"));
    QCOMPARE(stations.listStations()[2].name, QStringLiteral("Bar du patio"));
}

void TestStationService::aRenewedTokenClosesTheOldScreen()
{
    TestDatabase db;
    StationService stations(db.helper());
    // This copy keeps the old token after the renewal, which the check below needs.
    const Station bar = stations.listStations().last();
    QCOMPARE(stations.stationByToken(bar.accessToken)->id, bar.id);
    QVERIFY(!stations.stationByToken(QString()));
    const QString renewed = stations.renewToken(bar.id);
    QVERIFY(!stations.stationByToken(bar.accessToken));
    // Spaces around a typed token are ignored, here a leading one.
    QCOMPARE(stations.stationByToken(QStringLiteral(" ") + renewed)->id, bar.id);
}

QTEST_GUILESS_MAIN(TestStationService)
#include "tst_station_service.moc"
