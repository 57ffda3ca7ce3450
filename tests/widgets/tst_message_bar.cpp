#include "common/errors.h"
#include "widgets/message_bar.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

class TestMessageBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTextAndKind_data()
    {
        QTest::addColumn<bool>("failure");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<MessageBar::Kind>("kind");

        QTest::addRow("success") << false << QStringLiteral("Catégorie enregistrée.") << MessageBar::Kind::Success;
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
        QVERIFY(!MessageBar::of(child));

        MessageBar *bar = failure
            ? MessageBar::showError(child, StateError(QStringLiteral("Impossible de supprimer cette catégorie.")))
            : MessageBar::showSuccess(child, expected);
        QCOMPARE(MessageBar::of(child), bar);
        QCOMPARE(bar->parentWidget(), &window);
        QCOMPARE(bar->text(), expected);
        QCOMPARE(bar->kind(), kind);
        QVERIFY(bar->isShowing());
        // At the bottom of the window, inside it.
        QVERIFY(window.rect().contains(bar->geometry()));
        QVERIFY(bar->geometry().bottom() > window.height() - 60);

        // Assistive technology reads the text while it shows.
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(node->text(QAccessible::Name), expected);
        QVERIFY(!node->state().invisible);
        const QLabel *label = bar->findChild<QLabel *>();
        QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QLabel *>(label))->text(QAccessible::Name), expected);
    }

    void aNewMessageReplacesTheShowingOne()
    {
        QWidget window;
        window.resize(900, 600);
        window.show();
        MessageBar *first = MessageBar::showError(&window, QStringLiteral("Échec."));
        MessageBar *second = MessageBar::showSuccess(&window, QStringLiteral("Réussi."));
        QCOMPARE(first, second);
        QCOMPARE(window.findChildren<MessageBar *>().size(), 1);
        QCOMPARE(second->text(), QStringLiteral("Réussi."));
        QCOMPARE(second->kind(), MessageBar::Kind::Success);
    }

    void staysReadableThenHides()
    {
        QWidget window;
        window.resize(900, 600);
        window.show();
        MessageBar *bar = MessageBar::showSuccess(&window, QStringLiteral("Réussi."));
        QTest::qWait(2000);
        QVERIFY(bar->isShowing());
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isShowing(), MessageBar::kDurationMs + 2000);
    }

    void followsTheWindowWhenResized()
    {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        MessageBar *bar = MessageBar::showSuccess(&window, QStringLiteral("Réussi."));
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
        QTest::mouseClick(bar, Qt::LeftButton);
        QVERIFY(!bar->isShowing());
    }
};

QTEST_MAIN(TestMessageBar)
#include "tst_message_bar.moc"
