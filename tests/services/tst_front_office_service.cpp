// A table's menu with live availability, and the capping of a basket to what can be served.
#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "database/app_settings.h"
#include "services/front_office_service.h"
#include "support/test_database.h"

#include <QTest>

namespace {

// A small catalogue written straight into the tables.
class MenuFixture {
public:
    // Keeps a reference, so the TestDatabase must outlive the fixture.
    explicit MenuFixture(TestDatabase &db)
        : m_db(db)
    {
    }

    qint64 category(const QString &name, int displayOrder, bool active = true)
    {
        return m_db.connection().insert(
            QStringLiteral("INSERT INTO categories (name, display_order, is_active) VALUES (?, ?, ?)"),
            {name, displayOrder, active ? 1 : 0});
    }
    // The reference is derived from the name ("Riz" gives "REF-Riz"), so names must differ if
    // references have to. The description keeps its outer blanks and the unit is NULL, which lets
    // a test check that both reach the menu unchanged.
    qint64 product(qint64 categoryId, const QString &name, double stock, bool active = true, bool shown = true)
    {
        return m_db.connection().insert(
            QStringLiteral(
                "INSERT INTO products (category_id, name, reference, description, unit_price, unit, "
                "stock_quantity, is_active, show_in_menu) VALUES (?, ?, ?, ' A dish ', 1500, NULL, ?, ?, ?)"),
            {categoryId, name, QStringLiteral("REF-") + name, stock, active ? 1 : 0, shown ? 1 : 0});
    }
    // A null QVariant as reference stores SQL NULL, for a table that has none.
    qint64 table(const QString &token, bool active = true, const QVariant &reference = QStringLiteral("T9"))
    {
        return m_db.connection().insert(
            QStringLiteral("INSERT INTO tables (name, reference, qr_token, is_active) VALUES ('Terrasse', ?, ?, ?)"),
            {reference, token, active ? 1 : 0});
    }
    // The counter makes the reservation token differ at each call, even for the same product:
    // "group-1:7", then "group-2:7". The defaults describe a live hold; pass another status or a
    // past expiry for one that must not count.
    void reserve(qint64 productId, double quantity, const QDateTime &expiresAt, const QString &status = "active")
    {
        m_db.connection().insert(
            QStringLiteral(
                "INSERT INTO stock_reservations (reservation_token, product_id, quantity, status, expires_at) "
                "VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("group-%1:%2").arg(++m_reservations).arg(productId), productId, quantity, status,
                timestampText(expiresAt)});
    }

private:
    TestDatabase &m_db;
    int m_reservations = 0;
};

// Flattens a menu to one string per category, such as "Boissons:Jus,eau", so that a single
// comparison covers the categories, their products and both orders.
QStringList namesOf(const FrontOfficeMenu &menu)
{
    QStringList names;
    for (const FrontOfficeMenuCategory &category : menu.categories) {
        QStringList products;
        for (const FrontOfficeMenuProduct &product : category.products)
            products << product.productName;
        names << category.name + u':' + products.join(u',');
    }
    return names;
}

} // namespace

