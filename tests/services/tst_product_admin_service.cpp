/*
 * Checks how products are created, edited, listed and deleted, and how each stock change is logged
 * in inventory_history. A Catalogue gives a test its database, two categories and a ready-made
 * draft, which goes through ProductAdminService::saveProduct. A draft without an id creates a
 * product, and one with an id edits it. The tests then compare the returned product with the
 * history rows, whose previous and new quantities must account for the stock level. Triggers and
 * hand-written rows stand for failures and for references from orders, payments and reservations.
 */
#include "common/clock.h"
#include "services/product_admin_service.h"
#include "services/stock_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

namespace {

// The two categories differ on purpose. "Plats" has the lower position, 1 against 2, so it is
// listed before "Boissons" despite the alphabet, and its last argument makes it inactive.
// listAndActiveCategories relies on both.
struct Catalogue {
    TestDatabase db;
    qint64 drinks = 0;
    qint64 dishes = 0;

    Catalogue()
    {
        drinks = fixture::category(db.connection(), QStringLiteral("Boissons"), 2);
        dishes = fixture::category(db.connection(), QStringLiteral("Plats"), 1, false);
    }

    // Gives a draft that passes validation as it stands and has no id, so saving it creates a
    // product. Tests then alter the one field they are about.
    ProductDraft draft(const QString &name = QStringLiteral("Coca"), const QString &reference = QStringLiteral("COCA"),
        double stock = 24)
    {
        ProductDraft d;
        d.categoryId = drinks;
        d.name = name;
        d.reference = reference;
        d.unitPrice = 3500;
        d.stockQuantity = stock;
        return d;
    }

    // Rows come in the order they were written, and the tests read columns by position: 1 is the
    // adjustment, 2 the quantity before, 3 the quantity after, 6 the product name.
    Rows history()
    {
        return db.connection().query(QStringLiteral(
            "SELECT product_id, adjustment, previous_quantity, new_quantity, recorded_at, category_name, item_name "
            "FROM inventory_history ORDER BY id"));
    }
};

} // namespace

class TestProductAdminService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validation_data();
    void validation();
    void createStoresTrimmedValuesAndLogsTheStock();
    void createWithZeroStockLogsNothing();
    void editSetsTheStockLevelAndLogsTheDifference();
    void editKeepsWhatWasSoldMeanwhile_data();
    void editKeepsWhatWasSoldMeanwhile();
    void editOfUnknownProductWritesNothing();
    void failedHistoryRollsBackTheProduct();
    void listAndActiveCategories();
    void deleteIsRefusedOnceReferenced_data();
    void deleteIsRefusedOnceReferenced();
};

void TestProductAdminService::validation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("message");

    // Each of the first rows also breaks the rules checked after its own, so the message shows the
    // order of the checks: name, reference, price, stock. This one has a blank name, an empty
    // reference and two negative numbers, yet only the name is reported.
    QTest::addRow("blank name first") << QStringLiteral(" ") << QString() << -1.0 << -1.0
                                      << QStringLiteral("Le nom du produit est obligatoire.");
    QTest::addRow("blank reference") << QStringLiteral("Fanta") << QStringLiteral("  ") << -1.0 << -1.0
                                     << QStringLiteral("La référence du produit est obligatoire.");
    QTest::addRow("negative price") << QStringLiteral("Fanta") << QStringLiteral("FANTA") << -0.5 << -1.0
                                    << QStringLiteral("Le prix unitaire doit être positif.");
    // The price of 0.0 gets past the price check, so zero is accepted although the message speaks
    // of a positive price.
    QTest::addRow("negative stock") << QStringLiteral("Fanta") << QStringLiteral("FANTA") << 0.0 << -1.0
                                    << QStringLiteral("Le stock initial ne peut pas être négatif.");
    // The blanks are trimmed before the search for a duplicate; otherwise " COCA " would pass as a
    // new reference.
    QTest::addRow("reference taken") << QStringLiteral("Fanta") << QStringLiteral(" COCA ") << 0.0 << 0.0
                                     << QStringLiteral("Cette référence produit existe déjà.");
    // An empty message means that the save must succeed: "coca" and "COCA" are two different
    // references.
    QTest::addRow("reference differs by case")
        << QStringLiteral("Fanta") << QStringLiteral("coca") << 0.0 << 0.0 << QString();
}

