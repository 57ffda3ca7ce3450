#include "widgets/lazy_card_column.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

constexpr int kCards = 200;
constexpr int kCardHeight = 100;
// Longer than half of a slice: a slice holds at most two such cards.
constexpr int kCardCostMs = 5;

// A page of a scroll area holding one column whose cards take kCardCostMs each to build, recording the
// order in which they were built.
struct SlowColumn {
    QScrollArea scroll;
    LazyCardColumn *column = nullptr;
    QList<int> built;

    SlowColumn()
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        column = new LazyCardColumn(10, page);
        layout->addWidget(column);
        layout->addStretch(1);
        scroll.setWidget(page);
        scroll.setWidgetResizable(true);
        scroll.resize(500, 600);
        column->setItems(kCards, [this](int index, QWidget *parent) -> QWidget * {
            QElapsedTimer cost;
            cost.start();
            while (cost.elapsed() < kCardCostMs) { }
            built.append(index);
            auto *card = new QLabel(QStringLiteral("Carte %1").arg(index), parent);
            card->setFixedHeight(kCardHeight);
            return card;
        });
        scroll.show();
    }

    // The cards that stand, wholly or partly, in the scroll area's view.
    QList<int> inView() const
    {
        const QRect view(column->mapFrom(scroll.viewport(), QPoint(0, 0)), scroll.viewport()->size());
        QList<int> indexes;
        for (int i = 0; i < column->count(); ++i) {
            const int top = i * (kCardHeight + 10);
            if (top <= view.bottom() && top + kCardHeight >= view.top())
                indexes.append(i);
        }
        return indexes;
    }
};

} // namespace

class TestLazyCardColumn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithAWindowOfCards()
    {
        SlowColumn page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.scroll));
        // Opening builds what the window shows at once, in order.
        const QList<int> shown = page.inView();
        QVERIFY(!shown.isEmpty());
        for (const int index : shown)
            QVERIFY2(page.column->widgetAt(index), qPrintable(QString::number(index)));
        QCOMPARE(page.built.first(), 0);
    }

    void jumpBuildsInSlicesWhatIsSeenFirst_data()
    {
        QTest::addColumn<double>("at");
        QTest::addRow("middle of the list") << 0.5;
        QTest::addRow("end of the list") << 1.0;
    }

    void jumpBuildsInSlicesWhatIsSeenFirst()
    {
        QFETCH(double, at);
        SlowColumn page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.scroll));
        QScrollBar *bar = page.scroll.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);

        // The jump itself builds one slice only, and it starts with cards the view shows.
        page.built.clear();
        bar->setValue(int(bar->maximum() * at));
        QVERIFY2(!page.built.isEmpty() && page.built.size() <= 2, qPrintable(QString::number(page.built.size())));
        const QList<int> target = page.inView();
        QVERIFY(target.contains(page.built.first()));

        // The following turns build the rest of the view, then its margins; nothing overlaps.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(target.begin(), target.end(),
                                     [&page](int index) { return page.column->widgetAt(index) != nullptr; }),
            5000);
        QTRY_VERIFY_WITH_TIMEOUT(page.column->widgetAt(target.first() - 1), 5000);
        for (int index : page.built.mid(0, target.size()))
            QVERIFY2(target.contains(index), qPrintable(QString::number(index)));
        QWidget *previous = nullptr;
        for (QWidget *card : page.column->createdWidgets()) {
            if (previous)
                QVERIFY(card->geometry().top() > previous->geometry().bottom());
            previous = card;
        }
    }
};

QTEST_MAIN(TestLazyCardColumn)
#include "tst_lazy_card_column.moc"
