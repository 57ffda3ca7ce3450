/*
 * Drives a real DailySummaryScreen on top of a test database and checks what a user would see or
 * hear of it: cards, bars, date chip, panels and accessible names. The usual path is to seed rows
 * through the fixture helpers, build the screen on db.helper(), show it and wait for its loaded
 * signal before reading any figure. Loading is asynchronous, so the event loop has to run between
 * showing the screen and checking it. The clock is pinned before each run, and both the seeded
 * timestamps and the expected French texts depend on that pinned day.
 */
#include "common/clock.h"
#include "common/formats.h"
#include "screens/daily_summary/bar_row.h"
#include "screens/daily_summary/daily_summary_screen.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/chip.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/progress_track.h"
#include "widgets/total_summary_card.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace WidgetDriver;

namespace {

// The expected texts below spell this day out as 14/03/2026, so moving it means changing them too.
// Noon is earlier than some seeded orders: one stamped 20:00 still counts in cardsOfTheDay,
// because the summary covers the whole calendar day and not just the hours gone by.
const QDateTime kSummaryNow(QDate(2026, 3, 14), QTime(12, 0));
const QString kPicker = QStringLiteral("Choisir le jour à analyser");

// For 14 March and "10:00:00.000" this gives 2026-03-14T10:00:00.000. The time is appended
// unchecked, so callers pass it complete, with seconds and milliseconds.
QString at(QDate day, const char *time)
{
    return day.toString(Qt::ISODate) + QLatin1Char('T') + QLatin1String(time);
}

// Orders of one day by service status; lines of one product each so that the figures are easy to follow.
void addOrders(SqliteConnection &c, qint64 tableId, QDate day, int pending, int served)
{
    // No status is passed here, so these orders rest on the default of fixture::order. serviceRate
    // expects them to be counted under "En attente"; a changed default would show up there.
    for (int i = 0; i < pending; ++i)
        fixture::order(c, tableId, at(day, "10:00:00.000"), {{QStringLiteral("Coca"), 1, 3000}});
    for (int i = 0; i < served; ++i)
        fixture::order(
            c, tableId, at(day, "11:00:00.000"), {{QStringLiteral("Coca"), 1, 3000}}, QStringLiteral("served"));
}

// The values keep the order of screen.cards(): paid orders, takings, average order, articles sold.
// Callers compare the whole list, so a swapped, missing or extra card fails as well as a wrong
// figure.
QStringList cardValues(const DailySummaryScreen &screen)
{
    QStringList values;
    for (const TotalSummaryCard *card : screen.cards())
        values << card->value();
    return values;
}

} // namespace

// QtTest runs a slot once per row of the slot with the same name plus _data, and puts init and
// cleanup around each run. The tests build their own database and screen, so none relies on what
// another left behind.
class TestDailySummaryScreen : public QObject {
    Q_OBJECT

private:
    // The spy is created here, so the signal must not have been emitted before the call. That
    // holds as long as the caller has not let the event loop run since the load began. A failing
    // QVERIFY leaves this helper but not the test that called it; the test is marked as failed and
    // goes on.
    static void waitLoaded(DailySummaryScreen &screen)
    {
        QSignalSpy loaded(&screen, &DailySummaryScreen::loaded);
        QVERIFY(loaded.wait(5000));
        QVERIFY(!screen.isLoading());
    }

    // The size is set before show() so that the first layout already has the wanted width, on
    // which cardsPerRow depends. The loading check comes before any event is processed: the screen
    // has to report a running load by the time show() returns, not at some later moment.
    static void open(DailySummaryScreen &screen, int width = 1280, int height = 800)
    {
        screen.resize(width, height);
        screen.show();
        QVERIFY(screen.isLoading());
        waitLoaded(screen);
    }

    // The result is null if the dialog found is not a DatePickerDialog, so callers check it with
    // QVERIFY before they use it.
    static DatePickerDialog *openPicker(DailySummaryScreen &screen)
    {
        clickButton(&screen, QStringLiteral("Choisir une date"));
        return qobject_cast<DatePickerDialog *>(waitForDialog(kPicker));
    }

private Q_SLOTS:
    // Pinned anew for each run, so a test that moves the clock, as chipAfterMidnight does, cannot
    // affect the next one.
    void init() { Clock::setFixed(kSummaryNow); }
    void cleanup() { Clock::reset(); }