void TestProductAdminService::validation()
{
    QFETCH(QString, name);
    QFETCH(QString, reference);
    QFETCH(double, price);
    QFETCH(double, stock);
    QFETCH(QString, message);

    Catalogue catalogue;
    ProductAdminService service(catalogue.db.helper());
    // This first product holds the reference COCA, which the duplicate row then runs into.
    service.saveProduct(catalogue.draft());
    // Counted after the first save, which has already logged its own 24 units.
    const qint64 historyBefore = fixture::count(catalogue.db.connection(), QStringLiteral("inventory_history"));

    ProductDraft draft = catalogue.draft(name, reference, stock);
    draft.unitPrice = price;
    QCOMPARE(fixture::stateErrorOf([&] { service.saveProduct(draft); }), message);
    // An accepted draft makes a second product; a refused one leaves the first alone.
    QCOMPARE(fixture::count(catalogue.db.connection(), QStringLiteral("products")), message.isEmpty() ? 2 : 1);
    if (!message.isEmpty())
        QCOMPARE(fixture::count(catalogue.db.connection(), QStringLiteral("inventory_history")), historyBefore);
}

void TestProductAdminService::createStoresTrimmedValuesAndLogsTheStock()
{
    Catalogue catalogue;
    // The 5 milliseconds are there to show that recorded_at keeps them, as ".005".
    const QDateTime now(QDate(2026, 6, 5), QTime(10, 0, 0, 5));
    const ScopedFixedClock clock(now);
    ProductAdminService service(catalogue.db.helper());

    ProductDraft draft = catalogue.draft(QStringLiteral(" Coca 33cl "), QStringLiteral(" COCA "), 5);
    // Optional text that is blank after trimming becomes nullopt, not an empty string.
    draft.description = QStringLiteral("   ");
    draft.imageUri = QStringLiteral(" https://example.org/coca.png ");
    draft.unit = QStringLiteral(" canette ");
    draft.showInMenu = false;
    const Product product = service.saveProduct(draft);

    // The id is optional and is dereferenced further down, so it is checked first.
    QVERIFY(product.id);
    QCOMPARE(product.name, QStringLiteral("Coca 33cl"));
    QCOMPARE(product.reference, QStringLiteral("COCA"));
    QCOMPARE(product.description, std::nullopt);
    QCOMPARE(product.imageUri, std::optional(QStringLiteral("https://example.org/coca.png")));
    QCOMPARE(product.unit, std::optional(QStringLiteral("canette")));
    QCOMPARE(product.unitPrice, 3500.0);
    QCOMPARE(product.stockQuantity, 5.0);
    QCOMPARE(product.isActive, true);
    QCOMPARE(product.showInMenu, false);
    QCOMPARE(product.createdAt, now);

    const Rows history = catalogue.history();
    QCOMPARE(history.size(), size_t(1));
    QCOMPARE(history[0].value(0).toLongLong(), *product.id);
    // Creation is logged as a movement from nothing: +5, from 0 to 5.
    QCOMPARE(history[0].value(1).toDouble(), 5.0);
    QCOMPARE(history[0].value(2).toDouble(), 0.0);
    QCOMPARE(history[0].value(3).toDouble(), 5.0);
    QCOMPARE(history[0].value(4).toString(), QStringLiteral("2026-06-05T10:00:00.005"));
    QCOMPARE(history[0].value(5).toString(), QStringLiteral("Boissons"));
    // The history row carries the trimmed name, the same one that the product stores.
    QCOMPARE(history[0].value(6).toString(), QStringLiteral("Coca 33cl"));
}

// Going from 0 to 0 is no movement, so creation leaves no row.
void TestProductAdminService::createWithZeroStockLogsNothing()
{
    Catalogue catalogue;
    ProductAdminService(catalogue.db.helper())
        .saveProduct(catalogue.draft(QStringLiteral("Eau"), QStringLiteral("EAU"), 0));
    QCOMPARE(catalogue.history().size(), size_t(0));
}

void TestProductAdminService::editSetsTheStockLevelAndLogsTheDifference()
{
    Catalogue catalogue;
    ProductAdminService service(catalogue.db.helper());
    ProductDraft draft = catalogue.draft();
    // With the id filled in, the same draft edits the product from here on instead of creating
    // another.
    draft.id = service.saveProduct(draft).id;

    draft.stockQuantity = 20;
    draft.name = QStringLiteral("Coca Cola");
    const Product edited = service.saveProduct(draft);
    QCOMPARE(edited.stockQuantity, 20.0);
    QCOMPARE(edited.name, QStringLiteral("Coca Cola"));
    // The draft still says 20 and so does the stored stock. The difference is zero, and the
    // history stays at two rows: the creation and the edit.
    service.saveProduct(draft); // unchanged stock: no row

    const Rows history = catalogue.history();
    QCOMPARE(history.size(), size_t(2));
    // The manager gives a level, not a movement, and the service works out the difference: 20 - 24
    // = -4.
    QCOMPARE(history[1].value(1).toDouble(), -4.0);
    QCOMPARE(history[1].value(2).toDouble(), 24.0);
    QCOMPARE(history[1].value(3).toDouble(), 20.0);
    // The product was renamed in the same save, and the row is logged under the new name.
    QCOMPARE(history[1].value(6).toString(), QStringLiteral("Coca Cola"));
}