class TestFrontOfficeService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tableFailures_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("message");
        QTest::addRow("empty") << ""
                               << "Aucun token de table fourni.";
        QTest::addRow("blank") << " \t "
                               << "Aucun token de table fourni.";
        QTest::addRow("unknown") << "nope"
                                 << "Table inconnue pour ce QR code.";
        // The token differs from an existing one only by case, so the lookup must be
        // case-sensitive.
        QTest::addRow("other case") << "TABLE-OK"
                                    << "Table inconnue pour ce QR code.";
        // This token does exist, and the customer gets a message of its own instead of "unknown".
        QTest::addRow("inactive table") << "table-off"
                                        << "Cette table est actuellement inactive.";
    }

    void tableFailures()
    {
        QFETCH(QString, token);
        QFETCH(QString, message);
        TestDatabase db;
        MenuFixture fixture(db);
        // Both tables exist for all the rows, so an "unknown" answer comes from the token and not
        // from an empty database.
        fixture.table(QStringLiteral("table-ok"));
        fixture.table(QStringLiteral("table-off"), false);
        FrontOfficeService service(db.helper());
        try {
            service.loadMenuForTableToken(token);
            // QFAIL records the failure and returns from the test; it does not throw, so the
            // handler below is not involved.
            QFAIL("no failure");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void aTokenWithBlanksFindsItsTable()
    {
        TestDatabase db;
        MenuFixture fixture(db);
        // No reference is stored, which must come back as std::nullopt and not as an empty string.
        const qint64 id = fixture.table(QStringLiteral("table-ok"), true, QVariant());
        const FrontOfficeMenu menu
            = FrontOfficeService(db.helper()).loadMenuForTableToken(QStringLiteral("  table-ok\t"));
        QCOMPARE(menu.table.id, id);
        QCOMPARE(menu.table.name, QStringLiteral("Terrasse"));
        QCOMPARE(menu.table.reference, std::nullopt);
        // The menu carries the token without the blanks that were sent.
        QCOMPARE(menu.table.qrToken, QStringLiteral("table-ok"));
        // A table without any category still gets a valid, empty menu.
        QVERIFY(menu.categories.isEmpty());
    }

    void menuKeepsOnlyWhatCanBeOrdered()
    {
        TestDatabase db;
        MenuFixture fixture(db);
        fixture.table(QStringLiteral("t"));
        const qint64 drinks = fixture.category(QStringLiteral("Boissons"), 2);
        const qint64 dishes = fixture.category(QStringLiteral("Plats"), 1);
        // Comes first by display order, but its only product has no stock, so the whole category
        // must drop out.
        const qint64 empty = fixture.category(QStringLiteral("Desserts"), 0);
        // Inactive, so its product must stay out of the menu although it is active and in stock.
        const qint64 hidden = fixture.category(QStringLiteral("Cachée"), 0, false);
        fixture.product(drinks, QStringLiteral("eau"), 4);
        fixture.product(drinks, QStringLiteral("Jus"), 4); // upper case sorts before lower case
        fixture.product(drinks, QStringLiteral("Bière"), 0);
        fixture.product(dishes, QStringLiteral("Riz"), 2.5);
        // In stock but inactive.
        fixture.product(dishes, QStringLiteral("Zébu"), 3, false);
        // In stock and active, but not shown in the menu.
        fixture.product(dishes, QStringLiteral("Akoho"), 3, true, false);
        fixture.product(empty, QStringLiteral("Tarte"), 0);
        fixture.product(hidden, QStringLiteral("Secret"), 5);

        const FrontOfficeMenu menu = FrontOfficeService(db.helper()).loadMenuForTableToken(QStringLiteral("t"));
        // Plats has order 1 and Boissons order 2, the reverse of their insertion. Of the eight
        // products, three pass all the filters.
        QCOMPARE(namesOf(menu), (QStringList {"Plats:Riz", "Boissons:Jus,eau"}));
        const FrontOfficeMenuProduct &rice = menu.categories.at(0).products.at(0);
        QCOMPARE(rice.availableQuantity, 2.5);
        QCOMPARE(rice.productReference, QStringLiteral("REF-Riz"));
        // Blanks around the description are kept, unlike those around a table token.
        QCOMPARE(rice.productDescription, QStringLiteral(" A dish "));
        QCOMPARE(rice.unit, std::nullopt);
        QCOMPARE(rice.unitPrice, 1500.0);
    }

    // With the same display order, the category whose first product comes first alphabetically
    // leads. Ananas sorts before Mangue, so Second comes before Premier although Premier was
    // inserted first.
    void equalDisplayOrdersFollowTheFirstProductName()
    {
        TestDatabase db;
        MenuFixture fixture(db);
        fixture.table(QStringLiteral("t"));
        const qint64 first = fixture.category(QStringLiteral("Premier"), 1);
        const qint64 second = fixture.category(QStringLiteral("Second"), 1);
        // Inserted before Mangue but sorted after it, so the comparison between categories must
        // not rest on insertion order.
        fixture.product(first, QStringLiteral("Zèbre"), 1);
        fixture.product(second, QStringLiteral("Ananas"), 1);
        fixture.product(first, QStringLiteral("Mangue"), 1);
        const FrontOfficeMenu menu = FrontOfficeService(db.helper()).loadMenuForTableToken(QStringLiteral("t"));
        QCOMPARE(namesOf(menu), (QStringList {"Second:Ananas", "Premier:Mangue,Zèbre"}));
    }

    void liveReservationsLowerTheAvailableQuantity()
    {
        TestDatabase db;
        MenuFixture fixture(db);
        fixture.table(QStringLiteral("t"));
        const qint64 category = fixture.category(QStringLiteral("Plats"), 1);
        const qint64 rice = fixture.product(category, QStringLiteral("Riz"), 2.5);
        const qint64 soup = fixture.product(category, QStringLiteral("Soupe"), 2);
        const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0));
        // The service must see the same time as the expiry dates below, otherwise the boundary
        // checked further down would move with the real clock.
        ScopedFixedClock clock(now);
        // The only hold on rice that counts: 2.5 in stock less 1 leaves the 1.5 expected below.
        fixture.reserve(rice, 1, now.addSecs(300));
        fixture.reserve(rice, 5, now.addSecs(-1)); // run out
        // Its expiry is still ahead, so only the status keeps it from counting.
        fixture.reserve(rice, 5, now.addSecs(300), QStringLiteral("released"));
        // 2 in stock less 2 held leaves nothing, which removes the soup from the menu until the
        // hold ends.
        fixture.reserve(soup, 2, now.addSecs(300)); // all of it held
        FrontOfficeService service(db.helper());

        FrontOfficeMenu menu = service.loadMenuForTableToken(QStringLiteral("t"));
        QCOMPARE(namesOf(menu), QStringList {"Plats:Riz"});
        QCOMPARE(menu.categories.at(0).products.at(0).availableQuantity, 1.5);

        // The clock advances in milliseconds: 300 * 1000 is the 300 seconds given to the holds
        // above. An expiry equal to the current time already counts as over.
        Clock::advance(300 * 1000); // the holds end exactly now: they no longer count
        menu = service.loadMenuForTableToken(QStringLiteral("t"));
        QCOMPARE(namesOf(menu), QStringList {"Plats:Riz,Soupe"});
        QCOMPARE(menu.categories.at(0).products.at(0).availableQuantity, 2.5);
    }

    void sanitizeCapsAndDrops()
    {
        TestDatabase db;
        MenuFixture fixture(db);
        const qint64 category = fixture.category(QStringLiteral("Plats"), 1);
        const qint64 seven = fixture.product(category, QStringLiteral("A"), 3);
        const qint64 nine = fixture.product(category, QStringLiteral("B"), 3);
        const qint64 eleven = fixture.product(category, QStringLiteral("C"), 0);
        const qint64 hidden = fixture.product(category, QStringLiteral("D"), 4, false, false);
        FrontOfficeService service(db.helper());

        // The request for 5 is cut to the stock of 3. The zero request is dropped, and so is the
        // product that has no stock.
        QCOMPARE(service.sanitizeQuantities({{seven, 5}, {nine, 0}, {eleven, 2}}),
            (FrontOfficeService::Quantities {{seven, 3}}));
        QCOMPARE(service.sanitizeQuantities({}), FrontOfficeService::Quantities {});
        // Input order kept, smaller requests kept as they are, and the menu filters are not applied here.
        QCOMPARE(service.sanitizeQuantities({{hidden, 2}, {seven, 2}, {nine, -1}}),
            (FrontOfficeService::Quantities {{hidden, 2}, {seven, 2}}));
    }

    // One basket line holds at most what a table plausibly orders, in whole units as the menu page sends
    // them: a request for a billion, or for a fraction, cannot hold the stock for everyone else.
    void sanitizeTakesQuantitiesAsThePageSendsThem_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("setting"); // max_quantity_per_line; "-" unset
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("kept"); // 0: line dropped
        QTest::addRow("a billion, default cap") << 500.0 << "-" << 1e9 << 20.0;
        // The blanks around the setting are ignored, so the cap is 8.
        QTest::addRow("a billion, cap set to 8") << 500.0 << " 8 " << 1e9 << 8.0;
        QTest::addRow("cap above the stock") << 12.0 << "-" << 1e9 << 12.0;
        // An unreadable setting falls back to the default cap of 20; it neither removes the limit
        // nor blocks the line.
        QTest::addRow("cap not a number") << 500.0 << "beaucoup" << 30.0 << 20.0;
        // A cap of zero would refuse all orders, so it also falls back to 20.
        QTest::addRow("cap zero") << 500.0 << "0" << 30.0 << 20.0;
        QTest::addRow("exactly the cap") << 500.0 << "-" << 20.0 << 20.0;
        // Greater than zero, so a plain sign check lets it through; only rounding down to whole
        // units drops it.
        QTest::addRow("smallest positive number") << 500.0 << "-" << 4.9e-324 << 0.0;
        QTest::addRow("half") << 500.0 << "-" << 0.5 << 0.0;
        QTest::addRow("fraction rounded down") << 500.0 << "-" << 2.7 << 2.0;
        // The smallest of 7 requested, 20 allowed and 2.5 in stock is 2.5, rounded down to 2.
        QTest::addRow("fractional stock") << 2.5 << "-" << 7.0 << 2.0;
        // Half a unit in stock rounds down to nothing, so the line goes even though the stock is
        // not zero.
        QTest::addRow("less than one left") << 0.5 << "-" << 3.0 << 0.0;
    }
    void sanitizeTakesQuantitiesAsThePageSendsThem()
    {
        QFETCH(double, stock);
        QFETCH(QString, setting);
        QFETCH(double, requested);
        QFETCH(double, kept);
        TestDatabase db;
        MenuFixture fixture(db);
        const qint64 product
            = fixture.product(fixture.category(QStringLiteral("Plats"), 1), QStringLiteral("A"), stock);
        // With "-" the setting is left alone, so the service has to use its default.
        if (setting != QLatin1String("-"))
            AppSettings::write(db.connection(), QLatin1String(AppSettings::kMaxQuantityPerLine), setting);
        FrontOfficeService service(db.helper());
        // A dropped line leaves an empty list, not an entry with quantity 0.
        const FrontOfficeService::Quantities expected
            = kept > 0 ? FrontOfficeService::Quantities {{product, kept}} : FrontOfficeService::Quantities {};
        QCOMPARE(service.sanitizeQuantities({{product, requested}}), expected);
    }

    void sanitizeStopsAtAnUnknownProduct()
    {
        TestDatabase db;
        MenuFixture fixture(db);
        const qint64 product = fixture.product(fixture.category(QStringLiteral("Plats"), 1), QStringLiteral("A"), 3);
        FrontOfficeService service(db.helper());
        // The unknown id makes the whole call fail, even though the line before it is valid; no
        // partial basket is returned.
        QVERIFY_THROWS_EXCEPTION(std::exception, service.sanitizeQuantities({{product, 1}, {999, 1}}));
        // A zero quantity is skipped before the product is looked up.
        QCOMPARE(service.sanitizeQuantities({{999, 0}, {product, 1}}), (FrontOfficeService::Quantities {{product, 1}}));
    }
};

QTEST_GUILESS_MAIN(TestFrontOfficeService)
#include "tst_front_office_service.moc"
