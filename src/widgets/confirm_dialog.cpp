/*
 * Builds a question dialog whose two buttons end in reject() or accept(), and offers ask() to show
 * it without blocking. The caller's function is tied to the accepted signal, so a rejected dialog
 * runs nothing. A dialog opened through ask() deletes itself once closed.
 */
#include "widgets/confirm_dialog.h"

#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 420;

} // namespace

ConfirmDialog::ConfirmDialog(
    const QString &title, const QString &message, const QString &actionText, QWidget *parent, bool destructive)
    : QDialog(parent)
    , m_message(message)
    , m_cancel(new QPushButton(QStringLiteral("Annuler"), this))
    , m_action(new QPushButton(actionText, this))
{
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kDialogPadding);
    column->setSpacing(Theme::kSpace4);
    auto *heading = new QLabel(title, this);
    heading->setFont(Theme::font(Theme::kFontTitleLarge, QFont::Bold));
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto *text = new QLabel(message, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(Theme::font(Theme::kFontBody));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    text->setPalette(palette);
    column->addWidget(text);
    column->addSpacing(Theme::kSpace2);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::kSpace2);
    buttons->addStretch(1);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setAutoDefault(false);
    if (destructive)
        m_action->setProperty("variant", QStringLiteral("danger"));
    // Push buttons in a dialog are auto-default unless told otherwise. With this off on both,
    // Enter does not trigger the action.
    m_action->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    column->addLayout(buttons);
    // Space, pressed right after opening, therefore cancels.
    m_cancel->setFocus();

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_action, &QPushButton::clicked, this, &QDialog::accept);
}

// Returns as soon as the dialog is open; the answer arrives later through the signal. The parent
// is the context of the connection, so it must not be null, and the returned pointer must not be
// kept past the closing.
ConfirmDialog *ConfirmDialog::ask(QWidget *parent, const QString &title, const QString &message,
    const QString &actionText, std::function<void()> onConfirm, bool destructive)
{
    auto *dialog = new ConfirmDialog(title, message, actionText, parent, destructive);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, parent, std::move(onConfirm));
    dialog->open();
    return dialog;
}