void TestProductAdminService::editKeepsWhatWasSoldMeanwhile_data()
{
    QTest::addColumn<double>("start");
    // nullopt means that the stock field was left alone, which is different from typing the figure
    // it already showed.
    QTest::addColumn<std::optional<double>>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<std::optional<double>>("movement"); // the edit's history row, if any

    const std::optional<double> none;
    // The form was opened on a stock of `start`; 3 units were sold before "Enregistrer".
    QTest::addRow("price change only") << 24.0 << none << 21.0 << none;
    // An untouched stock is not written back from the form: 24.4 less the 3 sold leaves 21.4.
    QTest::addRow("fractional stock left alone") << 24.4 << none << 21.4 << none;
    // The sale had left 21, so reaching the typed 30 is a movement of +9, not the +6 that the
    // opening figure of 24 would suggest.
    QTest::addRow("stock typed by the manager") << 24.0 << std::optional(30.0) << 30.0 << std::optional(9.0);
    // Typing 24 again is still an instruction: the stock goes back from 21 to 24 and logs +3.
    QTest::addRow("typed back to the shown figure") << 24.0 << std::optional(24.0) << 24.0 << std::optional(3.0);
    // A typed zero is a real level and must not be taken for an untouched field: 0 - 21 = -21.
    QTest::addRow("stock emptied") << 24.0 << std::optional(0.0) << 0.0 << std::optional(-21.0);
}

void TestProductAdminService::editKeepsWhatWasSoldMeanwhile()
{
    QFETCH(double, start);
    QFETCH(std::optional<double>, typed);
    QFETCH(double, stored);
    QFETCH(std::optional<double>, movement);

    Catalogue catalogue;
    ProductAdminService service(catalogue.db.helper());
    ProductDraft draft = catalogue.draft(QStringLiteral("Coca"), QStringLiteral("COCA"), start);
    draft.id = service.saveProduct(draft).id;
    // The sale goes through StockService behind the open form's back, and it logs its own row of
    // -3.
    StockService(catalogue.db.helper()).adjustStock(*draft.id, -3);

    draft.unitPrice = 4000;
    draft.stockQuantity = typed;
    const Product edited = service.saveProduct(draft);
    QCOMPARE(edited.unitPrice, 4000.0);
    // QCOMPARE compares doubles with a relative tolerance, so 24.4 - 3 may differ from 21.4 in its
    // last bits.
    QCOMPARE(edited.stockQuantity, stored);

    // Creation, the sale, then the edit's own movement from the stock stored when it was saved.
    const Rows history = catalogue.history();
    QCOMPARE(history.size(), size_t(movement ? 3 : 2));
    QCOMPARE(history[1].value(1).toDouble(), -3.0);
    if (movement) {
        QCOMPARE(history[2].value(1).toDouble(), *movement);
        // The movement starts from the stock at the time of saving. Had it started from the form's
        // opening figure, the row would hide the sale.
        QCOMPARE(history[2].value(2).toDouble(), start - 3);
        QCOMPARE(history[2].value(3).toDouble(), stored);
    }
}

void TestProductAdminService::editOfUnknownProductWritesNothing()
{
    Catalogue catalogue;
    ProductDraft draft = catalogue.draft();
    // An id that matches no product must give an error; it must not create a product under that
    // id.
    draft.id = 404;
    QCOMPARE(fixture::stateErrorOf([&] { ProductAdminService(catalogue.db.helper()).saveProduct(draft); }),
        QStringLiteral("Produit 404 introuvable."));
    QCOMPARE(fixture::count(catalogue.db.connection(), QStringLiteral("products")), 0);
}

