#include "widgets/theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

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
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
