/*
 * Drives the sidebar by mouse, keyboard and accessibility actions, and checks the entrySelected
 * signal, the painted highlight and the accessible list. A tap only emits the signal with a row
 * index; the highlight moves when setSelectedIndex is called. Rows are painted, not widgets of
 * their own, so the tests locate them through entryRect and read their colour from a grabbed
 * image. The colours depend on the theme, which initTestCase applies before the other slots run.
 */
#include "support/widget_driver.h"
#include "widgets/app_sidebar.h"
#include "widgets/theme.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QList<AdminSection> sections()
{
    QList<AdminSection> list;
    for (const char *label : {"Accueil", "Categories", "Produits", "Inventaire", "Tables"})
        list.append({QString::fromLatin1(label), AppIcon::Dashboard, nullptr});
    return list;
}

void clickAt(QWidget *root, const QPoint &point)
{
    // childAt gives the widget under the point, and the click needs coordinates local to it, hence
    // mapFrom. A failed check leaves only this helper; the calling test goes on.
    QWidget *target = root->childAt(point);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(root, point));
}

// The colour painted at the left padding of a row, where only the row's background shows.
QColor rowBackground(AppSidebar &sidebar, int index)
{
    // grab paints the sidebar as it is at this instant, so a call during the slide sees an
    // intermediate frame.
    const QImage image = sidebar.grab().toImage();
    const QRect row = sidebar.entryRect(index);
    return image.pixelColor(row.left() + 6, row.center().y());
}

} // namespace

using namespace WidgetDriver;

