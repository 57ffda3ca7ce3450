#pragma once

// Helpers for widget tests that drive the real screens: dialogs found by their title, buttons by
// their text, and the accessibility tree as assistive technology sees it.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <functional>

namespace WidgetDriver {

// The visible top-level dialog with this window title, or null.
inline QDialog *visibleDialog(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == title)
            return dialog;
    }
    return nullptr;
}

// Waits (running the event loop) until the dialog shows; null after the time-out.
inline QDialog *waitForDialog(const QString &title, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QDialog *dialog = visibleDialog(title))
            return dialog;
        QTest::qWait(10);
    }
    return visibleDialog(title);
}

// The visible button with exactly this text under the root (also named so for assistive technology).
template <typename Button = QAbstractButton> inline Button *buttonByText(QWidget *root, const QString &text)
{
    const auto buttons = root->findChildren<Button *>();
    for (Button *button : buttons) {
        if (button->text() == text && button->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

inline void clickButton(QWidget *root, const QString &text)
{
    QAbstractButton *button = buttonByText(root, text);
    QVERIFY2(button, qPrintable(QStringLiteral("no button \"%1\"").arg(text)));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Every accessible node under the root, depth first.
inline void forEachAccessible(QAccessibleInterface *node, const std::function<void(QAccessibleInterface *)> &visit)
{
    if (!node)
        return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        forEachAccessible(node->child(i), visit);
}

inline QAccessibleInterface *accessibleOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The names of every visible node under the widget, as a screen reader would read them.
inline QStringList accessibleNames(QWidget *root)
{
    QStringList names;
    forEachAccessible(accessibleOf(root), [&](QAccessibleInterface *node) {
        if (!node->state().invisible && !node->text(QAccessible::Name).isEmpty())
            names << node->text(QAccessible::Name);
    });
    return names;
}

// The first visible node with this name (and role, unless NoRole), or null.
inline QAccessibleInterface *findAccessible(
    QWidget *root, const QString &name, QAccessible::Role role = QAccessible::NoRole)
{
    QAccessibleInterface *found = nullptr;
    forEachAccessible(accessibleOf(root), [&](QAccessibleInterface *node) {
        if (!found && !node->state().invisible && node->text(QAccessible::Name) == name
            && (role == QAccessible::NoRole || node->role() == role))
            found = node;
    });
    return found;
}

// Runs the node's default action ("Press" for buttons, "Toggle" for switches) as an assistive
// technology would.
inline bool pressAccessible(QAccessibleInterface *node)
{
    if (!node || !node->actionInterface())
        return false;
    const QStringList actions = node->actionInterface()->actionNames();
    for (const QString &action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction(),
             QAccessibleActionInterface::showMenuAction()}) {
        if (actions.contains(action)) {
            node->actionInterface()->doAction(action);
            return true;
        }
    }
    return false;
}

} // namespace WidgetDriver
