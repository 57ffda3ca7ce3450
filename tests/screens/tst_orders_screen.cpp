/*
 * Checks the orders screen: how its two filters narrow the list, what the cards say on screen and
 * to assistive technology, and what happens when a load fails, comes late or outlives the screen.
 * All tests but one seed a private TestDatabase, build an OrdersScreen over it and, in most cases,
 * wait for its loaded signal before comparing the list model, the summary chip or the
 * accessibility tree. Two tests hold a job in the readers' WorkerPool to set the order in which
 * answers arrive. The remaining one goes through AdminShell and the AdminStack kept by the class.
 */
#include "common/clock.h"
#include "database/database_readers.h"
#include "screens/orders/order_list_model.h"
#include "screens/orders/order_list_view.h"
#include "screens/orders/orders_screen.h"
#include "screens/shell/admin_shell.h"
#include "support/admin_stack.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/chip.h"
#include "widgets/empty_state.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace WidgetDriver;

namespace {

// The space before MGA is a no-break space and the one after it is ordinary, while thousands are
// split by a narrow no-break space. The comparisons are exact, so a plain space typed in an
// expected text would fail.
const QString kMga = QStringLiteral("\u00a0MGA ");
const QString kThin = QStringLiteral("\u202f");

// Terrasse (2 orders, one served), Salle (1 pending order), the inactive Jardin (1 served order) and
// Bar (no order). Order numbers CMD-1 (oldest) to CMD-4 (newest).
struct Venue {
    qint64 terrace = 0;
    qint64 room = 0;
    qint64 garden = 0;
    qint64 bar = 0;
};

// Returns all four ids for tests that add orders later. The dates rise by one day with the number,
// so a newest-first list reads CMD-4, CMD-3, CMD-2, CMD-1.
Venue seedVenue(TestDatabase &db)
{
    SqliteConnection &c = db.connection();
    Venue venue;
    venue.terrace = fixture::table(c, QStringLiteral("Terrasse"));
    venue.room = fixture::table(c, QStringLiteral("Salle"));
    venue.garden = fixture::table(c, QStringLiteral("Jardin"));
    venue.bar = fixture::table(c, QStringLiteral("Bar"));
    c.execute(QStringLiteral("UPDATE tables SET is_active = 0 WHERE id = ?"), {venue.garden});
    // The number is overwritten afterwards through the returned id, so that the tests can name
    // orders by fixed texts.
    const auto order = [&](const char *number, qint64 table, const char *date, const char *status) {
        const qint64 id = fixture::order(
            c, table, QString::fromLatin1(date), {{QStringLiteral("Coca"), 1, 2000}}, QString::fromLatin1(status));
        c.execute(QStringLiteral("UPDATE orders SET order_number = ? WHERE id = ?"), {QString::fromLatin1(number), id});
    };
    order("CMD-1", venue.terrace, "2026-03-01T12:00:00.000", "served");
    order("CMD-2", venue.room, "2026-03-02T12:00:00.000", "pending");
    order("CMD-3", venue.garden, "2026-03-03T12:00:00.000", "served");
    order("CMD-4", venue.terrace, "2026-03-04T12:00:00.000", "pending");
    return venue;
}

// Must be called before the event loop gets to finish the load: the spy is made here, and a loaded
// signal sent earlier isn't seen, so the wait would end in a false result after five seconds.
bool waitLoaded(OrdersScreen &screen)
{
    QSignalSpy spy(&screen, &OrdersScreen::loaded);
    return spy.wait(5000);
}

// Opens the drop-down and clicks the choice, as a user would.
void choose(QComboBox *combo, const QString &text)
{
    const int row = combo->findText(text);
    // A failed check in this helper marks the test as failed but returns only from the helper, so
    // the calling test goes on to its next line.
    QVERIFY2(row >= 0, qPrintable(text));
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    // Taken once the popup is visible, when the rows have their places. The rectangle is in
    // viewport coordinates, hence the click on the viewport. A real click also reports a choice
    // that was already current, which setting the index in code wouldn't.
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

QStringList comboTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The order numbers of the listed cards, top to bottom.
QStringList listedNumbers(OrdersScreen &screen)
{
    // Read from the list's model, so the result is the same whether or not the rows are scrolled
    // into view or the list is visible.
    QStringList numbers;
    const QList<OrderDetails> &orders = screen.orderList()->orderModel()->orders();
    for (const OrderDetails &order : orders)
        numbers << order.orderNumber;
    return numbers;
}

// The cards as assistive technology reads them: each item's text nodes, one per line.
QList<QStringList> accessibleCards(OrdersScreen &screen)
{
    QList<QStringList> cards;
    QAccessibleInterface *list = accessibleOf(screen.orderList());
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *card = list->child(i);
        QStringList lines;
        for (int j = 0; j < card->childCount(); ++j) {
            QAccessibleInterface *line = card->child(j);
            if (line->role() == QAccessible::StaticText)
                lines << line->text(QAccessible::Name);
        }
        cards << lines;
    }
    return cards;
}

} // namespace

class TestOrdersScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_data; // the data folder of the shell's own database
    // Used by the one test that goes through AdminShell; what that test writes stays in this
    // database until the run ends.
    std::unique_ptr<AdminStack> m_app;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before defaultDatabasePath() is called, so that the path can follow it into the
        // temporary folder. QtTest runs this function once, ahead of the first init(), so the
        // stack is built while the clock isn't yet fixed.
        qputenv("SERVORA_DATA_DIR", m_data.path().toUtf8());
        m_app = std::make_unique<AdminStack>(DatabaseHelper::defaultDatabasePath());
    }
    void cleanupTestCase() { m_app.reset(); }
    // Runs before every test and data row. The time is later than every valid order date used
    // here, the latest being 08:30 on the same day.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 0))); }
    void cleanup() { Clock::reset(); }

    void filtersCombineAndSumUp_data();
    void filtersCombineAndSumUp();
    void choosingTheSameFilterReloads();
    void cardTextsAndAccessibleLines_data();
    void cardTextsAndAccessibleLines();
    void cardsOutOfViewAreOffscreenUntilScrolledTo();
    void noOrderAtAllShowsFiltersAndEmptyCard();
    void failedLoadsShowTheirErrorPanel_data();
    void failedLoadsShowTheirErrorPanel();
    void screenLeftBeforeItsLoadIsNeverCalledBack();
    void listForAnEarlierFilterArrivingLateIsDropped();
    void screenLeftWhileItsListIsReadIsNeverCalledBack();
    void reopeningTheSectionListsOrdersConfirmedMeanwhile();
};

void TestOrdersScreen::filtersCombineAndSumUp_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("chip");

    QTest::addRow("no filter, newest first")
        << QStringLiteral("Tous les statuts") << QStringLiteral("Toutes les tables")
        << QStringList {"CMD-4", "CMD-3", "CMD-2", "CMD-1"} << QStringLiteral("Tous les statuts • Toutes les tables");
    QTest::addRow("pending only") << QStringLiteral("En attente") << QStringLiteral("Toutes les tables")
                                  << QStringList {"CMD-4", "CMD-2"} << QStringLiteral("En attente • Toutes les tables");
    QTest::addRow("one table") << QStringLiteral("Tous les statuts") << QStringLiteral("Terrasse")
                               << QStringList {"CMD-4", "CMD-1"} << QStringLiteral("Tous les statuts • Terrasse");
    QTest::addRow("served at one table") << QStringLiteral("Traitées") << QStringLiteral("Terrasse")
                                         << QStringList {"CMD-1"} << QStringLiteral("Traitées • Terrasse");
    QTest::addRow("inactive table is a choice") << QStringLiteral("Traitées") << QStringLiteral("Jardin")
                                                << QStringList {"CMD-3"} << QStringLiteral("Traitées • Jardin");
    QTest::addRow("served at a table with none") << QStringLiteral("Traitées") << QStringLiteral("Salle")
                                                 << QStringList {} << QStringLiteral("Traitées • Salle");
    QTest::addRow("table without orders") << QStringLiteral("Tous les statuts") << QStringLiteral("Bar")
                                          << QStringList {} << QStringLiteral("Tous les statuts • Bar");
}

