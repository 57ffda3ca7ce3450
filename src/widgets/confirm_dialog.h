#pragma once

#include <QDialog>

#include <functional>

class QPushButton;

// A modal question before an action that cannot be undone: a title, a sentence, "Annuler" and the
// action's button. Closing it any other way than by the action is the same as "Annuler".
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString &title, const QString &message, const QString &actionText, QWidget *parent,
        bool destructive = false);

    // Opens the dialog over the parent and calls onConfirm only if the action is pressed. The call is
    // bound to the parent: a parent destroyed meanwhile is never called back.
    static ConfirmDialog *ask(QWidget *parent, const QString &title, const QString &message, const QString &actionText,
        std::function<void()> onConfirm, bool destructive = false);

    QString message() const { return m_message; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QString m_message;
    QPushButton *m_cancel;
    QPushButton *m_action;
};
