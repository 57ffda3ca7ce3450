/*
 * Checks how TableAdminService creates, edits, lists and deletes tables, each test on its own
 * TestDatabase. Saving without an id creates a table and gives it a token built from a slug and
 * the current time in milliseconds, while saving with an id edits the existing one and keeps its
 * token. Tests that depend on that time pin the clock to kNow and advance it by hand. Refusals are
 * compared by their exact message, and some tests also check the stored rows.
 */
#include "common/clock.h"
#include "services/table_admin_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"

#include <QtTest>

namespace {

// Shared start time for the pinned clocks. The expected token is computed from this same value, so
// it does not depend on the time zone of the machine.
const QDateTime kNow(QDate(2026, 6, 5), QTime(9, 30), Qt::LocalTime);

} // namespace

class TestTableAdminService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tokenSlug_data();
    void tokenSlug();
    void nameIsRequired();
    void referenceIsTrimmedAndUniqueCaseSensitively();
    void editKeepsTheToken();
    void listByName();
    void deleteIsRefusedOnceUsed_data();
    void deleteIsRefusedOnceUsed();
};

void TestTableAdminService::tokenSlug_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("slug");

    // The slug comes from the reference, trimmed and lowercased, and the name "Table 1" is
    // ignored.
    QTest::addRow("reference wins") << QStringLiteral("Table 1") << QStringLiteral(" T1 ") << QStringLiteral("t1");
    QTest::addRow("name when no reference")
        << QStringLiteral("Terrasse Nord") << QString() << QStringLiteral("terrasse-nord");
    QTest::addRow("blank reference falls back to the name")
        << QStringLiteral("Bar") << QStringLiteral("   ") << QStringLiteral("bar");
    // Nothing usable is left of the name, so the slug falls back to the fixed word "service"
    // rather than staying empty.
    QTest::addRow("punctuation only") << QStringLiteral("!!! ???") << QString() << QStringLiteral("service");
    // Accented letters are dropped, not turned into plain ones. The first É goes as a leading
    // separator, "é " between t and c becomes one hyphen, and the last é is trimmed, which leaves
    // "t-caf".
    QTest::addRow("accents are outside a-z") << QStringLiteral("Été café") << QString() << QStringLiteral("t-caf");
    // The two spaces and the # form one run and give a single hyphen, while the hyphens at both
    // ends disappear.
    QTest::addRow("runs collapse, ends trimmed")
        << QStringLiteral("--Salle  #2--") << QString() << QStringLiteral("salle-2");
}

void TestTableAdminService::tokenSlug()
{
    QFETCH(QString, name);
    QFETCH(QString, reference);
    QFETCH(QString, slug);

    TestDatabase db;
    const ScopedFixedClock clock(kNow);
    const AppTable table = TableAdminService(db.helper()).saveTable(std::nullopt, name, reference, true);
    // For the first row this expects "table-t1-" followed by the milliseconds of kNow.
    QCOMPARE(table.qrToken, QStringLiteral("table-%1-%2").arg(slug).arg(kNow.toMSecsSinceEpoch()));
}

void TestTableAdminService::nameIsRequired()
{
    TestDatabase db;
    TableAdminService service(db.helper());
    // A name of spaces only counts as missing, even with a valid reference, and no row may be
    // stored.
    QCOMPARE(fixture::stateErrorOf(
                 [&] { service.saveTable(std::nullopt, QStringLiteral("  "), QStringLiteral("T1"), true); }),
        QStringLiteral("Le nom de la table est obligatoire."));
    QCOMPARE(fixture::count(db.connection(), QStringLiteral("tables")), 0);
}

void TestTableAdminService::referenceIsTrimmedAndUniqueCaseSensitively()
{
    TestDatabase db;
    const ScopedFixedClock clock(kNow);
    TableAdminService service(db.helper());
    const AppTable first = service.saveTable(std::nullopt, QStringLiteral(" Table 1 "), QStringLiteral("  T1 "), true);
    QCOMPARE(first.name, QStringLiteral("Table 1"));
    QCOMPARE(first.reference, std::optional(QStringLiteral("T1")));

    const QString taken = QStringLiteral("Cette référence de table existe déjà.");
    // The name differs, so the clash comes from the reference alone.
    QCOMPARE(fixture::stateErrorOf(
                 [&] { service.saveTable(std::nullopt, QStringLiteral("Autre"), QStringLiteral("T1"), true); }),
        taken);
    Clock::advance(1); // same slug "t1": a distinct millisecond keeps the token unique
    const AppTable lower = service.saveTable(std::nullopt, QStringLiteral("Autre"), QStringLiteral("t1"), true);
    QCOMPARE(lower.reference, std::optional(QStringLiteral("t1")));
    // Saving a table with its own reference is no clash; taking another's is.
    service.saveTable(first.id, QStringLiteral("Table 1"), QStringLiteral("T1"), false);
    // The uniqueness check covers edits too, not just new tables.
    QCOMPARE(fixture::stateErrorOf(
                 [&] { service.saveTable(lower.id, QStringLiteral("Autre"), QStringLiteral("T1"), true); }),
        taken);

    // A blank reference clears the previous "t1". It must be stored as NULL, not as empty text,
    // which is why the column is read directly below.
    const AppTable noReference = service.saveTable(lower.id, QStringLiteral("Autre"), QStringLiteral(" "), true);
    QCOMPARE(noReference.reference, std::nullopt);
    QVERIFY(fixture::scalar(db.connection(), QStringLiteral("SELECT reference FROM tables WHERE id = ?"), {*lower.id})
                .isNull());
}

