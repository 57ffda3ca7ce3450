#include "widgets/theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The rows of the rectangle holding pixels of the arrow's colour, each as its count of such pixels,
// top to bottom (empty rows left out).
QList<int> arrowRows(const QImage &image, const QRect &area)
{
    const QColor ink = Theme::onSurfaceVariant();
    QList<int> rows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int count = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - ink.red()) + qAbs(pixel.green() - ink.green()) + qAbs(pixel.blue() - ink.blue())
                < 90)
                ++count;
        }
        if (count > 0)
            rows << count;
    }
    return rows;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }

    // Manrope must really be found on the machine, not silently replaced by a fallback family.
    void textIsSetInManrope()
    {
        QLabel label(QStringLiteral("Vue d'ensemble"));
        QCOMPARE(QFontInfo(label.font()).family(), QStringLiteral("Manrope"));
        QCOMPARE(QFontInfo(Theme::font(30, QFont::ExtraBold)).family(), QStringLiteral("Manrope"));
        QCOMPARE(Theme::font(30).pixelSize(), 30);
    }

    void pageAndSeedColours()
    {
        QCOMPARE(qApp->palette().color(QPalette::Window).rgba(), 0xFFF4F1EAu);
        QCOMPARE(Theme::primary().rgba(), 0xFF2C6E49u);
        // The scheme keeps the seed's hue in its containers and reads light text on dark roles.
        QCOMPARE(Theme::primaryContainer().hslHue(), Theme::primary().hslHue());
        QVERIFY(Theme::primaryContainer().lightness() > 200);
        QVERIFY(Theme::onSurface().lightness() < 50);
        QVERIFY(Theme::sidebar().lightness() < Theme::primary().lightness());
    }

    // Every colour role named in the stylesheet is resolved; an unknown one would leave an "@" behind.
    void styleSheetIsFullyResolved()
    {
        const QString sheet = Theme::styleSheet();
        QVERIFY2(!sheet.contains(QLatin1Char('@')), qPrintable(sheet));
        QVERIFY(sheet.contains(Theme::primary().name()));
        QPushButton button(QStringLiteral("Enregistrer"));
        button.ensurePolished();
        QCOMPARE(button.palette().color(QPalette::Button).rgb(), Theme::primary().rgb());
    }

    // The arrows of every spin box (the page setup's margins, the calendar's year) are drawn by the
    // application's style sheet as small triangles, up above down, inside the field, not as stray lines.
    void spinBoxArrowsAreTriangles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("spin box") << "spin";
        QTest::addRow("decimal spin box") << "double";
        QTest::addRow("calendar's year") << "calendar";
    }
    void spinBoxArrowsAreTriangles()
    {
        QFETCH(QString, kind);

        QWidget window;
        auto *column = new QVBoxLayout(&window);
        QAbstractSpinBox *spin = nullptr;
        if (kind == QLatin1String("calendar")) {
            auto *calendar = new QCalendarWidget;
            column->addWidget(calendar);
            window.resize(420, 320);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto *yearButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
            QVERIFY(yearButton);
            QTest::mouseClick(yearButton, Qt::LeftButton);
            spin = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
            QVERIFY(spin);
            QTRY_VERIFY(spin->isVisible());
        } else {
            spin = kind == QLatin1String("spin") ? static_cast<QAbstractSpinBox *>(new QSpinBox)
                                                 : static_cast<QAbstractSpinBox *>(new QDoubleSpinBox);
            // Halfway, so that both arrows can be pressed.
            if (auto *whole = qobject_cast<QSpinBox *>(spin))
                whole->setValue(50);
            else
                qobject_cast<QDoubleSpinBox *>(spin)->setValue(50);
            column->addWidget(spin);
            window.resize(240, 80);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        spin->clearFocus();
        QTest::qWait(20);
        const QImage image = spin->grab().toImage();
        // The buttons' strip at the right, inside the rounded border: the up arrow in its upper half, the
        // down arrow in its lower half.
        const QRect strip(spin->width() - 32, 4, 28, spin->height() - 8);
        const QRect up(strip.topLeft(), QSize(strip.width(), strip.height() / 2));
        const QRect down(QPoint(strip.left(), up.bottom() + 1), strip.bottomRight());
        const QList<int> upRows = arrowRows(image, up.intersected(image.rect()));
        const QList<int> downRows = arrowRows(image, down.intersected(image.rect()));
        const auto describe = [](const QList<int> &rows) {
            QStringList parts;
            for (int count : rows)
                parts << QString::number(count);
            return parts.join(u',');
        };
        QVERIFY2(upRows.size() >= 3 && upRows.size() <= 8, qPrintable(describe(upRows)));
        QVERIFY2(downRows.size() >= 3 && downRows.size() <= 8, qPrintable(describe(downRows)));
        // Pointing up: narrow at the top, wide at the bottom; down the other way; never a line as wide as
        // the button.
        QVERIFY2(upRows.first() < upRows.last(), qPrintable(describe(upRows)));
        QVERIFY2(downRows.first() > downRows.last(), qPrintable(describe(downRows)));
        for (int count : upRows + downRows)
            QVERIFY2(count < up.width() - 4, qPrintable(describe(upRows) + u'/' + describe(downRows)));
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
