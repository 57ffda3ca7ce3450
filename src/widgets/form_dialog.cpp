#include "widgets/form_dialog.h"

#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

FormDialog::FormDialog(const QString &title, int width, QWidget *parent, const QString &acceptText)
    : QDialog(parent)
    , m_content(new QVBoxLayout)
    , m_cancel(new QPushButton(QStringLiteral("Annuler"), this))
    , m_accept(new QPushButton(acceptText, this))
{
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(width);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(18);
    auto *heading = new QLabel(title, this);
    heading->setFont(Theme::font(22, QFont::Bold));
    heading->setWordWrap(true);
    column->addWidget(heading);

    m_content->setSpacing(6);
    column->addLayout(m_content);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setAutoDefault(false);
    m_accept->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_accept);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_accept, &QPushButton::clicked, this, &FormDialog::submit);
}

QLabel *FormDialog::fieldLabel(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setFont(Theme::font(13, QFont::DemiBold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    label->setPalette(palette);
    return label;
}

void FormDialog::addField(const QString &label, QWidget *field)
{
    QLabel *title = fieldLabel(label);
    title->setBuddy(field);
    field->setParent(this);
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(label);

    auto *error = new QLabel(this);
    error->setFont(Theme::font(12, QFont::Medium));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    QPalette palette = error->palette();
    palette.setColor(QPalette::WindowText, Theme::error());
    error->setPalette(palette);
    error->hide();
    m_errors.insert(field, error);

    m_content->addWidget(title);
    m_content->addWidget(field);
    m_content->addWidget(error);
    m_content->addSpacing(8);
}

QLineEdit *FormDialog::addTextField(const QString &label, const QString &text)
{
    auto *edit = new QLineEdit(text, this);
    addField(label, edit);
    return edit;
}

QComboBox *FormDialog::addComboBox(const QString &label)
{
    auto *combo = new QComboBox(this);
    addField(label, combo);
    return combo;
}

void FormDialog::addWidget(QWidget *widget, Qt::Alignment alignment)
{
    widget->setParent(this);
    m_content->addWidget(widget, 0, alignment);
    m_content->addSpacing(8);
}

void FormDialog::setFieldError(QWidget *field, const QString &message)
{
    QLabel *error = m_errors.value(field);
    Q_ASSERT(error);
    if (!error)
        return;
    error->setText(message);
    error->setVisible(!message.isEmpty());
    field->setAccessibleDescription(message);
    field->setProperty("invalid", !message.isEmpty());
    field->style()->unpolish(field);
    field->style()->polish(field);
    adjustSize();
}

QString FormDialog::fieldError(QWidget *field) const
{
    const QLabel *error = m_errors.value(field);
    return error && !error->isHidden() ? error->text() : QString();
}

void FormDialog::clearFieldErrors()
{
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it)
        setFieldError(it.key(), QString());
}

void FormDialog::submit()
{
    if (!m_validator || m_validator())
        accept();
}