void TestOrdersScreen::filtersCombineAndSumUp()
{
    QFETCH(QString, status);
    QFETCH(QString, table);
    QFETCH(QStringList, numbers);
    QFETCH(QString, chip);

    TestDatabase db;
    seedVenue(db);
    OrdersScreen screen(db.helper());
    screen.resize(1100, 800);
    screen.show();
    QVERIFY(screen.isLoading());
    QVERIFY(waitLoaded(screen));
    QCOMPARE(comboTexts(screen.statusFilter()), (QStringList {"Tous les statuts", "En attente", "Traitées"}));
    // Every table, active or not, by name.
    QCOMPARE(
        comboTexts(screen.tableFilter()), (QStringList {"Toutes les tables", "Bar", "Jardin", "Salle", "Terrasse"}));
    QCOMPARE(screen.summaryChip()->text(), QStringLiteral("Tous les statuts • Toutes les tables"));

    // The table first, then the status: the second choice keeps the first.
    choose(screen.tableFilter(), table);
    QVERIFY(screen.isLoading());
    QVERIFY(!screen.tableFilter()->isVisible()); // the filters hide while the list loads
    QVERIFY(waitLoaded(screen));
    // In rows where a filter's value is already the current one, such as the first row, the wait
    // succeeds only because choosing it again still starts a load.
    choose(screen.statusFilter(), status);
    QVERIFY(waitLoaded(screen));

    QCOMPARE(screen.summaryChip()->text(), chip);
    QVERIFY(findAccessible(&screen, chip));
    QCOMPARE(screen.tableFilter()->currentText(), table);
    QCOMPARE(screen.statusFilter()->currentText(), status);
    QCOMPARE(listedNumbers(screen), numbers);
    // The list and the empty card take each other's place: exactly one of them shows once a load
    // has succeeded.
    QCOMPARE(screen.orderList()->isVisible(), !numbers.isEmpty());
    QCOMPARE(screen.emptyCard()->isVisible(), numbers.isEmpty());
    if (numbers.isEmpty()) {
        auto *empty = screen.emptyCard()->findChild<EmptyState *>();
        QCOMPARE(empty->title(), QStringLiteral("Aucune commande"));
        QCOMPARE(empty->message(), QStringLiteral("Aucune commande ne correspond aux filtres actuels."));
        QCOMPARE(empty->icon(), AppIcon::Receipt);
    }
}

void TestOrdersScreen::choosingTheSameFilterReloads()
{
    TestDatabase db;
    const Venue venue = seedVenue(db);
    OrdersScreen screen(db.helper());
    screen.show();
    QVERIFY(waitLoaded(screen));
    choose(screen.statusFilter(), QStringLiteral("En attente"));
    QVERIFY(waitLoaded(screen));
    QCOMPARE(listedNumbers(screen), (QStringList {"CMD-4", "CMD-2"}));

    // An order confirmed meanwhile shows once the same status is chosen again.
    const qint64 id = fixture::order(
        db.connection(), venue.bar, QStringLiteral("2026-03-05T08:00:00.000"), {{QStringLiteral("Thé"), 1, 500}});
    db.connection().execute(QStringLiteral("UPDATE orders SET order_number = 'CMD-5' WHERE id = ?"), {id});
    // The filter's value doesn't change here, so the reload has to hang on the user's choosing,
    // not on a change of index. The new order is the latest by date and comes first.
    choose(screen.statusFilter(), QStringLiteral("En attente"));
    QVERIFY(waitLoaded(screen));
    QCOMPARE(listedNumbers(screen), (QStringList {"CMD-5", "CMD-4", "CMD-2"}));
    QCOMPARE(screen.summaryChip()->text(), QStringLiteral("En attente • Toutes les tables"));
}

void TestOrdersScreen::cardTextsAndAccessibleLines_data()
{
    QTest::addColumn<QString>("serviceStatus");
    // A QVariant so that a row can pass null, which is stored as NULL and displayed as "-".
    QTest::addColumn<QVariant>("paymentReference");
    QTest::addColumn<QVariant>("receipt");
    QTest::addColumn<QStringList>("lines");

    // Amounts: 2 x 3500 = 7000 for Coca, 1 x 4000 for Pizza, 11000 in total. The order is stored
    // with 12 seconds, which the card leaves out.
    QTest::addRow("no receipt nor reference")
        << QStringLiteral("pending") << QVariant() << QVariant()
        << QStringList {"CMD-7 • Terrasse", "En attente", "Paiement accepté", "04/03/2026 19:30",
               "Référence paiement : -", "Reçu : -", "Coca x 2 • 7" + kThin + "000" + kMga,
               "Pizza x 1 • 4" + kThin + "000" + kMga, "Total: 11" + kThin + "000" + kMga};
    QTest::addRow("served, with receipt and reference")
        << QStringLiteral("served") << QVariant(QStringLiteral("PAY-193000-123456"))
        << QVariant(QStringLiteral("RCP-20260304-12345"))
        << QStringList {"CMD-7 • Terrasse", "Servie", "Paiement accepté", "04/03/2026 19:30",
               "Référence paiement : PAY-193000-123456", "Reçu : RCP-20260304-12345",
               "Coca x 2 • 7" + kThin + "000" + kMga, "Pizza x 1 • 4" + kThin + "000" + kMga,
               "Total: 11" + kThin + "000" + kMga};
}

