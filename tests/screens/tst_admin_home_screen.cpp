/*
 * Checks the admin home screen against a test database: its loading state, the four figures of the
 * day, the error panel, the accessible texts and the number of cards per row. A test prepares its
 * rows first, then builds and shows the screen, and waits for its loaded signal before it reads
 * the cards. Where figures are compared, the clock is fixed to the same noon from which the orders
 * are dated, so the result does not depend on the day of the run.
 */
#include "common/clock.h"
#include "common/formats.h"
#include "common/timestamps.h"
#include "screens/home/admin_home_screen.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/empty_state.h"
#include "widgets/loading_indicator.h"
#include "widgets/total_summary_card.h"

#include "services/station_presence.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace WidgetDriver;

namespace {

// Noon leaves room on both sides: an order three hours earlier or one hour later is still on 14
// March, while addDays(-1) and addDays(1) fall outside it.
const QDateTime kHomeNoon(QDate(2026, 3, 14), QTime(12, 0));

struct CardText {
    QString title;
    QString value;
    QString subtitle;
};

} // namespace

// In each test the database and the presence object are declared before the screen built from
// them, so they are destroyed after it.
class TestAdminHomeScreen : public QObject {
    Q_OBJECT

private:
    // The payment status comes first in the parameters but service_status comes first in the
    // statement, so the bindings follow the statement's order. The total is stored as the subtotal
    // too. The order always points at table 1, which is why the tests insert one table row before
    // calling this.
    static void addOrder(TestDatabase &db, const QString &number, const QDateTime &date, const char *payment,
        const char *service, double total)
    {
        db.connection().insert(QStringLiteral("INSERT INTO orders (order_number, table_id, order_date, "
                                              "service_status, payment_status, subtotal, total) "
                                              "VALUES (?, 1, ?, ?, ?, ?, ?)"),
            {number, timestampText(date), QString::fromLatin1(service), QString::fromLatin1(payment), total, total});
    }

    // The spy only counts signals sent after it is created, so this must be called while the load
    // is still under way; a load that had already ended would make the wait fail after 5 seconds.
    static void waitLoaded(AdminHomeScreen &home)
    {
        QSignalSpy loaded(&home, &AdminHomeScreen::loaded);
        QVERIFY(loaded.wait(5000));
    }

private Q_SLOTS:
    void showsTheLoadingIndicatorFirst()
    {
        TestDatabase db;
        ScopedFixedClock clock(kHomeNoon);
        StationPresence presence;
        AdminHomeScreen home(db.helper(), presence);
        home.resize(1280, 800);
        home.show();
        // Checked right after show(), before waitLoaded() runs the event loop, so that the first
        // load is seen still in progress and without cards.
        QVERIFY(home.isLoading());
        QVERIFY(home.findChild<LoadingIndicator *>()->isVisible());
        QVERIFY(home.cards().isEmpty());
        waitLoaded(home);
        QVERIFY(!home.isLoading());
        QVERIFY(!home.findChild<LoadingIndicator *>()->isVisible());
    }

    void cardsOfTheDay_data()
    {
        // The values are in card order: number of orders, amount taken, orders waiting, orders
        // served. The amount goes through formatMoney() even when it is zero; the others are plain
        // numbers.
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QStringList>("values");

        QTest::addRow("no order today") << false << QStringList {"0", formatMoney(0), "0", "0"};
        // Two accepted orders today (11000 to serve, 4000 served), one refused still pending; yesterday's
        // and tomorrow's orders stay out.
        QTest::addRow("seeded day") << true << QStringList {"2", formatMoney(15000), "2", "1"};
    }

    void cardsOfTheDay()
    {
        QFETCH(bool, seeded);
        QFETCH(QStringList, values);

        TestDatabase db;
        ScopedFixedClock clock(kHomeNoon);
        if (seeded) {
            db.connection().insert(QStringLiteral("INSERT INTO tables (name, qr_token) VALUES ('T1', 't1')"));
            addOrder(db, "CMD-1", kHomeNoon.addSecs(-3 * 3600), "accepted", "pending", 11000);
            // Dated 13:00, an hour after the fixed time: the whole day counts, not just the part
            // already past.
            addOrder(db, "CMD-2", kHomeNoon.addSecs(3600), "accepted", "served", 4000);
            // Refused, so it adds nothing to the order count or the amount, which stay at 2 and
            // 11000 + 4000 = 15000. Its service status is still pending, so it does count as
            // waiting, which gives 2 with CMD-1.
            addOrder(db, "CMD-3", kHomeNoon, "refused", "pending", 9000);
            addOrder(db, "CMD-4", kHomeNoon.addDays(-1), "accepted", "served", 50000);
            addOrder(db, "CMD-5", kHomeNoon.addDays(1), "accepted", "pending", 70000);
        }

        StationPresence presence;
        AdminHomeScreen home(db.helper(), presence);
        home.resize(1280, 800);
        home.show();
        waitLoaded(home);
        QVERIFY(!home.errorState());

        const QList<CardText> expected = {
            {"Commandes du jour", values.at(0), "Commandes payées enregistrées aujourd'hui"},
            {"Total encaisse", values.at(1), "Total des commandes confirmées"},
            {"En attente", values.at(2), "Commandes à servir"},
            {"Traitées", values.at(3), "Commandes marquées comme servies"},
        };
        const QList<TotalSummaryCard *> cards = home.cards();
        // Compared before the loop, since a missing card would otherwise be read past the end of
        // one of the lists.
        QCOMPARE(cards.size(), expected.size());
        for (int i = 0; i < cards.size(); ++i) {
            QCOMPARE(cards.at(i)->title(), expected.at(i).title);
            QCOMPARE(cards.at(i)->value(), expected.at(i).value);
            QCOMPARE(cards.at(i)->subtitle(), expected.at(i).subtitle);
        }
    }

