/*
 * Checks how ElidedLabel fits a text into a fixed width of 130: shown whole, shrunk down to a
 * minimum pixel size, or cut with an ellipsis.
 */
#include "widgets/elided_label.h"
#include "widgets/theme.h"

#include <QTest>

class TestElidedLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutsOnlyWhatDoesNotFit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minimumPixelSize");
        QTest::addColumn<bool>("whole");

        QTest::addRow("fits as it is") << "0" << 0 << true;
        QTest::addRow("too long, cut") << "Commandes payées enregistrées aujourd'hui" << 0 << false;
        // Cut at 26, but whole once the label may shrink towards 14.
        QTest::addRow("too long at full size, fits once smaller") << "125 000 MGA" << 14 << true;
        QTest::addRow("too long even at the smallest size") << "1 234 567 890 123 MGA" << 20 << false;
    }

    void cutsOnlyWhatDoesNotFit()
    {
        QFETCH(QString, text);
        QFETCH(int, minimumPixelSize);
        QFETCH(bool, whole);

        ElidedLabel label(text);
        label.setFont(Theme::font(26, QFont::ExtraBold));
        label.setMinimumPixelSize(minimumPixelSize);
        // Sized after the font is set, because sizeHint() depends on it.
        label.resize(130, label.sizeHint().height());
        label.show();

        const QString shown = label.displayedText();
        QCOMPARE(shown == text, whole);
        // The tooltip carries the full text only when the label shows less than that.
        QCOMPARE(label.toolTip(), whole ? QString() : text);
        if (!whole)
            QVERIFY(shown.endsWith(QChar(0x2026)));
    }
};

QTEST_MAIN(TestElidedLabel)
#include "tst_elided_label.moc"