void TestOrdersScreen::cardTextsAndAccessibleLines()
{
    QFETCH(QString, serviceStatus);
    QFETCH(QVariant, paymentReference);
    QFETCH(QVariant, receipt);
    QFETCH(QStringList, lines);

    TestDatabase db;
    SqliteConnection &c = db.connection();
    const qint64 terrace = fixture::table(c, QStringLiteral("Terrasse"));
    const qint64 id = fixture::order(c, terrace, QStringLiteral("2026-03-04T19:30:12.000"),
        {{QStringLiteral("Coca"), 2.0, 3500}, {QStringLiteral("Pizza"), 1, 4000}}, serviceStatus,
        QStringLiteral("accepted"), paymentReference);
    c.execute(
        QStringLiteral("UPDATE orders SET order_number = 'CMD-7', receipt_number = ? WHERE id = ?"), {receipt, id});

    OrdersScreen screen(db.helper());
    screen.resize(1100, 800);
    screen.show();
    QVERIFY(waitLoaded(screen));

    OrderListModel *model = screen.orderList()->orderModel();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->cardText(0).visibleLines(), lines);
    // Assistive technology: a list named "Commandes" of cards, each named by its lines and holding
    // one text node per line, shown on screen.
    QAccessibleInterface *list = accessibleOf(screen.orderList());
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Commandes"));
    QCOMPARE(list->childCount(), 1);
    QAccessibleInterface *card = list->child(0);
    QCOMPARE(card->role(), QAccessible::ListItem);
    // One name holds the whole card, lines separated by line breaks, so a reader that stops at the
    // item gets the same text as one that walks its children.
    QCOMPARE(card->text(QAccessible::Name), lines.join(QLatin1Char('\n')));
    QCOMPARE(card->parent(), list);
    QCOMPARE(list->indexOfChild(card), 0);
    QVERIFY(!card->state().invisible && !card->state().offscreen);
    QCOMPARE(accessibleCards(screen), QList<QStringList> {lines});
    for (int i = 0; i < card->childCount(); ++i) {
        QAccessibleInterface *line = card->child(i);
        QCOMPARE(line->parent(), card);
        QVERIFY2(card->rect().contains(line->rect()), qPrintable(line->text(QAccessible::Name)));
        QCOMPARE(card->indexOfChild(line), i);
    }
    // Every text is reachable by its name from the screen down.
    for (const QString &text : lines)
        QVERIFY2(findAccessible(&screen, text, QAccessible::StaticText), qPrintable(text));
    // The filters are drop-downs that read their choice and are linked to their labels.
    for (const auto &[label, choice] : {std::pair {"Statut", "Tous les statuts"}, {"Table", "Toutes les tables"}}) {
        // The drop-down is looked up by its current choice, because that is its accessible name;
        // the label is found through the relation instead.
        QAccessibleInterface *combo = findAccessible(&screen, QString::fromUtf8(choice), QAccessible::ComboBox);
        QVERIFY2(combo, choice);
        const auto relations = combo->relations(QAccessible::Label);
        QVERIFY2(!relations.isEmpty(), label);
        QCOMPARE(relations.first().first->text(QAccessible::Name), QString::fromUtf8(label));
    }
}