void TestProductAdminService::failedHistoryRollsBackTheProduct()
{
    Catalogue catalogue;
    // A history row that cannot be written must take the product write with it.
    catalogue.db.connection().executeScript(QStringLiteral(
        "CREATE TRIGGER refuse_history BEFORE INSERT ON inventory_history BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ProductAdminService service(catalogue.db.helper());
    // The draft brings 24 units, so a history row is attempted and the trigger fires. With a stock
    // of zero no row would be written and the save would go through.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, service.saveProduct(catalogue.draft()));
    QCOMPARE(fixture::count(catalogue.db.connection(), QStringLiteral("products")), 0);
    // The failed save must also close its transaction, or the connection would stay inside it for
    // whatever uses it next.
    QVERIFY(!catalogue.db.connection().inTransaction());
}

void TestProductAdminService::listAndActiveCategories()
{
    Catalogue catalogue;
    ProductAdminService service(catalogue.db.helper());
    // Fanta is saved before Coca, so the expected list shows sorting by name within a category and
    // not the order of creation.
    service.saveProduct(catalogue.draft(QStringLiteral("Fanta"), QStringLiteral("FANTA")));
    service.saveProduct(catalogue.draft(QStringLiteral("Coca"), QStringLiteral("COCA")));
    ProductDraft dish = catalogue.draft(QStringLiteral("Zebu"), QStringLiteral("ZEBU"));
    dish.categoryId = catalogue.dishes;
    dish.isActive = false;
    service.saveProduct(dish);
    ProductDraft orphan = catalogue.draft(QStringLiteral("Orphelin"), QStringLiteral("ORPH"));
    // No category has this id. Saving still succeeds, which is how a product without its category
    // comes about.
    orphan.categoryId = 999;
    service.saveProduct(orphan);

    QStringList listed;
    for (const ProductListItem &item : service.listProducts())
        listed << item.categoryName + QLatin1Char('/') + item.product.name;
    // Inactive products and categories are listed; a product without its category is not.
    QCOMPARE(listed,
        (QStringList {
            QStringLiteral("Plats/Zebu"), QStringLiteral("Boissons/Coca"), QStringLiteral("Boissons/Fanta")}));

    const QList<Category> active = service.activeCategories();
    // Just "Boissons" is left, since Catalogue made "Plats" inactive. listProducts above does not
    // filter on that flag.
    QCOMPARE(active.size(), 1);
    QCOMPARE(active[0].name, QStringLiteral("Boissons"));
}

void TestProductAdminService::deleteIsRefusedOnceReferenced_data()
{
    QTest::addColumn<QString>("reference"); // SQL inserting one referring row; %1 = product id
    // The empty text inserts nothing, so this is the row where the deletion must succeed.
    QTest::addRow("unreferenced") << QString();
    // A line that is already served still counts as a use of the product.
    QTest::addRow("order line") << QStringLiteral(
        "INSERT INTO order_items (order_id, product_id, product_reference, product_name, quantity, unit_price, total, "
        "service_status, station_id) VALUES (1, %1, 'COCA', 'Coca', 1, 1, 1, 'served', 1)");
    // A released reservation no longer holds stock, yet it still blocks the deletion. arg()
    // replaces every %1, so for product 7 the token becomes 'g:7:l' and the product_id 7.
    QTest::addRow("released reservation") << QStringLiteral(
        "INSERT INTO stock_reservations (reservation_token, product_id, quantity, status, expires_at) "
        "VALUES ('g:%1:l', %1, 1, 'released', '2026-01-01T00:00:00.000')");
    QTest::addRow("payment line") << QStringLiteral(
        "INSERT INTO payment_attempt_items (payment_attempt_id, product_id, product_reference, product_name, "
        "quantity, unit_price, total) VALUES (1, %1, 'COCA', 'Coca', 1, 1, 1)");
}

void TestProductAdminService::deleteIsRefusedOnceReferenced()
{
    QFETCH(QString, reference);
    Catalogue catalogue;
    ProductAdminService service(catalogue.db.helper());
    const qint64 id = *service.saveProduct(catalogue.draft()).id;
    if (!reference.isEmpty())
        catalogue.db.connection().executeScript(reference.arg(id));

    // The creation has already logged a history row for this product, and the unreferenced case
    // still deletes it. Inventory history alone therefore does not count as a use.
    const QString error = fixture::stateErrorOf([&] { service.deleteProduct(id); });
    QCOMPARE(error,
        reference.isEmpty()
            ? QString()
            : QStringLiteral("Impossible de supprimer ce produit car il est déjà utilisé dans l’historique."));
    QCOMPARE(fixture::count(catalogue.db.connection(), QStringLiteral("products")), reference.isEmpty() ? 0 : 1);
    // The history of a deleted product stays.
    QCOMPARE(fixture::count(catalogue.db.connection(), QStringLiteral("inventory_history")), 1);
}

QTEST_GUILESS_MAIN(TestProductAdminService)
#include "tst_product_admin_service.moc"