    void emptyDay()
    {
        TestDatabase db;
        const qint64 drinks = fixture::category(db.connection(), QStringLiteral("Boissons"));
        // Stocks of 0, 4 and -2: a product is out of stock at zero or below, so Zebu and Ananas
        // must be listed and Coca must not.
        fixture::product(db.connection(), drinks, QStringLiteral("Zebu"), 0);
        fixture::product(db.connection(), drinks, QStringLiteral("Coca"), 4);
        fixture::product(db.connection(), drinks, QStringLiteral("Ananas"), -2);

        DailySummaryScreen screen(db.helper());
        open(screen);
        QVERIFY(!screen.errorState());
        // With no orders there is nothing to divide by, and the average card must read as zero
        // money. The same goes for the service bar, whose fraction is 0 and not an undefined
        // number.
        QCOMPARE(cardValues(screen), (QStringList {"0", formatMoney(0), formatMoney(0), "0"}));
        QCOMPARE(screen.serviceBar()->fraction(), 0.0);
        const QStringList names = accessibleNames(&screen);
        for (const char *line :
            {"Taux de commandes servies le 14/03/2026: 0%", "Aucune vente enregistrée pour le moment.",
                "Aucune commande par table pour le moment.", "Ananas", "Zebu"})
            QVERIFY2(names.contains(QString::fromUtf8(line)), line);
        QVERIFY(!names.contains(QStringLiteral("Coca")));
        // Two products have run out, so the text for a stock without shortages must be absent
        // although the day has no sales.
        QVERIFY(!names.contains(QStringLiteral("Aucun produit en rupture.")));
        QVERIFY(screen.bestSellerRows().isEmpty());
    }

    void cardsOfTheDay()
    {
        TestDatabase db;
        SqliteConnection &c = db.connection();
        const qint64 terrace = fixture::table(c, QStringLiteral("Terrasse"));
        const QDate day = kSummaryNow.date();
        fixture::order(c, terrace, at(day, "09:00:00.000"), {{QStringLiteral("Coca"), 2, 3500}});
        fixture::order(c, terrace, at(day, "20:00:00.000"), {{QStringLiteral("Café"), 1.6, 2500}});
        // Both this refused order and yesterday's accepted one must be left out. If counted, the
        // first would add 9000 and 9 articles, the second 5000 and 5 articles, so either mistake
        // changes all the cards. The service status is written out because the argument after it,
        // "refused", can only be given by position.
        fixture::order(c, terrace, at(day, "21:00:00.000"), {{QStringLiteral("Refusé"), 9, 1000}},
            QStringLiteral("pending"), QStringLiteral("refused"));
        fixture::order(c, terrace, at(day.addDays(-1), "21:00:00.000"), {{QStringLiteral("Hier"), 5, 1000}});

        DailySummaryScreen screen(db.helper());
        open(screen);
        // 7000 + 4000 over two accepted orders; 3.6 articles shown whole.
        QCOMPARE(cardValues(screen), (QStringList {"2", formatMoney(11000), formatMoney(5500), "4"}));
        QStringList subtitles;
        // Joining title and subtitle checks that each subtitle sits under its own title, which two
        // separate lists would show less directly.
        for (const TotalSummaryCard *card : screen.cards())
            subtitles << card->title() + QLatin1Char('|') + card->subtitle();
        QCOMPARE(subtitles,
            (QStringList {"Commandes payées|Commandes acceptées le 14/03/2026", "Total encaisse|Chiffre du 14/03/2026",
                "Ticket moyen|Panier moyen par commande", "Articles vendus|Quantités vendues le 14/03/2026"}));
    }

