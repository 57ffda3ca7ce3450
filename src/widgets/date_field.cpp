/*
 * Shows a date in a read-only line edit that behaves like a button. An event filter on the line
 * edit turns a left click or an opening key into activated(), and the trailing icon's action emits
 * the same signal. The field never changes its date by itself: the owner answers the signal and
 * calls setDate(), which updates the stored date and the text together.
 */
#include "widgets/date_field.h"

#include "widgets/theme.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

DateField::DateField(const QString &label, AppIcon icon, const QString &actionText, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_field(new QLineEdit(this))
    , m_pick(new QAction(AppIcons::icon(icon, Theme::primary(), 22), actionText, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::kSpace2);

    m_label->setFont(Theme::font(Theme::kFontLabel, QFont::DemiBold));
    m_label->setTextFormat(Qt::PlainText);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    m_label->setPalette(palette);
    m_label->setBuddy(m_field);
    column->addWidget(m_label);

    m_field->setReadOnly(true);
    m_field->setAccessibleName(label);
    m_field->setFixedWidth(kFieldWidth);
    m_field->setMinimumHeight(48);
    m_field->setFont(Theme::font(Theme::kFontBodyLarge, QFont::Medium));
    m_field->setCursor(Qt::PointingHandCursor);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    m_pick->setToolTip(actionText);
    m_field->addAction(m_pick, QLineEdit::TrailingPosition);
    // The filter sees the line edit's events before the line edit does, so no subclass of it is
    // needed.
    m_field->installEventFilter(this);
    column->addWidget(m_field);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_pick, &QAction::triggered, this, &DateField::activated);
}

// 5 March 2024 is shown as "05/03/2024". An invalid date formats to an empty string and so clears
// the field.
void DateField::setDate(QDate date)
{
    m_date = date;
    m_field->setText(date.toString(QStringLiteral("dd/MM/yyyy")));
}

QString DateField::text() const
{
    return m_field->text();
}

QString DateField::label() const
{
    return m_label->text();
}

bool DateField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A press dragged off the field and released outside it does not count as a click.
        if (mouse->button() == Qt::LeftButton && m_field->rect().contains(mouse->position().toPoint())) {
            Q_EMIT activated();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        // No word selection: the field is a button in disguise.
        return true;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Other modifiers held with Alt do not prevent the match.
        const bool altDown = key->key() == Qt::Key_Down && key->modifiers().testFlag(Qt::AltModifier);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space
            || key->key() == Qt::Key_F4 || altDown) {
            Q_EMIT activated();
            return true;
        }
        break;
    }
    default:
        break;
    }
    // Events not consumed above, such as Tab or the copy shortcut, go on to the line edit.
    return QWidget::eventFilter(watched, event);
}
