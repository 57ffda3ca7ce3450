#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

#include <array>
#include <coroutine>
#include <memory>

// co_await DialogClosed(dialog): resumes once the dialog has finished, with its result, or once it is
// destroyed without finishing (its owner went away), as QDialog::Rejected.
class DialogClosed {
public:
    explicit DialogClosed(QDialog *dialog)
        : m_dialog(dialog)
    {
    }

    bool await_ready() const noexcept { return !m_dialog; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto connections = std::make_shared<std::array<QMetaObject::Connection, 2>>();
        const auto resume = [this, awaiting, connections](int result) {
            for (const QMetaObject::Connection &connection : *connections)
                QObject::disconnect(connection);
            m_result = result;
            awaiting.resume();
        };
        (*connections)[0] = QObject::connect(m_dialog.data(), &QDialog::finished, resume);
        // Resumed once the destruction is over: while `destroyed` is emitted the dialog is already a
        // plain QObject, and the awaiting code must find its pointers to it cleared.
        (*connections)[1] = QObject::connect(m_dialog.data(), &QObject::destroyed, [resume] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [resume] { resume(QDialog::Rejected); }, Qt::QueuedConnection);
        });
    }

    int await_resume() const noexcept { return m_result; }

private:
    QPointer<QDialog> m_dialog;
    int m_result = QDialog::Rejected;
};
