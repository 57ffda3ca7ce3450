/*
 * Drives the admin shell as a user would: choosing sections in the sidebar or the drawer, resizing
 * across the breakpoints, and checking that the chosen screen is shown whole. The tests share one
 * application stack, and therefore one database, created before the first test and released after
 * the last, while each builds its own shell. A test that adds an order must take it out again,
 * since another one expects a day without orders. Resizing, sliding, loading and deleting a screen
 * can finish later, so such results are polled rather than read at once.
 */
#include "common/timestamps.h"
#include "database/database_helper.h"
#include "screens/daily_summary/daily_summary_screen.h"
#include "screens/home/admin_home_screen.h"
#include "screens/inventory/inventory_screen.h"
#include "screens/shell/admin_shell.h"
#include "support/admin_stack.h"
#include "support/widget_driver.h"
#include "widgets/app_sidebar.h"
#include "widgets/data_screen.h"
#include "widgets/empty_state.h"
#include "widgets/navigation_drawer.h"
#include "widgets/total_summary_card.h"

#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

// Clicks what a person would hit at this point of the root widget (the child under it).
void clickAt(QWidget *root, const QPoint &point)
{
    // childAt() finds the innermost visible child, or null over bare background, where the root
    // takes the click itself. The point is then translated: for a child placed at (200, 100), root
    // point (220, 130) becomes (20, 30).
    QWidget *target = root->childAt(point);
    if (!target)
        target = root;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(root, point));
}

// The entry's rectangle is in the sidebar's coordinates, which is why the sidebar is the root of
// the click. The section numbers are positions in the list checked by opensOnTheHome().
void clickEntry(AppSidebar *sidebar, int index)
{
    clickAt(sidebar, sidebar->entryRect(index).center());
}

// Why the label does not show its whole text inside the card, or nothing when it does: it wraps, each of
// its lines fits its width, and it is tall enough for all of them, within the card.
QString cutShort(const QLabel *label, const QWidget *card)
{
    const QString text = label->text();
    if (!label->wordWrap())
        return text + QStringLiteral(": on one line");
    // The lines are wrapped at the label's real width, in a rectangle tall enough (10000) that the
    // height never limits the measurement.
    const QRect lines
        = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 10000), Qt::TextWordWrap, text);
    // Wrapping breaks between words only, so one long word makes the measured text wider than its
    // rectangle: a 150 px word in a 120 px label measures 150.
    if (lines.width() > label->contentsRect().width())
        return text + QStringLiteral(": a word wider than the label");
    // Three lines of 17 px need 51 px; in a label 40 px high the last one would be cut.
    if (lines.height() > label->contentsRect().height())
        return text
            + QStringLiteral(": %1 px of lines in %2 px").arg(lines.height()).arg(label->contentsRect().height());
    // A label can be big enough for its text and still stick out of the card, so its rectangle is
    // moved into the card's coordinates. The label must be a descendant of the card for mapTo() to
    // work.
    const QRect placed(label->mapTo(card, QPoint(0, 0)), label->size());
    if (!card->contentsRect().contains(placed))
        return text + QStringLiteral(": beyond the card");
    return {};
}

} // namespace

class TestAdminShell : public QObject {
    Q_OBJECT

private:
    // Declared before the stack so that it is destroyed after it: the folder must outlast the
    // database kept in it.
    QTemporaryDir m_data;
    std::unique_ptr<AdminStack> m_app;

    // The height is the same for every caller, so only the width decides the layout. Positions and
    // visibility mean something only once the window is exposed, hence the wait.
    void showAt(AdminShell &shell, int width)
    {
        shell.resize(width, 760);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
    }

