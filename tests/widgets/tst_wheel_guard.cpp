#include "widgets/theme.h"
#include "widgets/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// One notch of the wheel, downwards, over the widget's centre. (Sent from here, it is not handed on to
// the parents as the window system's would be: what the control does not take goes nowhere.)
void wheelDown(QWidget *widget)
{
    const QPointF local = QRectF(widget->rect()).center();
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// A form taller than its scrolling page: a text field (with the focus), the control, room below.
struct ScrollingForm {
    QScrollArea area;
    QLineEdit *name = nullptr;
    QWidget *control = nullptr;

    explicit ScrollingForm(const QString &kind)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        name = new QLineEdit;
        column->addWidget(name);
        column->addSpacing(200);
        if (kind == QLatin1String("combo") || kind == QLatin1String("editable combo")) {
            auto *combo = new QComboBox;
            combo->addItems({QStringLiteral("Boissons"), QStringLiteral("Plats"), QStringLiteral("Desserts")});
            combo->setEditable(kind == QLatin1String("editable combo"));
            control = combo;
        } else if (kind == QLatin1String("spin box")) {
            auto *spin = new QSpinBox;
            spin->setRange(0, 100);
            spin->setValue(50);
            control = spin;
        } else {
            auto *spin = new QDoubleSpinBox;
            spin->setRange(0, 100);
            spin->setValue(50);
            control = spin;
        }
        column->addWidget(control);
        column->addSpacing(1200);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(400, 400);
    }

    QString value() const
    {
        if (auto *combo = qobject_cast<QComboBox *>(control))
            return combo->currentText();
        return qobject_cast<QAbstractSpinBox *>(control)->text();
    }

    // Where the wheel lands: the text field of an editable control, else the control.
    QWidget *wheelTarget() const
    {
        auto *edit = control->findChild<QLineEdit *>();
        return edit && edit->isVisible() ? edit : control;
    }
};

} // namespace

class TestWheelGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }

    // Passing over a drop-down or a spin box, the wheel scrolls the form; once the control has the
    // focus, the wheel changes it as before.
    void wheelScrollsTheFormUntilTheControlHasTheFocus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("drop-down") << "combo";
        QTest::addRow("editable drop-down") << "editable combo";
        QTest::addRow("spin box") << "spin box";
        QTest::addRow("decimal spin box") << "double spin box";
    }
    void wheelScrollsTheFormUntilTheControlHasTheFocus()
    {
        QFETCH(QString, kind);

        ScrollingForm form(kind);
        form.area.show();
        QVERIFY(QTest::qWaitForWindowActive(&form.area));
        form.name->setFocus();
        QTRY_VERIFY(form.name->hasFocus());
        QCOMPARE(form.control->focusPolicy(), Qt::StrongFocus);
        const QString before = form.value();
        QScrollBar *scroll = form.area.verticalScrollBar();
        QCOMPARE(scroll->value(), 0);

        wheelDown(form.wheelTarget());
        QCOMPARE(form.value(), before);
        QVERIFY(scroll->value() > 0);
        QVERIFY(!form.control->hasFocus());

        form.control->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(form.control->hasFocus());
        const int scrolled = scroll->value();
        wheelDown(form.control);
        QVERIFY(form.value() != before);
        QCOMPARE(scroll->value(), scrolled);
    }
};

QTEST_MAIN(TestWheelGuard)
#include "tst_wheel_guard.moc"
