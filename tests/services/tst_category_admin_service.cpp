/*
 * Checks the rules for saving, listing and deleting categories against a fresh TestDatabase in
 * each test. A save without an id inserts a row and a save with an id updates that row, so the
 * tests pass std::nullopt or an id obtained from an earlier save. Refusals are compared by their
 * French message, with an empty message standing for success, and the row count then shows whether
 * anything was written.
 */
#include "common/clock.h"
#include "services/category_admin_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

class TestCategoryAdminService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveRefusals_data();
    void saveRefusals();
    void insertThenUpdate();
    void updateOfUnknownCategory();
    void listIncludesInactiveInDisplayOrder();
    void deleteIsRefusedWhileProductsRemain();
};

void TestCategoryAdminService::saveRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("displayOrder");
    QTest::addColumn<QString>("message");

    const QString nameMessage = QStringLiteral("Le nom de la catégorie est obligatoire.");
    const QString orderMessage = QStringLiteral("L’ordre d’affichage doit être positif.");
    QTest::addRow("empty name") << QString() << 0 << nameMessage;
    // Both fields are wrong here, so the expected message fixes the order of the checks: name
    // first, then display order.
    QTest::addRow("spaces only, name checked first") << QStringLiteral("   ") << -1 << nameMessage;
    QTest::addRow("negative order") << QStringLiteral("Boissons") << -1 << orderMessage;
    // Zero is the lowest order allowed. The empty message also makes the test expect one stored
    // row instead of none.
    QTest::addRow("zero order accepted") << QStringLiteral("Boissons") << 0 << QString();
}

void TestCategoryAdminService::saveRefusals()
{
    QFETCH(QString, name);
    QFETCH(int, displayOrder);
    QFETCH(QString, message);

    TestDatabase db;
    CategoryAdminService service(db.helper());
    QCOMPARE(fixture::stateErrorOf([&] { service.saveCategory(std::nullopt, name, displayOrder, true); }), message);
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("categories")), message.isEmpty() ? 1 : 0);
}

void TestCategoryAdminService::insertThenUpdate()
{
    TestDatabase db;
    // Freezes the time so that createdAt can be compared exactly, down to the 500 ms.
    const ScopedFixedClock clock(QDateTime(QDate(2026, 6, 5), QTime(9, 30, 15, 500)));
    CategoryAdminService service(db.helper());

    // The blanks around the name must be gone from the returned category.
    const Category created = service.saveCategory(std::nullopt, QStringLiteral("  Boissons "), 2, false);
    QVERIFY(created.id);
    QCOMPARE(created.name, QStringLiteral("Boissons"));
    QCOMPARE(created.displayOrder, 2);
    QCOMPARE(created.isActive, false);
    QCOMPARE(created.createdAt, QDateTime(QDate(2026, 6, 5), QTime(9, 30, 15, 500)));

    // The update changes all three editable fields, while the id, the creation time and the row
    // count must stay as they were.
    const Category updated = service.saveCategory(created.id, QStringLiteral("Softs"), 0, true);
    QCOMPARE(updated.id, created.id);
    QCOMPARE(updated.name, QStringLiteral("Softs"));
    QCOMPARE(updated.displayOrder, 0);
    QCOMPARE(updated.isActive, true);
    QCOMPARE(updated.createdAt, created.createdAt);
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("categories")), 1);
}

void TestCategoryAdminService::updateOfUnknownCategory()
{
    TestDatabase db;
    CategoryAdminService service(db.helper());
    // An unknown id is refused and must not turn into an insert, hence the count of zero.
    QCOMPARE(fixture::stateErrorOf([&] { service.saveCategory(41, QStringLiteral("Plats"), 1, true); }),
        QStringLiteral("Catégorie 41 introuvable."));
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("categories")), 0);
}

void TestCategoryAdminService::listIncludesInactiveInDisplayOrder()
{
    TestDatabase db;
    CategoryAdminService service(db.helper());
    service.saveCategory(std::nullopt, QStringLiteral("Plats"), 2, true);
    // Shares order 2 with Plats and is saved after it, so only a sort by name within the same
    // order puts Desserts first. It is also inactive and must still be listed.
    service.saveCategory(std::nullopt, QStringLiteral("Desserts"), 2, false);
    service.saveCategory(std::nullopt, QStringLiteral("Boissons"), 1, true);

    QStringList names;
    for (const Category &category : service.listCategories())
        names << category.name;
    QCOMPARE(names, (QStringList {QStringLiteral("Boissons"), QStringLiteral("Desserts"), QStringLiteral("Plats")}));
}

void TestCategoryAdminService::deleteIsRefusedWhileProductsRemain()
{
    TestDatabase db;
    CategoryAdminService service(db.helper());
    const qint64 used = *service.saveCategory(std::nullopt, QStringLiteral("Plats"), 0, true).id;
    const qint64 empty = *service.saveCategory(std::nullopt, QStringLiteral("Vide"), 0, true).id;
    const qint64 productId = fixture::product(db.connection(), used, QStringLiteral("Zebu"), 1);
    // An inactive product still belongs to its category and must block the deletion just the same.
    db.connection().execute(QStringLiteral("UPDATE products SET is_active = 0 WHERE id = ?"), {productId});

    QCOMPARE(fixture::stateErrorOf([&] { service.deleteCategory(used); }),
        QStringLiteral("Impossible de supprimer cette catégorie tant que des produits y sont rattachés."));
    service.deleteCategory(empty);
    service.deleteCategory(999); // unknown: silently nothing
    // Only the refused category is left.
    QCOMPARE(service.listCategories().size(), 1);
}

QTEST_GUILESS_MAIN(TestCategoryAdminService)
#include "tst_category_admin_service.moc"