class TestAppSidebar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }

    void tappingARowReportsItsIndex()
    {
        AppSidebar sidebar(sections(), 0);
        sidebar.resize(AppSidebar::kWidth, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QSignalSpy selected(&sidebar, &AppSidebar::entrySelected);

        clickAt(&sidebar, sidebar.entryRect(2).center());
        // Two pixels inside the corner: the row responds near its edge too, not just at its
        // centre.
        clickAt(&sidebar, sidebar.entryRect(4).topLeft() + QPoint(2, 2));
        // Between two rows, nothing is tapped.
        clickAt(&sidebar, QPoint(sidebar.width() / 2, sidebar.entryRect(1).bottom() + 2));
        // Three clicks, two signals: the one in the gap adds nothing.
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.at(0).at(0).toInt(), 2);
        QCOMPARE(selected.at(1).at(0).toInt(), 4);
        // The owner moves the highlight, not the tap itself.
        QCOMPARE(sidebar.selectedIndex(), 0);
    }

    void keyboardChoosesARow()
    {
        AppSidebar sidebar(sections(), 1);
        sidebar.resize(AppSidebar::kWidth, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        // Keys go to the child that holds the rows, found here through a point in row 0, because
        // that child takes the keyboard focus.
        QWidget *rows = sidebar.childAt(sidebar.entryRect(0).center());
        QSignalSpy selected(&sidebar, &AppSidebar::entrySelected);
        rows->setFocus(Qt::TabFocusReason);
        // Starting from the selected row 1, two steps down reach row 3. Moving alone emits
        // nothing, so the single signal comes from Return.
        QTest::keyClick(rows, Qt::Key_Down);
        QTest::keyClick(rows, Qt::Key_Down);
        QTest::keyClick(rows, Qt::Key_Return);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), 3);
    }

    void highlightSlidesToTheNewRow()
    {
        AppSidebar sidebar(sections(), 0);
        sidebar.resize(AppSidebar::kWidth, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        // A newly shown sidebar has its highlight in place at once, with no slide to wait for.
        QCOMPARE(rowBackground(sidebar, 0).rgb(), Theme::amber().rgb());

        sidebar.setSelectedIndex(3);
        QCOMPARE(sidebar.selectedIndex(), 3);
        // Still on its way right after the change, in place after the 200 ms of the animation.
        QVERIFY(rowBackground(sidebar, 3).rgb() != Theme::amber().rgb());
        // Grabs again until the colour matches, for at most 1000 ms, so a slow run has room beyond
        // the length of the animation.
        QTRY_COMPARE_WITH_TIMEOUT(rowBackground(sidebar, 3).rgb(), Theme::amber().rgb(), 1000);
        QVERIFY(rowBackground(sidebar, 0).rgb() != Theme::amber().rgb());
    }

    // The painted rows reach assistive technology as a list of items named by their labels, the
    // current section marked selected, each where it is drawn.
    void entriesAreAccessibleListItems()
    {
        AppSidebar sidebar(sections(), 1);
        sidebar.resize(AppSidebar::kWidth, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));

        QAccessibleInterface *list = findAccessible(&sidebar, QStringLiteral("Sections"), QAccessible::List);
        QVERIFY(list);
        QCOMPARE(list->childCount(), sidebar.count());
        const QList<AdminSection> expected = sections();
        for (int i = 0; i < expected.size(); ++i) {
            QAccessibleInterface *entry = list->child(i);
            QVERIFY(entry);
            QCOMPARE(entry->role(), QAccessible::ListItem);
            QCOMPARE(entry->text(QAccessible::Name), expected.at(i).label);
            QCOMPARE(entry->state().selected, i == 1);
            QVERIFY(entry->state().selectable);
            QCOMPARE(list->indexOfChild(entry), i);
            QCOMPARE(entry->parent(), list);
            // Same node on every visit, so that a screen reader can keep hold of it.
            QCOMPARE(list->child(i), entry);
            // entryRect is in sidebar coordinates while accessible rectangles are in screen
            // coordinates, so the corner is mapped before comparing.
            const QRect drawn(sidebar.mapToGlobal(sidebar.entryRect(i).topLeft()), sidebar.entryRect(i).size());
            QCOMPARE(entry->rect(), drawn);
            // The reverse path: a screen point inside the drawn row has to lead back to the same
            // entry.
            QCOMPARE(list->childAt(drawn.center().x(), drawn.center().y()), entry);
        }
        // In a walk of the whole sidebar, the five labels must follow one another in row order.
        QCOMPARE(accessibleNames(&sidebar).mid(accessibleNames(&sidebar).indexOf(QStringLiteral("Accueil")), 5),
            QStringList({"Accueil", "Categories", "Produits", "Inventaire", "Tables"}));

        // list was fetched before this change and is read again after it: the selected state has
        // to move from entry 1 to entry 3 without a new lookup.
        sidebar.setSelectedIndex(3);
        QVERIFY(!list->child(1)->state().selected);
        QVERIFY(list->child(3)->state().selected);
    }

    void entryActionsChooseTheSection_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("chosenAtOnce");
        QTest::addRow("press") << QAccessibleActionInterface::pressAction() << 3 << true;
        // Pressing the entry that is already current still emits, with index 0.
        QTest::addRow("press on the current entry") << QAccessibleActionInterface::pressAction() << 0 << true;
        // Focus only moves the keyboard to the row; Enter then chooses it.
        QTest::addRow("focus, then Enter") << QAccessibleActionInterface::setFocusAction() << 2 << false;
    }

    void entryActionsChooseTheSection()
    {
        QFETCH(QString, action);
        QFETCH(int, index);
        QFETCH(bool, chosenAtOnce);
        AppSidebar sidebar(sections(), 0);
        sidebar.resize(AppSidebar::kWidth, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        QSignalSpy selected(&sidebar, &AppSidebar::entrySelected);

        QAccessibleInterface *entry = findAccessible(&sidebar, sections().at(index).label, QAccessible::ListItem);
        QVERIFY(entry && entry->actionInterface());
        entry->actionInterface()->doAction(action);
        if (!chosenAtOnce) {
            QCOMPARE(selected.size(), 0);
            QVERIFY(entry->state().focused);
            // Entries are not widgets, so the key has to be sent to the widget that holds the
            // focus, which then chooses its focused row.
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(entry->parent()->focusChild(), entry);
            QTest::keyClick(focused, Qt::Key_Return);
        }
        // Both ways end in exactly one signal, so focusing and then pressing Enter must not report
        // the row twice.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), index);
    }
};

QTEST_MAIN(TestAppSidebar)
#include "tst_app_sidebar.moc"
