#include "widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWheelEvent>

namespace {

bool isGuardedType(const QObject *object)
{
    return qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object);
}

} // namespace

void WheelGuard::install(QApplication &application)
{
    if (application.findChild<WheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application.installEventFilter(new WheelGuard(&application));
    // Controls made before the guard keep the wheel from taking the focus too.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (isGuardedType(widget) && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
}

QWidget *WheelGuard::guardedControl(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (isGuardedType(widget))
        return widget;
    // The line edit inside an editable drop-down or a spin box.
    QWidget *parent = widget->parentWidget();
    if (parent && isGuardedType(parent) && !widget->isWindow())
        return parent;
    return nullptr;
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // Otherwise the wheel would first give the control the focus, then change it.
        if (isGuardedType(watched)) {
            auto *control = static_cast<QWidget *>(watched);
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
        }
        break;
    case QEvent::Wheel:
        if (QWidget *control = guardedControl(watched); control && !control->hasFocus()) {
            // Handed to the page that scrolls around the control, if any; the control never sees it.
            auto *wheel = static_cast<QWheelEvent *>(event);
            for (QWidget *parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
                auto *area = qobject_cast<QAbstractScrollArea *>(parent);
                if (!area)
                    continue;
                QWidget *viewport = area->viewport();
                QWheelEvent forwarded(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                    wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                    wheel->inverted(), wheel->source(), wheel->pointingDevice());
                QCoreApplication::sendEvent(viewport, &forwarded);
                break;
            }
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