// Orders are one minute apart, 10:00 to 10:39, with the minute padded to two digits to keep the
// timestamp valid. There are enough of them that the last card starts out below the visible part
// of the list.
void TestOrdersScreen::cardsOutOfViewAreOffscreenUntilScrolledTo()
{
    TestDatabase db;
    SqliteConnection &c = db.connection();
    const qint64 terrace = fixture::table(c, QStringLiteral("Terrasse"));
    for (int i = 0; i < 40; ++i)
        fixture::order(c, terrace, QStringLiteral("2026-03-04T10:%1:00.000").arg(i, 2, 10, QLatin1Char('0')),
            {{QStringLiteral("Coca"), 1, 2000}});
    OrdersScreen screen(db.helper());
    screen.resize(1100, 800);
    screen.show();
    QVERIFY(waitLoaded(screen));

    QAccessibleInterface *list = accessibleOf(screen.orderList());
    // The tree holds a node for each card, also those far below the visible part; only their
    // offscreen state tells the difference.
    QCOMPARE(list->childCount(), 40);
    QAccessibleInterface *first = list->child(0);
    QAccessibleInterface *last = list->child(39);
    QVERIFY(!first->state().offscreen);
    QVERIFY(last->state().offscreen);
    QVERIFY(last->child(0)->state().offscreen);
    // The node under a point of the first card is that card.
    QCOMPARE(list->childAt(first->rect().center().x(), first->rect().center().y()), first);

    screen.orderList()->scrollToBottom();
    QTRY_VERIFY(!last->state().offscreen);
    QVERIFY(first->state().offscreen);
    // Checks the foot of the last text line, mapped from screen to viewport coordinates: a card
    // that merely peeks in at the bottom wouldn't pass.
    QVERIFY(screen.orderList()->viewport()->rect().contains(
        screen.orderList()->viewport()->mapFromGlobal(last->child(last->childCount() - 1)->rect().bottomLeft())));
}

void TestOrdersScreen::noOrderAtAllShowsFiltersAndEmptyCard()
{
    TestDatabase db;
    fixture::table(db.connection(), QStringLiteral("Terrasse"));
    OrdersScreen screen(db.helper());
    screen.show();
    QVERIFY(waitLoaded(screen));
    QVERIFY(!screen.isLoading());
    QVERIFY(screen.statusFilter()->isVisible());
    QVERIFY(screen.tableFilter()->isVisible());
    QVERIFY(screen.emptyCard()->isVisible());
    QVERIFY(!screen.orderList()->isVisible());
    QVERIFY(findAccessible(&screen, QStringLiteral("Aucune commande ne correspond aux filtres actuels.")));
    QCOMPARE(screen.summaryChip()->text(), QStringLiteral("Tous les statuts • Toutes les tables"));
}

void TestOrdersScreen::failedLoadsShowTheirErrorPanel_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    // The two rows fail at different stages: the first when the choices for the table filter are
    // read, the second when a stored date can't be parsed, after the query itself has worked.
    QTest::addRow("table choices") << QStringLiteral("ALTER TABLE tables RENAME TO old_tables")
                                   << QStringLiteral("Impossible de charger les filtres")
                                   << QStringLiteral("no such table: tables");
    QTest::addRow("orders") << QStringLiteral("UPDATE orders SET order_date = 'hier soir'")
                            << QStringLiteral("Impossible de charger les commandes")
                            << QStringLiteral("Invalid date format: hier soir");
}

void TestOrdersScreen::failedLoadsShowTheirErrorPanel()
{
    QFETCH(QString, breakage);
    QFETCH(QString, title);
    QFETCH(QString, message);

    TestDatabase db;
    seedVenue(db);
    db.connection().execute(breakage);
    OrdersScreen screen(db.helper());
    screen.show();
    QVERIFY(waitLoaded(screen));
    EmptyState *error = screen.errorState();
    QVERIFY(error);
    QVERIFY(error->isVisible());
    QCOMPARE(error->title(), title);
    QVERIFY2(error->message().contains(message), qPrintable(error->message()));
    QCOMPARE(error->icon(), AppIcon::ErrorOutline);
    QVERIFY(!screen.isLoading());
    // After a failure the filters may not have been created at all, so a null pointer is accepted
    // as well as a hidden widget.
    QVERIFY(!screen.statusFilter() || !screen.statusFilter()->isVisible());
}

void TestOrdersScreen::screenLeftBeforeItsLoadIsNeverCalledBack()
{
    TestDatabase db;
    seedVenue(db);
    auto *screen = new OrdersScreen(db.helper());
    screen->show();
    // Deleted before the test has run the event loop since show(). There is no value to compare:
    // the test passes if it gets through the turns that follow without a crash.
    delete screen;
    // The pending load would have run on this turn of the event loop.
    QTest::qWait(50);
}