    void failedQueryShowsTheErrorState()
    {
        TestDatabase db;
        ScopedFixedClock clock(kHomeNoon);
        // Without its tables the home's query has to fail, and the message checked below must
        // mention orders.
        db.connection().execute(QStringLiteral("DROP TABLE order_items"));
        db.connection().execute(QStringLiteral("DROP TABLE orders"));

        StationPresence presence;
        AdminHomeScreen home(db.helper(), presence);
        home.resize(1280, 800);
        home.show();
        // The loaded signal ends a failed load as well, so the same wait serves here.
        waitLoaded(home);

        EmptyState *error = home.errorState();
        QVERIFY(error);
        QVERIFY(error->isVisible());
        QCOMPARE(error->icon(), AppIcon::ErrorOutline);
        QCOMPARE(error->title(), QStringLiteral("Erreur de chargement"));
        QVERIFY2(error->message().contains(QStringLiteral("orders")), qPrintable(error->message()));
        QVERIFY(home.cards().isEmpty());
        QVERIFY(!home.isLoading());

        // The panel is read as its title and the error's text.
        QAccessibleInterface *panel = accessibleOf(error);
        QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Erreur de chargement"));
        QVERIFY(findAccessible(error, QStringLiteral("Erreur de chargement"), QAccessible::StaticText));
        QVERIFY(findAccessible(error, error->message(), QAccessible::StaticText));
    }

    void accessibleToAssistiveTechnology()
    {
        TestDatabase db;
        ScopedFixedClock clock(kHomeNoon);
        db.connection().insert(QStringLiteral("INSERT INTO tables (name, qr_token) VALUES ('T1', 't1')"));
        addOrder(db, "CMD-1", kHomeNoon, "accepted", "pending", 11000);

        StationPresence presence;
        AdminHomeScreen home(db.helper(), presence);
        home.resize(1280, 800);
        home.show();
        // Looked up before the wait, because the indicator is exposed only during the load; the
        // same search must find nothing afterwards.
        QAccessibleInterface *busy = findAccessible(&home, QStringLiteral("Chargement en cours"));
        QVERIFY(busy);
        QCOMPARE(busy->role(), QAccessible::ProgressBar);
        QVERIFY(busy->state().busy);
        waitLoaded(home);
        QVERIFY(!findAccessible(&home, QStringLiteral("Chargement en cours")));

        const QStringList names = accessibleNames(&home);
        for (const char *text : {"Vue d'ensemble",
                 "Base admin pour le MVP local-first. Les données sont préparées pour catégories, stock, commandes, QR "
                 "et résumé."})
            QVERIFY2(names.contains(QString::fromUtf8(text)), text);

        // Each figure card is a grouping named by its title, holding its three lines as texts.
        for (TotalSummaryCard *card : home.cards()) {
            QAccessibleInterface *node = accessibleOf(card);
            QCOMPARE(node->role(), QAccessible::Grouping);
            QCOMPARE(node->text(QAccessible::Name), card->title());
            for (const QString &line : {card->title(), card->value(), card->subtitle()})
                QVERIFY2(findAccessible(card, line, QAccessible::StaticText), qPrintable(line));
        }
        // Card 1 is the amount taken, here the single accepted order of 11000.
        QVERIFY(findAccessible(home.cards().at(1), formatMoney(11000), QAccessible::StaticText));

        // The welcome card holds its heading and its five lines.
        QAccessibleInterface *welcome
            = findAccessible(&home, QStringLiteral("Bienvenue dans servora"), QAccessible::Grouping);
        QVERIFY(welcome);
        // The search starts from the welcome card itself, so that the same words elsewhere on the
        // screen cannot satisfy the checks.
        auto *welcomeCard = qobject_cast<QWidget *>(welcome->object());
        for (const char *line : {"Bienvenue dans servora", "Pour commencer : créez des catégories",
                 "Créez des produits à l'intérieur des catégories", "Faites l'inventaire de vos stocks",
                 "Démarrez le serveur dans \"Validation\"",
                 "Générez les QR à imprimer sur vos tables, et les divers liens d'accès"})
            QVERIFY2(findAccessible(welcomeCard, QString::fromUtf8(line), QAccessible::StaticText), line);
    }

    // Standing alone, the home measures its own window.
    void cardsPerRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The two widths sit on either side of the step: one pixel more takes the grid from two
        // columns to four.
        QTest::addRow("1099 px") << 1099 << 2;
        QTest::addRow("1100 px") << 1100 << 4;
    }

    void cardsPerRow()
    {
        QFETCH(int, width);
        QFETCH(int, columns);

        TestDatabase db;
        // The clock is left alone here, since only the layout is checked and no figure is read.
        StationPresence presence;
        AdminHomeScreen home(db.helper(), presence);
        home.resize(width, 800);
        home.show();
        waitLoaded(home);
        QCOMPARE(home.cardColumns(), columns);
        const QList<TotalSummaryCard *> cards = home.cards();
        // The cards may exist before the layout has placed them, so positions are compared only
        // once a width is known.
        QTRY_VERIFY(cards.at(0)->width() > 0);
        // The last card of the first row, index 1 or 3, must be level with the first one.
        QCOMPARE(cards.at(columns - 1)->y(), cards.at(0)->y());
        if (columns == 2)
            QVERIFY(cards.at(2)->y() >= cards.at(0)->y() + cards.at(0)->height());
        // At most 1.5 times narrower than wide; shorter when that leaves room to spare below the figure.
        QVERIFY(cards.at(0)->height() <= std::ceil(cards.at(0)->width() / 1.5) + 1);
    }
};

QTEST_MAIN(TestAdminHomeScreen)
#include "tst_admin_home_screen.moc"
