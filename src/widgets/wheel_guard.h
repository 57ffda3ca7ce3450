#pragma once

#include <QObject>

class QApplication;
class QWidget;

// Keeps a scrolling form from changing a value behind the manager's back: the mouse wheel over a
// drop-down or a spin box that does not have the keyboard focus scrolls the page around it (the nearest
// scroll area holding it) instead of changing the choice or the number. Once the control has the focus (a click, Tab),
// the wheel works on it as usual. Those controls no longer take the focus from the wheel itself.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Guards every such control of the application, present and to come. Called once at start.
    static void install(QApplication &application);

    // The drop-down or spin box that the wheel over this widget would change (the widget itself or the
    // control it is the editor of), or null.
    static QWidget *guardedControl(QObject *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
