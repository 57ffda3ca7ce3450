/*
 * Checks the message bar that a window shows for successes and failures: its text and kind, where
 * it stands, how it avoids the control it speaks of and how it goes away. The static show
 * functions take any widget, find its window and put the bar there; a later message reuses the
 * same bar. A success leaves after kDurationMs or on a click, while a failure stays until
 * dismissed. Geometry is compared in window coordinates, since the bar is a direct child of the
 * window.
 */
#include "common/errors.h"
#include "support/widget_driver.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace WidgetDriver;

class TestMessageBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTextAndKind_data()
    {
        QTest::addColumn<bool>("failure");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<MessageBar::Kind>("kind");

        QTest::addRow("success") << false << QStringLiteral("Catégorie enregistrée.") << MessageBar::Kind::Success;
        // The expected text differs from the sentence thrown: showing a StateError puts "Bad
        // state: " in front of it.
        QTest::addRow("business refusal")
            << true << QStringLiteral("Bad state: Impossible de supprimer cette catégorie.") << MessageBar::Kind::Error;
    }

    void showsTextAndKind()
    {
        QFETCH(bool, failure);
        QFETCH(QString, expected);
        QFETCH(MessageBar::Kind, kind);

        QWidget window;
        window.resize(900, 600);
        auto *child = new QWidget(&window);
        window.show();
        // Null before the first message: the bar is created on demand, not with the window.
        QVERIFY(!MessageBar::of(child));

        MessageBar *bar = failure
            ? MessageBar::showError(child, StateError(QStringLiteral("Impossible de supprimer cette catégorie.")))
            : MessageBar::showSuccess(child, expected);
        QCOMPARE(MessageBar::of(child), bar);
        // The bar belongs to the top-level window although a child was given, so it is not clipped
        // to that child's area.
        QCOMPARE(bar->parentWidget(), &window);
        QCOMPARE(bar->text(), expected);
        QCOMPARE(bar->kind(), kind);
        QVERIFY(bar->isShowing());
        // At the bottom of the window, inside it.
        QVERIFY(window.rect().contains(bar->geometry()));
        // In a window 600 high, the bar's lower edge must lie below 540.
        QVERIFY(bar->geometry().bottom() > window.height() - 60);

        // Assistive technology reads the text while it shows.
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(node->text(QAccessible::Name), expected);
        QVERIFY(!node->state().invisible);
        const QLabel *label = bar->findChild<QLabel *>();
        // queryAccessibleInterface() takes a non-const QObject, hence the cast. The label is
        // checked as well as the bar because a reader may land on either.
        QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QLabel *>(label))->text(QAccessible::Name), expected);
    }

    void aNewMessageReplacesTheShowingOne()
    {
        QWidget window;
        window.resize(900, 600);
        window.show();
        MessageBar *first = MessageBar::showError(&window, QStringLiteral("Échec."));
        MessageBar *second = MessageBar::showSuccess(&window, QStringLiteral("Réussi."));
        // The same object comes back, so a pointer kept from the first call now describes the
        // second message.
        QCOMPARE(first, second);
        QCOMPARE(window.findChildren<MessageBar *>().size(), 1);
        QCOMPARE(second->text(), QStringLiteral("Réussi."));
        QCOMPARE(second->kind(), MessageBar::Kind::Success);
    }

    // A success goes by itself once read; a failure waits until it is dismissed, by its close button
    // (found by its name) or a click.
    void successGoesFailureStays_data()
    {
        QTest::addColumn<MessageBar::Kind>("kind");
        QTest::addColumn<bool>("byClick");
        QTest::addRow("success") << MessageBar::Kind::Success << false;
        QTest::addRow("failure, closed by its button") << MessageBar::Kind::Error << false;
        QTest::addRow("failure, clicked away") << MessageBar::Kind::Error << true;
    }
    void successGoesFailureStays()
    {
        QFETCH(MessageBar::Kind, kind);
        QFETCH(bool, byClick);

        QWidget window;
        window.resize(900, 600);
        window.show();
        MessageBar *bar = kind == MessageBar::Kind::Success
            ? MessageBar::showSuccess(&window, QStringLiteral("Réussi."))
            : MessageBar::showError(&window, QStringLiteral("Échec."));
        // Both kinds must still be showing after two seconds, which requires kDurationMs to be
        // longer than that.
        QTest::qWait(2000);
        QVERIFY(bar->isShowing());
        if (kind == MessageBar::Kind::Success) {
            // Two seconds of the duration are already spent, so this limit leaves about four
            // seconds of slack for a slow machine.
            QTRY_VERIFY_WITH_TIMEOUT(!bar->isShowing(), MessageBar::kDurationMs + 2000);
            return;
        }
        // With the first wait this makes kDurationMs + 2500, well past the moment a success would
        // have gone.
        QTest::qWait(MessageBar::kDurationMs + 500);
        QVERIFY(bar->isShowing());
        if (byClick) {
            QTest::mouseClick(bar, Qt::LeftButton);
        } else {
            QAccessibleInterface *close = findAccessible(&window, QStringLiteral("Fermer le message"));
            QVERIFY(close);
            QVERIFY(pressAccessible(close));
        }
        QVERIFY(!bar->isShowing());
    }

    // The bar never covers what it speaks of: the control given as context or the one holding the
    // focus, wherever they stand; a whole page as context does not count.
    void neverCoversItsSubject_data()
    {
        QTest::addColumn<int>("subjectTop");
        QTest::addColumn<bool>("asContext");
        // The subject is 44 high in a window of 600: a top of 540 covers 540 to 583, inside the
        // bar's usual place, while a top of 40 ends at 83 and leaves the bar where it is.
        QTest::addColumn<bool>("atBottom"); // where the bar is expected

        QTest::addRow("subject at the top") << 40 << true << true;
        QTest::addRow("subject where the bar would stand") << 540 << true << false;
        QTest::addRow("focused control where the bar would stand") << 540 << false << false;
        QTest::addRow("subject in the middle of the band") << 500 << true << false;
        QTest::addRow("subject at the bottom edge") << 552 << true << false;
    }
    void neverCoversItsSubject()
    {
        QFETCH(int, subjectTop);
        QFETCH(bool, asContext);
        QFETCH(bool, atBottom);

        QWidget window;
        window.resize(900, 600);
        auto *page = new QWidget(&window);
        page->setGeometry(window.rect());
        auto *subject = new QPushButton(QStringLiteral("Modifier le délai"), page);
        subject->setGeometry(360, subjectTop, 180, 44);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        subject->setFocus();
        // Only the row without a context depends on focus, which arrives once the window is
        // active; the other rows need not wait for it.
        if (!asContext)
            QTRY_VERIFY(subject->hasFocus());

        MessageBar *bar = MessageBar::showError(asContext ? static_cast<QWidget *>(subject) : page,
            QStringLiteral("Bad state: Un message assez long pour tenir sur une ligne entière de la barre."));
        // Lets pending layout and move events run before the position is read.
        QCoreApplication::processEvents();
        const QRect placed = bar->geometry();
        // The button's own geometry is relative to the page, so it is mapped to the window to be
        // comparable with the bar's.
        const QRect kept(subject->mapTo(&window, QPoint(0, 0)), subject->size());
        QVERIFY2(!placed.intersects(kept),
            qPrintable(QStringLiteral("bar %1,%2 %3x%4")
                           .arg(placed.x())
                           .arg(placed.y())
                           .arg(placed.width())
                           .arg(placed.height())));
        QVERIFY(window.rect().contains(placed));
        QCOMPARE(placed.bottom() > window.height() - 60, atBottom);
    }

    // A list reloaded after the change shows the row the message speaks of only later: pointed at it,
    // the bar moves off it.
    void movesOffASubjectNamedLater()
    {
        QWidget window;
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageBar *bar = MessageBar::showSuccess(&window, QStringLiteral("Clôture du 14/03/2026 enregistrée."));
        QVERIFY(bar->geometry().bottom() > window.height() - 60);
        auto *row = new QWidget(&window);
        // The row starts 10 above the bar and is 60 high, so it crosses the bar's top edge and the
        // bar has to move.
        row->setGeometry(24, bar->y() - 10, 852, 60);
        row->show();
        bar->setSubject(row);
        // Polled, so the bar may move in a later turn of the event loop.
        QTRY_VERIFY(!bar->geometry().intersects(row->geometry()));
        QVERIFY(bar->isShowing());
    }

    void followsTheWindowWhenResized()
    {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        MessageBar *bar = MessageBar::showSuccess(&window, QStringLiteral("Réussi."));
        // Placed for a height of 800, the bar would lie wholly below a window of 400 unless it
        // were placed again.
        window.resize(500, 400);
        QTRY_VERIFY(window.rect().contains(bar->geometry()));
        QVERIFY(bar->width() <= 500);
    }

    void clickDismisses()
    {
        QWidget window;
        window.resize(900, 600);
        window.show();
        MessageBar *bar = MessageBar::showSuccess(&window, QStringLiteral("Réussi."));
        // Clicked long before kDurationMs is over, so the bar can only have gone because of the
        // click.
        QTest::mouseClick(bar, Qt::LeftButton);
        QVERIFY(!bar->isShowing());
    }
};

QTEST_MAIN(TestMessageBar)
#include "tst_message_bar.moc"
