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
    QWidget *target = root->childAt(point);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(root, point));
}

// The colour painted at the left padding of a row, where only the row's background shows.
QColor rowBackground(AppSidebar &sidebar, int index)
{
    const QImage image = sidebar.grab().toImage();
    const QRect row = sidebar.entryRect(index);
    return image.pixelColor(row.left() + 6, row.center().y());
}

} // namespace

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
        clickAt(&sidebar, sidebar.entryRect(4).topLeft() + QPoint(2, 2));
        // Between two rows, nothing is tapped.
        clickAt(&sidebar, QPoint(sidebar.width() / 2, sidebar.entryRect(1).bottom() + 2));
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
        QWidget *rows = sidebar.childAt(sidebar.entryRect(0).center());
        QSignalSpy selected(&sidebar, &AppSidebar::entrySelected);
        rows->setFocus(Qt::TabFocusReason);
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
        QCOMPARE(rowBackground(sidebar, 0).rgb(), Theme::amber().rgb());

        sidebar.setSelectedIndex(3);
        QCOMPARE(sidebar.selectedIndex(), 3);
        // Still on its way right after the change, in place after the 200 ms of the animation.
        QVERIFY(rowBackground(sidebar, 3).rgb() != Theme::amber().rgb());
        QTRY_COMPARE_WITH_TIMEOUT(rowBackground(sidebar, 3).rgb(), Theme::amber().rgb(), 1000);
        QVERIFY(rowBackground(sidebar, 0).rgb() != Theme::amber().rgb());
    }
};

QTEST_MAIN(TestAppSidebar)
#include "tst_app_sidebar.moc"