void TestOrdersScreen::listForAnEarlierFilterArrivingLateIsDropped()
{
    TestDatabase db;
    seedVenue(db);
    OrdersScreen screen(db.helper());
    screen.resize(1100, 800);
    screen.show();
    QVERIFY(waitLoaded(screen));
    WorkerPool &workers = db.helper().readers().workers();

    // The list of the served orders is held on its worker while the user goes on to a table.
    auto hold = workers.holdNextJob();
    // The hold applies to the next job, so it has to be in place before this choice. The held
    // answer would be CMD-3 and CMD-1, the served orders of all tables.
    choose(screen.statusFilter(), QStringLiteral("Traitées"));
    // Makes sure the held job has reached the pool; without this wait the hold could catch the job
    // of the next choice.
    QTRY_COMPARE(workers.pendingCount(), 1);
    QSignalSpy loads(&screen, &OrdersScreen::loaded);
    choose(screen.tableFilter(), QStringLiteral("Terrasse"));
    // The second job has to finish while the first is still held, so it needs another worker.
    QVERIFY(loads.wait(5000));
    QCOMPARE(listedNumbers(screen), (QStringList {"CMD-1"}));

    // The answer for "Traitées" at every table comes last: it is never shown.
    hold->release();
    // A count of zero means the job is done, but its answer may still be waiting in the event
    // queue; processEvents() delivers it before the checks.
    QTRY_COMPARE(workers.pendingCount(), 0);
    QCoreApplication::processEvents();
    // The count stays at 1, for the Terrasse list: the late answer is dropped without even a
    // loaded signal.
    QCOMPARE(loads.count(), 1);
    QVERIFY(!screen.isLoading());
    QCOMPARE(listedNumbers(screen), (QStringList {"CMD-1"}));
    QCOMPARE(screen.summaryChip()->text(), QStringLiteral("Traitées • Terrasse"));
    QVERIFY(findAccessible(&screen, QStringLiteral("Traitées • Terrasse")));
    QCOMPARE(accessibleCards(screen).size(), 1);
}

void TestOrdersScreen::screenLeftWhileItsListIsReadIsNeverCalledBack()
{
    TestDatabase db;
    seedVenue(db);
    WorkerPool &workers = db.helper().readers().workers();
    auto hold = workers.holdNextJob();
    QPointer<OrdersScreen> screen = new OrdersScreen(db.helper());
    screen->show();
    QTRY_COMPARE(workers.pendingCount(), 1);
    // The order matters: the job is on the pool, then the screen goes, then the job is released,
    // so its answer is due for a screen that no longer exists.
    delete screen;
    hold->release();
    QTRY_COMPARE(workers.pendingCount(), 0);
    QCoreApplication::processEvents();
}

void TestOrdersScreen::reopeningTheSectionListsOrdersConfirmedMeanwhile()
{
    AdminShell shell(m_app->context());
    shell.resize(1280, 800);
    shell.show();
    shell.selectSection(6);
    QPointer<OrdersScreen> first = qobject_cast<OrdersScreen *>(shell.currentScreen());
    QVERIFY(first);
    QVERIFY(waitLoaded(*first));
    // Relies on the shared database having no orders yet: a test that adds some to m_app must not
    // run before this one.
    QVERIFY(first->emptyCard()->isVisible());

    // An order is confirmed while the screen is shown: it waits for the next opening.
    SqliteConnection &c = m_app->database.database();
    const qint64 table = fixture::table(c, QStringLiteral("Véranda"));
    fixture::order(c, table, QStringLiteral("2026-03-05T08:30:00.000"), {{QStringLiteral("Café"), 1, 1500}});
    QTest::qWait(50);
    QVERIFY(listedNumbers(*first).isEmpty());

    shell.selectSection(0);
    // Leaving the section destroys the screen, perhaps only on a later turn of the event loop; the
    // QPointer turns null then. Section 6 therefore gets a new screen with its own first load.
    QTRY_VERIFY(first.isNull());
    shell.selectSection(6);
    auto *second = qobject_cast<OrdersScreen *>(shell.currentScreen());
    QVERIFY(second);
    QVERIFY(second->isLoading());
    QVERIFY(waitLoaded(*second));
    QCOMPARE(listedNumbers(*second).size(), 1);
    // The new load covers the filter choices too: the table created meanwhile is offered.
    QCOMPARE(comboTexts(second->tableFilter()), (QStringList {"Toutes les tables", "Véranda"}));
}

QTEST_MAIN(TestOrdersScreen)
#include "tst_orders_screen.moc"