void TestTableAdminService::editKeepsTheToken()
{
    TestDatabase db;
    const ScopedFixedClock clock(kNow);
    TableAdminService service(db.helper());
    const AppTable created = service.saveTable(std::nullopt, QStringLiteral("Table 1"), QStringLiteral("T1"), true);
    // A minute passes before the edit, so a token or creation time generated again would differ
    // from the first one. The reference changes as well, which would give another slug.
    Clock::advance(60 * 1000);
    const AppTable edited = service.saveTable(created.id, QStringLiteral("Terrasse"), QStringLiteral("TR"), false);
    QCOMPARE(edited.qrToken, created.qrToken);
    QCOMPARE(edited.createdAt, created.createdAt);
    QCOMPARE(edited.name, QStringLiteral("Terrasse"));
    QCOMPARE(edited.isActive, false);

    // An unknown id is an error; the save does not fall back to creating a table.
    QCOMPARE(fixture::stateErrorOf([&] { service.saveTable(77, QStringLiteral("X"), QString(), true); }),
        QStringLiteral("Table 77 introuvable."));
}

void TestTableAdminService::listByName()
{
    TestDatabase db;
    const ScopedFixedClock clock(kNow);
    TableAdminService service(db.helper());
    // Created in an order that differs from the expected one, and each at its own millisecond, so
    // a list sorted by creation would fail.
    for (const QString &name : {QStringLiteral("Table 2"), QStringLiteral("Bar"), QStringLiteral("Table 10")}) {
        service.saveTable(std::nullopt, name, QString(), true);
        Clock::advance(1);
    }
    QStringList names;
    for (const AppTable &table : service.listTables())
        names << table.name;
    // Names are ordered as text, not by number: "Table 10" comes before "Table 2" because the
    // character 1 sorts before 2.
    QCOMPARE(names, (QStringList {QStringLiteral("Bar"), QStringLiteral("Table 10"), QStringLiteral("Table 2")}));
}

void TestTableAdminService::deleteIsRefusedOnceUsed_data()
{
    // The value selects what deleteIsRefusedOnceUsed() attaches to the table before the deletion;
    // empty means nothing.
    QTest::addColumn<QString>("usage");
    QTest::addRow("unused") << QString();
    QTest::addRow("in an order") << QStringLiteral("order");
    QTest::addRow("in a payment attempt that never became an order") << QStringLiteral("attempt");
}

void TestTableAdminService::deleteIsRefusedOnceUsed()
{
    QFETCH(QString, usage);
    TestDatabase db;
    TableAdminService service(db.helper());
    // The id in the returned table is optional, but it is set once the table has been saved, so it
    // can be dereferenced here.
    const qint64 id = *service.saveTable(std::nullopt, QStringLiteral("Table 1"), QString(), true).id;
    if (usage == QLatin1String("order"))
        fixture::order(db.connection(), id, QStringLiteral("2026-06-05T12:00:00.000"), {{"A", 1, 1}});
    // This attempt was refused and has no order, yet its link to the table is enough to block the
    // deletion.
    if (usage == QLatin1String("attempt"))
        db.connection().insert(QStringLiteral("INSERT INTO payment_attempts (attempt_token, table_id, amount, status) "
                                              "VALUES ('attempt-1', ?, 1000, 'refused')"),
            {id});

    const QString error = fixture::stateErrorOf([&] { service.deleteTable(id); });
    if (usage.isEmpty()) {
        QCOMPARE(error, QString());
        QCOMPARE(fixture::count(db.connection(), QStringLiteral("tables")), 0);
    } else {
        QCOMPARE(
            error, QStringLiteral("Impossible de supprimer cette table car elle est déjà utilisée dans l’historique."));
        // After a refusal the table must still be there.
        QCOMPARE(fixture::count(db.connection(), QStringLiteral("tables")), 1);
    }
}

QTEST_GUILESS_MAIN(TestTableAdminService)
#include "tst_table_admin_service.moc"