    // Returns null in two cases: the current screen is not the home, or it is still loading after
    // 5 seconds. Callers therefore check the result before they read any card.
    AdminHomeScreen *loadedHome(AdminShell &shell)
    {
        auto *home = qobject_cast<AdminHomeScreen *>(shell.currentScreen());
        if (home && !QTest::qWaitFor([home] { return !home->isLoading(); }, 5000))
            return nullptr;
        return home;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The shell's screens use the application's database: keep it in a folder of this test.
        QVERIFY(m_data.isValid());
        // Has to be set before defaultDatabasePath() is called on the next line, so that the path
        // can follow it.
        qputenv("SERVORA_DATA_DIR", m_data.path().toUtf8());
        m_app = std::make_unique<AdminStack>(DatabaseHelper::defaultDatabasePath());
    }

    // Releases the stack at a known point, after the last test and while the temporary folder
    // still exists.
    void cleanupTestCase() { m_app.reset(); }

    void opensOnTheHome()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 1280);
        QCOMPARE(shell.selectedIndex(), 0);
        QCOMPARE(shell.sidebar()->selectedIndex(), 0);
        QVERIFY(qobject_cast<AdminHomeScreen *>(shell.currentScreen()));
        // These positions are the section numbers used by the other tests: 0 is the home, 3
        // Inventaire, 6 Commandes and 8 Resume du jour.
        const QStringList labels = {"Accueil", "Categories", "Produits", "Inventaire", "Tables", "QR Codes",
            "Commandes", "Caisse", "Resume du jour", "Export", "Validation", "Support"};
        QCOMPARE(shell.sections().size(), labels.size());
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(shell.sections().at(i).label, labels.at(i));
    }

    void compactBelow980_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        // 979 and 980 pin the breakpoint to the pixel; 700 and 1440 check that each layout holds
        // well away from it.
        QTest::addRow("979 px") << 979 << true;
        QTest::addRow("980 px") << 980 << false;
        QTest::addRow("700 px") << 700 << true;
        QTest::addRow("1440 px") << 1440 << false;
    }

    void compactBelow980()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);

        AdminShell shell(m_app->context());
        showAt(shell, width);
        QCOMPARE(shell.isCompact(), compact);
        // The two ways to navigate exclude each other: either the sidebar is shown, or the top bar
        // with its menu button.
        QCOMPARE(shell.sidebar()->isVisible(), !compact);
        QCOMPARE(shell.topBar()->isVisible(), compact);
        QCOMPARE(shell.menuButton()->isVisible(), compact);
        if (!compact) {
            QCOMPARE(shell.sidebar()->width(), AppSidebar::kWidth);
            // The screen starts where the sidebar ends; in the compact layout nothing stands
            // beside it and it starts at 0.
            QCOMPARE(shell.currentScreen()->mapTo(&shell, QPoint(0, 0)).x(), AppSidebar::kWidth);
        } else {
            QCOMPARE(shell.currentScreen()->mapTo(&shell, QPoint(0, 0)).x(), 0);
        }
    }

    void tappingASidebarEntryShowsItsScreen()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 1280);
        clickEntry(shell.sidebar(), 3);
        QCOMPARE(shell.selectedIndex(), 3);
        QCOMPARE(shell.sidebar()->selectedIndex(), 3);
        auto *inventory = qobject_cast<InventoryScreen *>(shell.currentScreen());
        QVERIFY(inventory);
        QVERIFY(inventory->isVisible());
        // The screen is shown at once but its data arrives later, and the error state can be
        // judged only after that.
        QTRY_VERIFY(!inventory->isLoading());
        QVERIFY(!inventory->errorState());
    }

    void drawerClosesOnChoice()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 900);
        QCOMPARE(shell.topBarTitle(), QStringLiteral("Accueil"));

        QTest::mouseClick(shell.menuButton(), Qt::LeftButton);
        QVERIFY(shell.isDrawerOpen());
        AppSidebar *drawerSidebar = shell.drawerSidebar();
        // The drawer counts as open from the click on, while its sidebar is still sliding; its
        // left edge reaches 0 when it is fully in.
        QTRY_COMPARE(drawerSidebar->mapTo(&shell, QPoint(0, 0)).x(), 0);

        clickEntry(drawerSidebar, 8);
        // Closing is likewise reported at once, before the slide out has ended.
        QVERIFY(!shell.isDrawerOpen());
        QCOMPARE(shell.selectedIndex(), 8);
        QCOMPARE(shell.topBarTitle(), QStringLiteral("Resume du jour"));
        QVERIFY(qobject_cast<DailySummaryScreen *>(shell.currentScreen()));
        // It slides away and stops covering the screen.
        QTRY_VERIFY(!drawerSidebar->parentWidget()->isVisible());
        // Both sidebars agree on the selection.
        QCOMPARE(shell.sidebar()->selectedIndex(), 8);
        QCOMPARE(drawerSidebar->selectedIndex(), 8);
    }

    // A screen-reader user opens the drawer with its button and chooses a section from the list.
    void drawerWorksThroughAccessibility()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 900);
        QAccessibleInterface *opener = WidgetDriver::findAccessible(&shell, QStringLiteral("Menu"));
        QVERIFY(opener);
        QCOMPARE(opener->role(), QAccessible::Button);
        // The closed drawer's entries are hidden from assistive technology.
        QVERIFY(!WidgetDriver::findAccessible(&shell, QStringLiteral("Inventaire"), QAccessible::ListItem));

        QVERIFY(WidgetDriver::pressAccessible(opener));
        // Polled, because an accessible press need not take effect before the call returns.
        QTRY_VERIFY(shell.isDrawerOpen());
        QAccessibleInterface *entry
            = WidgetDriver::findAccessible(&shell, QStringLiteral("Inventaire"), QAccessible::ListItem);
        QVERIFY(entry);
        QVERIFY(WidgetDriver::pressAccessible(entry));
        QVERIFY(!shell.isDrawerOpen());
        QCOMPARE(shell.selectedIndex(), 3);
        QCOMPARE(shell.topBarTitle(), QStringLiteral("Inventaire"));
    }

    void drawerClosesOnTheScrimAndWhenTheWindowGrows()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 900);
        shell.openDrawer();
        QTRY_COMPARE(shell.drawerSidebar()->mapTo(&shell, QPoint(0, 0)).x(), 0);
        // The drawer is the parent of its sidebar and covers more than it: what lies to the right
        // of the sidebar is the scrim.
        auto *drawer = qobject_cast<NavigationDrawer *>(shell.drawerSidebar()->parentWidget());
        QVERIFY(drawer);
        // 100 px past the sidebar's edge, so the click lands on the scrim and not on an entry. It
        // closes the drawer and leaves the selection at 0.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(AppSidebar::kWidth + 100, 300));
        QVERIFY(!shell.isDrawerOpen());
        QCOMPARE(shell.selectedIndex(), 0);

        shell.openDrawer();
        QVERIFY(shell.isDrawerOpen());
        // 1200 is above the 980 breakpoint, so the shell leaves the compact layout and has to
        // close the drawer by itself.
        shell.resize(1200, 760);
        QTRY_VERIFY(!shell.isCompact());
        QVERIFY(!shell.isDrawerOpen());
        QVERIFY(!drawer->isVisible());
    }

    void drawerOnlyOpensInTheCompactLayout()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 1280);
        // At 1280 the sidebar is already in view, so the request must be ignored.
        shell.openDrawer();
        QVERIFY(!shell.isDrawerOpen());
    }

    void leavingASectionDiscardsItsScreen()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 1280);
        // A QPointer turns null when its widget is destroyed, which is how the test sees that the
        // old screen is really gone and not merely hidden.
        QPointer<QWidget> firstHome = loadedHome(shell);
        QVERIFY(firstHome);

        // The starting point for the comparison below: no order today, so the count must go from 0
        // to 1.
        QCOMPARE(qobject_cast<AdminHomeScreen *>(firstHome.data())->cards().at(0)->value(), QStringLiteral("0"));

        clickEntry(shell.sidebar(), 6);
        QPointer<QWidget> orders = shell.currentScreen();
        QTRY_VERIFY(firstHome.isNull());

        // An order is paid while another section is shown.
        SqliteConnection &db = m_app->database.database();
        const qint64 table = db.insert(QStringLiteral("INSERT INTO tables (name, qr_token) VALUES ('T9', 'shell-t9')"));
        // Accepted and dated now, so it belongs to today's count; its pending service status does
        // not matter for that card.
        db.insert(QStringLiteral("INSERT INTO orders (order_number, table_id, order_date, service_status, "
                                 "payment_status, subtotal, total) VALUES ('CMD-SHELL-1', ?, ?, 'pending', "
                                 "'accepted', 2500, 2500)"),
            {table, nowTimestampText()});

        clickEntry(shell.sidebar(), 0);
        auto *secondHome = qobject_cast<AdminHomeScreen *>(shell.currentScreen());
        QVERIFY(secondHome);
        // A fresh screen: it queries its data again.
        QVERIFY(secondHome->isLoading());
        QTRY_VERIFY(orders.isNull());
        QTRY_VERIFY(!secondHome->isLoading());
        QCOMPARE(secondHome->cards().at(0)->value(), QStringLiteral("1"));

        // The database is shared with the other tests, and this one itself starts from a count of
        // 0.
        db.execute(QStringLiteral("DELETE FROM orders WHERE order_number = 'CMD-SHELL-1'"));
    }

    void selectingTheCurrentSectionChangesNothing()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 1280);
        QPointer<QWidget> home = loadedHome(shell);
        clickEntry(shell.sidebar(), 0);
        // Runs the event loop for a moment, so that a deferred deletion of the screen, if one had
        // been requested, would happen before the check.
        QTest::qWait(20);
        QVERIFY(!home.isNull());
        QCOMPARE(shell.currentScreen(), home.data());
    }

    // The home's grid follows the window's width, not the width left beside the sidebar.
    void homeCardsPerRowFollowTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addRow("1099 px") << 1099 << 2;
        // At 1100 the home itself is narrower than the window by the sidebar's width, yet it must
        // still show four columns.
        QTest::addRow("1100 px") << 1100 << 4;
        QTest::addRow("900 px, compact") << 900 << 2;
    }

    void homeCardsPerRowFollowTheWindow()
    {
        QFETCH(int, width);
        QFETCH(int, columns);

        AdminShell shell(m_app->context());
        showAt(shell, width);
        AdminHomeScreen *home = loadedHome(shell);
        QVERIFY(home);
        QCOMPARE(home->cardColumns(), columns);
        const QList<TotalSummaryCard *> cards = home->cards();
        QCOMPARE(cards.size(), 4);
        QTRY_VERIFY(cards.at(0)->width() > 0);
        QCOMPARE(cards.at(1)->y(), cards.at(0)->y());
        // Both directions are checked: the last card is level with the first only with four
        // columns, and the third card is lower only with two.
        QCOMPARE(cards.at(3)->y() == cards.at(0)->y(), columns == 4);
        QCOMPARE(cards.at(2)->y() > cards.at(0)->y(), columns == 2);
        for (const TotalSummaryCard *card : cards)
            QVERIFY2(card->height() <= std::ceil(card->width() / 1.5) + 1, "never narrower than 1.5 to 1");
    }

    // From 1100 px wide to 834 px compact (with a scroll bar), the grid keeps the same width but changes from one row
    // to two: it must grow, not leave the second row under the welcome card.
    void gridGrowsWhenItsRowsDoubleAtTheSameWidth()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 1100);
        AdminHomeScreen *home = loadedHome(shell);
        QVERIFY(home);
        // The cards are direct children of the grid, so any card's parent gives access to it.
        QWidget *grid = home->cards().at(0)->parentWidget();
        QTRY_VERIFY(grid->height() > 0);
        const int width = grid->width();
        const int oneRow = grid->height();

        shell.resize(834, 760);
        QTRY_COMPARE(home->cardColumns(), 2);
        // The case is only meaningful if the width is unchanged: the new height must then come
        // from the change of columns alone.
        QTRY_COMPARE(grid->width(), width);
        // Two rows and the gap between them: if one row was 180 px high, the grid must now exceed
        // 360.
        QTRY_VERIFY(grid->height() > oneRow * 2);
        // QRect::bottom() is the last row of pixels inside, so a card at y 200 and 160 high ends
        // at 359 and just fits a grid of 360.
        QVERIFY(home->cards().at(3)->geometry().bottom() < grid->height());
    }

    // The figure cards of the home and of the daily summary show their titles and subtitles whole at the
    // usual window sizes, down to the narrowest window that puts four of them on a row, in cards that keep
    // their proportions.
    void figureCardsShowTheirTextsWhole_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<qreal>("ratio");

        const QList<std::pair<const char *, QSize>> windows
            = {{"1280x800", QSize(1280, 800)}, {"900x700", QSize(900, 700)}, {"1100x800", QSize(1100, 800)}};
        for (const auto &[name, size] : windows) {
            // Each window size is tried with both sections, and each section has its own width to
            // height ratio: 1.5 for the home, 1.45 for the daily summary.
            QTest::addRow("home, %s", name) << 0 << size << 1.5;
            QTest::addRow("daily summary, %s", name) << 8 << size << 1.45;
        }
    }

    void figureCardsShowTheirTextsWhole()
    {
        QFETCH(int, section);
        QFETCH(QSize, window);
        QFETCH(qreal, ratio);

        AdminShell shell(m_app->context());
        shell.resize(window);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // For section 0 this selects the home that is already shown; for 8 it replaces it with the
        // daily summary.
        shell.selectSection(section);
        auto *screen = qobject_cast<DataScreen *>(shell.currentScreen());
        QVERIFY(screen);
        QVERIFY(QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000));
        const auto *home = qobject_cast<AdminHomeScreen *>(screen);
        const auto *summary = qobject_cast<DailySummaryScreen *>(screen);
        // Exactly one of the two casts succeeds, as the data rows hold only sections 0 and 8.
        const QList<TotalSummaryCard *> cards = home ? home->cards() : summary->cards();
        QCOMPARE(cards.size(), 4);
        QTRY_VERIFY(cards.at(0)->width() > 0);
        // Having a width is not enough here: the heights must have settled too before they are
        // compared.
        QTest::qWait(50);
        // The cards of a row are as high as the one needing most.
        QMap<int, int> rowContent;
        // Cards with the same y form a row, and the largest need in the row is kept: needs of 120
        // and 138 give 138 for both. A missing key reads as 0, so the first card sets the value.
        // This pass must be complete before any card is judged.
        for (const TotalSummaryCard *card : cards)
            rowContent[card->y()] = qMax(rowContent.value(card->y()), card->heightForWidth(card->width()));
        for (const TotalSummaryCard *card : cards) {
            // The ratio's height, but never more than a little room below the lines: two cards on a row
            // of a narrow window stay the height of their figures.
            const int content = rowContent.value(card->y());
            // At ratio 1.5 a card 240 wide aims for 160. If the content needs 170, the result is
            // 170; if it needs 100, the result is 160 or 100 plus the allowed room, whichever is
            // smaller.
            const int expected = qMax(content,
                qMin(int(std::ceil(card->width() / ratio)), content + TotalSummaryCard::kMaxRoomBeyondContent));
            QVERIFY2(qAbs(card->height() - expected) <= 1,
                qPrintable(QStringLiteral("%1: %2 px high, %3 expected (content %4)")
                               .arg(card->title())
                               .arg(card->height())
                               .arg(expected)
                               .arg(content)));
            // The upper limit is checked again without the 1 px of tolerance allowed above.
            QVERIFY2(card->height() <= content + TotalSummaryCard::kMaxRoomBeyondContent, qPrintable(card->title()));
            for (const QLabel *label : {card->titleLabel(), card->subtitleLabel()}) {
                QVERIFY(label->isVisible());
                const QString problem = cutShort(label, card);
                QVERIFY2(problem.isEmpty(), qPrintable(problem));
            }
        }
    }

    // Every section can be chosen without scrolling the sidebar, on the common laptop screens and in
    // the drawer of a narrow window: each row lies whole inside what the sidebar shows, and assistive
    // technology finds it by its label, not off screen.
    void everySectionInSight_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1280x800") << QSize(1280, 800);
        QTest::addRow("1366x768") << QSize(1366, 768);
        // 900 is below 980, so this row goes through the drawer instead of the fixed sidebar.
        QTest::addRow("drawer at 900x700") << QSize(900, 700);
    }
    void everySectionInSight()
    {
        QFETCH(QSize, window);

        AdminShell shell(m_app->context());
        shell.resize(window);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        AppSidebar *sidebar = shell.sidebar();
        if (shell.isCompact()) {
            shell.openDrawer();
            QTRY_VERIFY(shell.isDrawerOpen());
            sidebar = shell.drawerSidebar();
            // Fully slid in.
            QTRY_COMPARE(sidebar->mapTo(&shell, QPoint(0, 0)).x(), 0);
        }
        QVERIFY(sidebar->isVisible());
        QCOMPARE(sidebar->count(), shell.sections().size());
        // The child under the first entry is taken as the surface that holds the rows. Its visible
        // region is cut to what its parents show, which the sidebar's own rectangle would not
        // reveal.
        QWidget *rows = sidebar->childAt(sidebar->entryRect(0).center());
        QVERIFY(rows);
        const QRect shownSidebar(sidebar->mapTo(&shell, QPoint(0, 0)), sidebar->size());
        for (int i = 0; i < sidebar->count(); ++i) {
            const QString label = shell.sections().at(i).label;
            const QRect row = sidebar->entryRect(i);
            const QRect inRows(rows->mapFrom(sidebar, row.topLeft()), row.size());
            // Equal only if no part of the row is clipped: a row 44 px high with 10 px scrolled
            // out leaves 34 and fails.
            QVERIFY2(rows->visibleRegion().intersected(inRows) == QRegion(inRows),
                qPrintable(label + QStringLiteral(" is not whole in sight")));
            // The same row in the shell's coordinates, to make sure that the sidebar itself does
            // not reach beyond the window.
            const QRect inShell(sidebar->mapTo(&shell, row.topLeft()), row.size());
            QVERIFY2(shownSidebar.contains(inShell) && shell.rect().contains(inShell), qPrintable(label));
            QAccessibleInterface *entry = findAccessible(sidebar, label, QAccessible::ListItem);
            QVERIFY2(entry, qPrintable(label));
            QVERIFY2(!entry->state().offscreen, qPrintable(label + QStringLiteral(" is off screen")));
            // Accessible rectangles are in screen coordinates, so the corner is mapped back into
            // the shell before the comparison.
            QVERIFY(shell.rect().contains(QRect(shell.mapFromGlobal(entry->rect().topLeft()), entry->rect().size())));
        }
    }

    void resizingAcrossTheBreakpointRelaysOutWithoutQuerying()
    {
        AdminShell shell(m_app->context());
        showAt(shell, 1280);
        AdminHomeScreen *home = loadedHome(shell);
        QVERIFY(home);
        QCOMPARE(home->cardColumns(), 4);
        // Kept to prove that the card survives the resize: a rebuilt grid would hold other
        // objects, and this pointer would be null once the card was deleted.
        QPointer<TotalSummaryCard> firstCard = home->cards().at(0);

        // 1099 is just under the four-column width but well above 980, so the columns change while
        // the sidebar stays.
        shell.resize(1099, 760);
        QTRY_COMPARE(home->cards().at(2)->y() > home->cards().at(0)->y(), true);
        QCOMPARE(home->cardColumns(), 2);
        QCOMPARE(shell.currentScreen(), home);
        QCOMPARE(home->cards().at(0), firstCard.data());
        // A new query would show as loading; together with the same screen and the same card, this
        // shows that only the layout was redone.
        QVERIFY(!home->isLoading());
    }
};

QTEST_MAIN(TestAdminShell)
#include "tst_admin_shell.moc"
