/*
 * Checks the rectangles CardGridLayout gives its cards at a chosen width, without showing a
 * window. Both tests build a grid with columns of at most 360, a width-to-height ratio of 0.9 and
 * gaps of 16, ask heightForWidth() for the height, then pass it to setGeometry(), which places the
 * cards. The data rows sit on the widths and content heights where the column count or a row's
 * height changes.
 */
#include "widgets/card_grid_layout.h"

#include <QTest>
#include <QWidget>

namespace {

// A card whose content needs at least `contentHeight` pixels whatever its width.
QWidget *card(QWidget *parent, int contentHeight)
{
    auto *widget = new QWidget(parent);
    widget->setMinimumSize(100, contentHeight);
    return widget;
}

} // namespace

class TestCardGridLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Columns at most 360 wide sharing the width, 16 apart; cards width / 0.9 high unless their content
    // needs more, the row as high as its highest card.
    void placesCardsInRowsThatFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("contentHeights");
        QTest::addColumn<QList<QRect>>("expected");

        // 2 * 360 + 16 = 736 fills the width exactly. Cards are 360 / 0.9 = 400 high, so the
        // second row starts at 400 + 16 = 416.
        QTest::addRow("exactly two columns of 360")
            << 736 << QList<int> {10, 10, 10}
            << QList<QRect> {QRect(0, 0, 360, 400), QRect(376, 0, 360, 400), QRect(0, 416, 360, 400)};
        // (737 - 2 * 16) / 3 = 235 wide, and 235 / 0.9 = 261.1 is rounded up to 262.
        QTest::addRow("one pixel more needs a third, narrower column")
            << 737 << QList<int> {10, 10, 10}
            << QList<QRect> {QRect(0, 0, 235, 262), QRect(251, 0, 235, 262), QRect(502, 0, 235, 262)};
        QTest::addRow("narrow window, one column")
            << 300 << QList<int> {10, 10} << QList<QRect> {QRect(0, 0, 300, 334), QRect(0, 350, 300, 334)};
        QTest::addRow("content taller than the ratio raises its whole row")
            << 736 << QList<int> {10, 450, 10}
            << QList<QRect> {QRect(0, 0, 360, 450), QRect(376, 0, 360, 450), QRect(0, 466, 360, 400)};
    }
    void placesCardsInRowsThatFit()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, contentHeights);
        QFETCH(QList<QRect>, expected);

        QWidget grid;
        auto *layout = new CardGridLayout(&grid, 360, 0.9, 16);
        QList<QWidget *> cards;
        for (int height : contentHeights) {
            cards.append(card(&grid, height));
            layout->addWidget(cards.last());
        }
        const int height = layout->heightForWidth(width);
        // QRect::bottom() is top + height - 1, hence the + 1: the first data row gives 416 + 400 =
        // 816.
        QCOMPARE(height, expected.last().bottom() + 1);
        layout->setGeometry(QRect(0, 0, width, height));
        for (qsizetype i = 0; i < cards.size(); ++i)
            QCOMPARE(cards.at(i)->geometry(), expected.at(i));
    }

    void hiddenCardsTakeNoPlace()
    {
        QWidget grid;
        auto *layout = new CardGridLayout(&grid, 360, 0.9, 16);
        QWidget *hidden = card(&grid, 10);
        QWidget *shown = card(&grid, 10);
        layout->addWidget(hidden);
        layout->addWidget(shown);
        // The grid is never shown, so neither card is visible; the explicit hide() is what sets
        // this one apart.
        hidden->hide();
        layout->setGeometry(QRect(0, 0, 736, layout->heightForWidth(736)));
        QCOMPARE(shown->geometry(), QRect(0, 0, 360, 400));
    }
};

QTEST_MAIN(TestCardGridLayout)
#include "tst_card_grid_layout.moc"