    void serviceRate_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("served");
        QTest::addColumn<QString>("line");
        QTest::addColumn<qreal>("fraction");
        // The text rounds to the nearest whole percent while the bar keeps the exact ratio: 1 of 3
        // is 33.3, shown as 33, and 2 of 3 is 66.7, shown as 67.
        QTest::addRow("2 pending, 1 served") << 2 << 1 << "Taux de commandes servies le 14/03/2026: 33%" << 1 / 3.0;
        QTest::addRow("1 pending, 2 served") << 1 << 2 << "Taux de commandes servies le 14/03/2026: 67%" << 2 / 3.0;
        QTest::addRow("all served") << 0 << 3 << "Taux de commandes servies le 14/03/2026: 100%" << 1.0;
    }

    void serviceRate()
    {
        QFETCH(int, pending);
        QFETCH(int, served);
        QFETCH(QString, line);
        QFETCH(qreal, fraction);

        TestDatabase db;
        addOrders(db.connection(), fixture::table(db.connection(), QStringLiteral("T1")), kSummaryNow.date(), pending,
            served);
        DailySummaryScreen screen(db.helper());
        open(screen);
        // On failure the message lists all accessible names of the screen, which shows what the
        // line reads instead.
        QVERIFY2(findAccessible(&screen, line), qPrintable(accessibleNames(&screen).join(QLatin1Char('\n'))));
        // The tolerance is small enough to reject a bar fed with the rounded percentage: 0.33 is
        // already about 0.0033 away from one third.
        QVERIFY(qAbs(screen.serviceBar()->fraction() - fraction) < 1e-9);
        for (const auto &[label, value] :
            {std::pair {"En attente", pending}, {"Traitées", served}, {"Tables actives", 1}}) {
            // The number is looked for inside the pill, not on the whole screen, where the same
            // digit could belong to another figure. "Tables actives" is 1 in all rows because
            // addOrders puts all its orders on a single table, and a pill with a count of 0 must
            // still be there.
            QAccessibleInterface *pill = findAccessible(&screen, QString::fromUtf8(label));
            QVERIFY2(pill, label);
            QVERIFY2(findAccessible(qobject_cast<QWidget *>(pill->object()), QString::number(value)), label);
        }
    }

    void bestSellerBars_data()
    {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<qreal>>("fractions");
        // Bars are measured against the first product, not against the total: 4 / 8 = 0.5 and 2.4
        // / 8 = 0.3. The value is shown whole, so 2.4 reads "2" while its bar keeps the fraction.
        QTest::addRow("relative to the first")
            << QList<double> {8, 4, 2.4} << QStringList {"8", "4", "2"} << QList<qreal> {1, 0.5, 0.3};
        // A leading quantity of zero would make the ratio 0 / 0; the bar must be empty instead.
        QTest::addRow("first sold nothing") << QList<double> {0} << QStringList {"0"} << QList<qreal> {0};
    }

    void bestSellerBars()
    {
        QFETCH(QList<double>, quantities);
        QFETCH(QStringList, values);
        QFETCH(QList<qreal>, fractions);

        TestDatabase db;
        SqliteConnection &c = db.connection();
        const qint64 table = fixture::table(c, QStringLiteral("T1"));
        QStringList names;
        // Row i is later compared with entry i of names, values and fractions. The lists of a data
        // row must therefore have equal length and go from the largest quantity down, the order
        // expected on screen.
        for (int i = 0; i < quantities.size(); ++i) {
            names << QStringLiteral("Produit %1").arg(i + 1);
            fixture::order(c, table, at(kSummaryNow.date(), "10:00:00.000"), {{names.last(), quantities.at(i), 1000}});
        }

        DailySummaryScreen screen(db.helper());
        open(screen);
        const QList<BarRow *> rows = screen.bestSellerRows();
        // Comparing the sizes first keeps the indexes in the loop within the lists.
        QCOMPARE(rows.size(), quantities.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i)->label(), names.at(i));
            QCOMPARE(rows.at(i)->value(), values.at(i));
            QVERIFY2(qAbs(rows.at(i)->fraction() - fractions.at(i)) < 1e-9, qPrintable(names.at(i)));
        }
    }

    void salesPerTable()
    {
        TestDatabase db;
        SqliteConnection &c = db.connection();
        const qint64 terrace = fixture::table(c, QStringLiteral("Terrasse"));
        const qint64 bar = fixture::table(c, QStringLiteral("Bar"));
        fixture::order(c, terrace, at(kSummaryNow.date(), "10:00:00.000"), {{QStringLiteral("Coca"), 1, 3000}});
        // Bar sells 2 + 1 Coca in two orders, 6000 + 3000 = 9000, against 3000 for Terrasse. Bar
        // must come first although its table was created second, so creation order would fail.
        fixture::order(c, bar, at(kSummaryNow.date(), "10:00:00.000"), {{QStringLiteral("Coca"), 2, 3000}});
        fixture::order(c, bar, at(kSummaryNow.date(), "11:00:00.000"), {{QStringLiteral("Coca"), 1, 3000}});

        DailySummaryScreen screen(db.helper());
        open(screen);
        // Asking for the grouping role finds the panel itself and not the heading text, which has
        // the same name.
        QAccessibleInterface *panel
            = findAccessible(&screen, QStringLiteral("Ventes par table"), QAccessible::Grouping);
        QVERIFY(panel);
        QStringList lines = accessibleNames(qobject_cast<QWidget *>(panel->object()));
        lines.removeAll(QStringLiteral("Ventes par table"));
        // A name can occur on more than one node, so repeats are dropped. Equal figures of two
        // tables would collapse as well, which is why the seeds give the tables different counts
        // and amounts.
        lines.removeDuplicates();
        QCOMPARE(lines,
            (QStringList {"Bar", "2 commandes", formatMoney(9000), "Terrasse", "1 commandes", formatMoney(3000)}));
    }

    void datePickerBounds()
    {
        TestDatabase db;
        DailySummaryScreen screen(db.helper());
        open(screen);
        DatePickerDialog *picker = openPicker(screen);
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), kSummaryNow.date());
        QCOMPARE(picker->calendar()->selectedDate(), kSummaryNow.date());
        // Neither a day after today nor one before 2020 can be chosen.
        for (const QDate &outside : {kSummaryNow.date().addDays(1), QDate(2019, 12, 31)}) {
            // Only the refusal is checked: the calendar must not hold the outside date afterwards.
            // Which date it holds instead is left open.
            picker->calendar()->setSelectedDate(outside);
            QVERIFY(picker->calendar()->selectedDate() != outside);
        }
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    }

    // The picked day decides whether anything is loaded again, and what the chip then says.
    void pickingADay_data()
    {
        // The paid orders expected below come from the seeds in pickingADay: one order on 14
        // March, two on 2 March and none on 1 January 2020. Pending and served orders both count
        // as paid.
        QTest::addColumn<QDate>("picked"); // invalid: the picker is cancelled
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("paidOrders");
        // Here the picker is confirmed with OK, yet the day does not change, so it must behave
        // like a cancel: no new load and the same chip.
        QTest::addRow("the day shown") << kSummaryNow.date() << false << "Données du jour : 14/03/2026"
                                       << "1";
        QTest::addRow("cancelled") << QDate() << false << "Données du jour : 14/03/2026"
                                   << "1";
        QTest::addRow("a past day") << QDate(2026, 3, 2) << true << "Date analysée : 02/03/2026"
                                    << "2";
        QTest::addRow("the first day offered") << QDate(2020, 1, 1) << true << "Date analysée : 01/01/2020"
                                               << "0";
    }

    void pickingADay()
    {
        QFETCH(QDate, picked);
        QFETCH(bool, reloads);
        QFETCH(QString, chip);
        QFETCH(QString, paidOrders);

        TestDatabase db;
        SqliteConnection &c = db.connection();
        const qint64 table = fixture::table(c, QStringLiteral("T1"));
        addOrders(c, table, kSummaryNow.date(), 1, 0);
        addOrders(c, table, QDate(2026, 3, 2), 1, 1);

        DailySummaryScreen screen(db.helper());
        open(screen);
        QCOMPARE(screen.dateChip()->text(), QStringLiteral("Données du jour : 14/03/2026"));
        // A QPointer turns null when its card is destroyed. A plain pointer would not do, since a
        // rebuilt card could happen to get the same address and pass the comparison below.
        const QPointer<TotalSummaryCard> firstCard = screen.cards().first();

        // Created after open(), so the first load is not counted and any signal seen comes from
        // the picker.
        QSignalSpy loaded(&screen, &DailySummaryScreen::loaded);
        DatePickerDialog *picker = openPicker(screen);
        QVERIFY(picker);
        if (picked.isValid()) {
            picker->calendar()->setSelectedDate(picked);
            QTest::mouseClick(picker->okButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        }
        if (reloads) {
            // Checked before the event loop runs again: the click on OK must have started the load
            // by the time it returns.
            QVERIFY(screen.isLoading());
            QVERIFY(loaded.wait(5000));
            QCOMPARE(screen.selectedDate(), picked);
        } else {
            // That nothing happens can only be seen by letting events run for a while; without
            // this wait a wrongly started load would not have had time to report.
            QTest::qWait(50);
            QVERIFY(!screen.isLoading());
            QCOMPARE(loaded.count(), 0);
            QVERIFY(firstCard);
            QCOMPARE(screen.cards().first(), firstCard.data());
            QCOMPARE(screen.selectedDate(), kSummaryNow.date());
        }
        QCOMPARE(screen.dateChip()->text(), chip);
        QCOMPARE(screen.cards().first()->value(), paidOrders);
    }

    // Open across midnight: the chip says the day is no longer today; the figures stay those loaded.
    void chipAfterMidnight()
    {
        TestDatabase db;
        addOrders(db.connection(), fixture::table(db.connection(), QStringLiteral("T1")), kSummaryNow.date(), 1, 0);
        // Replaces the noon set by init, and must come before the screen is built so that 14 March
        // is taken as today. Advancing by 20 seconds then leads from 23:59:50 to 00:00:10 on 15
        // March.
        Clock::setFixed(QDateTime(kSummaryNow.date(), QTime(23, 59, 50)));
        DailySummaryScreen screen(db.helper());
        open(screen);
        QCOMPARE(screen.dateChip()->text(), QStringLiteral("Données du jour : 14/03/2026"));
        QCOMPARE(screen.dateChip()->icon(), AppIcon::CalendarToday);

        QSignalSpy loaded(&screen, &DailySummaryScreen::loaded);
        Clock::advance(20 * 1000);
        // Showing a visible widget again does nothing, so it is hidden first. The chip is read
        // right after show(), with no events processed between, so its text and icon must be
        // renewed by the show itself and not by a timer.
        screen.hide();
        screen.show();
        QCOMPARE(screen.dateChip()->text(), QStringLiteral("Date analysée : 14/03/2026"));
        QCOMPARE(screen.dateChip()->icon(), AppIcon::EventAvailable);
        QCOMPARE(screen.cards().first()->value(), QStringLiteral("1"));
        // Gives a reload time to appear, so that a count of zero means the old figures were kept.
        QTest::qWait(20);
        QCOMPARE(loaded.count(), 0);
    }

    void failedLoadShowsTheErrorState()
    {
        TestDatabase db;
        // Without these tables the query of the load cannot succeed. The loaded signal is expected
        // all the same, which is why open() can be used here: it marks the end of a load, not its
        // success.
        db.connection().execute(QStringLiteral("DROP TABLE order_items"));
        db.connection().execute(QStringLiteral("DROP TABLE orders"));

        DailySummaryScreen screen(db.helper());
        open(screen);
        EmptyState *error = screen.errorState();
        QVERIFY(error);
        QVERIFY(error->isVisible());
        QCOMPARE(error->icon(), AppIcon::ErrorOutline);
        QCOMPARE(error->title(), QStringLiteral("Impossible de charger le résumé"));
        // The message must name the missing table, so the cause reaches the user and not just the
        // general title.
        QVERIFY2(error->message().contains(QStringLiteral("orders")), qPrintable(error->message()));
        // The error state takes the place of the normal page, including its date button.
        QVERIFY(!buttonByText(&screen, QStringLiteral("Choisir une date")));
        QVERIFY(findAccessible(&screen, error->message()));
    }

    // A screen closed before its load ran is never called back.
    void leftBeforeTheLoadRuns()
    {
        TestDatabase db;
        // Created on the heap so that it can be deleted while its load is still outstanding. No
        // event runs between show() and delete; the wait afterwards lets pending work finish, and
        // a callback into the screen would then reach a destroyed object.
        auto *screen = new DailySummaryScreen(db.helper());
        QSignalSpy loaded(screen, &DailySummaryScreen::loaded);
        screen->show();
        delete screen;
        QTest::qWait(30);
        QCOMPARE(loaded.count(), 0);
    }

    void cardsPerRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The two widths lie on both sides of the limit: four columns start at exactly 1100, not
        // just above it.
        QTest::addRow("1099 px") << 1099 << 2;
        QTest::addRow("1100 px") << 1100 << 4;
    }

    void cardsPerRow()
    {
        QFETCH(int, width);
        QFETCH(int, columns);

        TestDatabase db;
        DailySummaryScreen screen(db.helper());
        open(screen, width, 800);
        QCOMPARE(screen.cardColumns(), columns);
        const QList<TotalSummaryCard *> cards = screen.cards();
        // The cards may get their size a little after loading, so the width is polled before any
        // position is compared.
        QTRY_VERIFY(cards.at(0)->width() > 0);
        // The last card expected in the first row must share its top edge with the first card.
        // With two columns the third card must also start below the first one. As for the height,
        // a card 300 wide may be at most 208 high: 300 / 1.45 is 206.9, rounded up to 207, plus
        // one pixel of slack.
        QCOMPARE(cards.at(columns - 1)->y(), cards.at(0)->y());
        if (columns == 2)
            QVERIFY(cards.at(2)->y() >= cards.at(0)->y() + cards.at(0)->height());
        // At most 1.45 times narrower than wide; shorter when that leaves room to spare below the figure.
        QVERIFY(cards.at(0)->height() <= std::ceil(cards.at(0)->width() / 1.45) + 1);
    }

    void accessibleToAssistiveTechnology()
    {
        TestDatabase db;
        SqliteConnection &c = db.connection();
        const qint64 drinks = fixture::category(c, QStringLiteral("Boissons"));
        fixture::product(c, drinks, QStringLiteral("Jus de mangue"), 0);
        addOrders(c, fixture::table(c, QStringLiteral("Terrasse")), kSummaryNow.date(), 2, 1);

        DailySummaryScreen screen(db.helper());
        // open() is not used because it returns after the load, when the busy indicator has done
        // its work. The indicator has to be looked up before waitLoaded lets events run.
        screen.resize(1280, 800);
        screen.show();
        QAccessibleInterface *busy = findAccessible(&screen, QStringLiteral("Chargement en cours"));
        QVERIFY(busy);
        QCOMPARE(busy->role(), QAccessible::ProgressBar);
        QVERIFY(busy->state().busy);
        waitLoaded(screen);

        // Every text of the page is the name of a node, as it reads on screen.
        const QStringList names = accessibleNames(&screen);
        // With two pending orders and one served, the rate is 33%, and three single Coca sales
        // give both "3" and "3 commandes". "33%" belongs to the sentence, "33 %" with a space is
        // the name of the bar; they are different nodes.
        for (const char *text : {"Résumé du jour", "Choisir une date", "Données du jour : 14/03/2026",
                 "Cadence de service", "Taux de commandes servies le 14/03/2026: 33%", "33 %", "Ruptures de stock",
                 "État actuel du stock. Cet encart reste basé sur le stock courant.", "Jus de mangue",
                 "Produits les plus commandés", "Coca", "3", "Ventes par table", "Terrasse", "3 commandes"})
            QVERIFY2(names.contains(QString::fromUtf8(text)), text);

        // Each card is a grouping named by its title, holding its own figures.
        for (const TotalSummaryCard *card : screen.cards()) {
            QAccessibleInterface *node = accessibleOf(const_cast<TotalSummaryCard *>(card));
            QCOMPARE(node->role(), QAccessible::Grouping);
            QCOMPARE(node->text(QAccessible::Name), card->title());
            QWidget *widget = const_cast<TotalSummaryCard *>(card);
            // The search starts at the card, so a text that belongs to a neighbouring card does
            // not count.
            for (const QString &line : {card->title(), card->value(), card->subtitle()})
                QVERIFY2(findAccessible(widget, line, QAccessible::StaticText), qPrintable(line));
        }
        QAccessibleInterface *bar = findAccessible(&screen, QStringLiteral("33 %"));
        QCOMPARE(bar->role(), QAccessible::ProgressBar);
        QCOMPARE(findAccessible(&screen, QStringLiteral("Cadence de service"))->role(), QAccessible::Grouping);

        // The date button presses through its accessible action and opens the named dialog.
        QAccessibleInterface *button = findAccessible(&screen, QStringLiteral("Choisir une date"), QAccessible::Button);
        QVERIFY(button);
        // Pressed through the accessibility interface and without a mouse event, the way a screen
        // reader would do it.
        QVERIFY(pressAccessible(button));
        QDialog *picker = waitForDialog(kPicker);
        QVERIFY(picker);
        QCOMPARE(accessibleOf(picker)->role(), QAccessible::Dialog);
        QCOMPARE(accessibleOf(picker)->text(QAccessible::Name), kPicker);
        // Closes the picker before the screen goes out of scope.
        picker->reject();
    }
};

// QTEST_MAIN sets up the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDailySummaryScreen)
#include "tst_daily_summary_screen.moc"
