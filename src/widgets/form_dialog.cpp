/*
 * Builds a dialog of fixed width around one column: the heading, the body that holds the fields,
 * the refusal box and the buttons. The add methods put their widgets into the body's layout, and
 * addFieldTo() records the error label of each field in m_errors, where setFieldError() and
 * fieldError() look it up. Pressing the action button goes through submit(), which clears the old
 * refusal, validates, saves and then accepts. Messages that appear change the height needed, so
 * the dialog is resized when they are set and grown again on layout requests.
 */
#include "widgets/form_dialog.h"

#include "common/errors.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Room kept on the screen for the dialog's title, buttons, margins and the window frame.
constexpr int kChromeHeight = 220;

// A scroll area as tall as its content, up to what the screen can show.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // Content whose height depends on its width is measured at the viewport's width. With 1080
    // pixels available on the screen the limit is 860: content of 1200 gets 860, content of 500
    // gets 500, and content of 90 gets the floor of 160. The scroll bar's width is added so that
    // it does not eat into the content.
    QSize sizeHint() const override
    {
        QWidget *content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        int available = 640;
        if (const QScreen *shown = screen())
            available = shown->availableGeometry().height() - kChromeHeight;
        return {
            content->sizeHint().width() + verticalScrollBar()->sizeHint().width(), qMax(160, qMin(height, available))};
    }
};

} // namespace

FormDialog::FormDialog(const QString &title, int width, QWidget *parent, const QString &acceptText)
    : QDialog(parent)
    , m_body(new QWidget(this))
    , m_content(new QVBoxLayout(m_body))
    , m_cancel(new QPushButton(QStringLiteral("Annuler"), this))
    , m_accept(new QPushButton(acceptText, this))
    , m_refusal(new QLabel(this))
{
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(width);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kDialogPadding);
    column->setSpacing(Theme::kSpace4);
    auto *heading = new QLabel(title, this);
    heading->setFont(Theme::font(Theme::kFontTitleLarge, QFont::Bold));
    heading->setWordWrap(true);
    column->addWidget(heading);

    m_content->setSpacing(Theme::kSpace2);
    m_content->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);
    // Takes the spare height, so that the refusal and the buttons stay at the bottom.
    // enableScrolling() removes it again.
    column->addStretch(1);

    // A refused save: a rounded box in the error colours, inside the dialog.
    m_refusal->setObjectName(QStringLiteral("formRefusal"));
    m_refusal->setWordWrap(true);
    // The text comes from an error, so any markup in it is shown literally.
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_refusal->setFont(Theme::font(Theme::kFontLabel, QFont::DemiBold));
    m_refusal->setStyleSheet(QStringLiteral("QLabel#formRefusal { background: %1; color: %2; border-radius: %3px; "
                                            "padding: %4px %5px; }")
                                 .arg(Theme::errorContainer().name(), Theme::onErrorContainer().name())
                                 .arg(Theme::kRadiusMd)
                                 .arg(Theme::kSpace2)
                                 .arg(Theme::kSpace3));
    m_refusal->hide();
    column->addWidget(m_refusal);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::kSpace2);
    buttons->addStretch(1);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    // A dialog's push buttons are auto-default unless told otherwise, and Enter would then press
    // this one while it has the focus.
    m_cancel->setAutoDefault(false);
    m_accept->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_accept);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_accept, &QPushButton::clicked, this, &FormDialog::submit);
}

bool FormDialog::event(QEvent *event)
{
    // The base class handles the event first; the height is measured afterwards.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitContent();
    return handled;
}

void FormDialog::fitContent()
{
    QLayout *column = layout();
    if (!column || !column->hasHeightForWidth())
        return;
    int needed = column->totalHeightForWidth(width());
    if (const QScreen *shown = screen())
        needed = qMin(needed, shown->availableGeometry().height());
    // The dialog only grows here: at a height of 500, a need of 700 resizes it and a need of 400
    // leaves it alone. This also ends the chain if the resize brings another layout request.
    if (needed > height())
        resize(width(), needed);
}

QLabel *FormDialog::fieldLabel(const QString &text)
{
    auto *label = new QLabel(text, m_body);
    label->setFont(Theme::font(Theme::kFontLabel, QFont::DemiBold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    label->setPalette(palette);
    return label;
}

void FormDialog::enableScrolling()
{
    if (m_scroll)
        return;
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    m_scroll = new FittingScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // replaceWidget() returns the layout item that held the body, which the caller must delete;
    // the body itself lives on and moves into the scroll area below. m_content stays its layout,
    // so fields can still be added afterwards.
    delete column->replaceWidget(m_body, m_scroll);
    m_content->setContentsMargins(0, 0, Theme::kSpace3, 0);
    m_scroll->setWidget(m_body);
    // Must follow setWidget(), which turns the background filling of its widget on.
    m_body->setAutoFillBackground(false);
    // The scrolling part takes the room; no stretch below it.
    for (int i = column->count() - 1; i >= 0; --i) {
        // The only spacer directly in this column is the constructor's stretch; the one beside the
        // buttons belongs to their own layout.
        if (column->itemAt(i)->spacerItem()) {
            delete column->takeAt(i);
            break;
        }
    }
    column->setStretchFactor(m_scroll, 1);
}

void FormDialog::addField(const QString &label, QWidget *field, QWidget *trailing)
{
    addFieldTo(m_content, label, field, trailing);
    m_content->addSpacing(Theme::kSpace2);
}

void FormDialog::addFieldRow(const QList<std::pair<QString, QWidget *>> &fields)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::kSpace3);
    for (const auto &[label, field] : fields) {
        auto *column = new QVBoxLayout;
        column->setSpacing(Theme::kSpace2);
        addFieldTo(column, label, field, nullptr);
        // Keeps label and field at the top of their column when a neighbour is taller, for
        // instance because its error line is showing.
        column->addStretch(1);
        row->addLayout(column, 1);
    }
    m_content->addLayout(row);
    m_content->addSpacing(Theme::kSpace2);
}

void FormDialog::addFieldTo(QVBoxLayout *column, const QString &label, QWidget *field, QWidget *trailing)
{
    // Label and field stay siblings (children of the form's body, whatever the nesting of layouts):
    // assistive technology finds the label of a field among its siblings.
    QLabel *title = fieldLabel(label);
    title->setBuddy(field);
    field->setParent(m_body);
    // A name the caller has already set is kept.
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(label);

    auto *error = new QLabel(m_body);
    error->setFont(Theme::font(Theme::kFontCaption, QFont::Medium));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    QPalette palette = error->palette();
    palette.setColor(QPalette::WindowText, Theme::error());
    error->setPalette(palette);
    error->hide();
    // Only fields that pass through here can be given an error; content added with addWidget() has
    // no entry.
    m_errors.insert(field, error);

    column->addWidget(title);
    if (trailing) {
        trailing->setParent(m_body);
        auto *line = new QHBoxLayout;
        line->setSpacing(Theme::kSpace2);
        line->addWidget(field, 1);
        line->addWidget(trailing);
        column->addLayout(line);
    } else {
        column->addWidget(field);
    }
    column->addWidget(error);
}

QLineEdit *FormDialog::addTextField(const QString &label, const QString &text)
{
    // The dialog is only a first parent; addFieldTo() moves the field to the body.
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
    widget->setParent(m_body);
    m_content->addWidget(widget, 0, alignment);
    m_content->addSpacing(Theme::kSpace2);
}

void FormDialog::setFieldError(QWidget *field, const QString &message)
{
    QLabel *error = m_errors.value(field);
    Q_ASSERT(error);
    // The assertion is compiled out of release builds, where an unknown field is then ignored.
    if (!error)
        return;
    error->setText(message);
    error->setVisible(!message.isEmpty());
    field->setAccessibleDescription(message);
    field->setProperty("invalid", !message.isEmpty());
    // A style sheet rule that depends on a property is not applied again when the property
    // changes; unpolishing and polishing the field makes the style look at "invalid" afresh.
    field->style()->unpolish(field);
    field->style()->polish(field);
    adjustSize();
}

QString FormDialog::fieldError(QWidget *field) const
{
    const QLabel *error = m_errors.value(field);
    // isHidden() tells whether the label itself was hidden, so the answer is right even while the
    // dialog is not on screen, when isVisible() would be false for all its children.
    return error && !error->isHidden() ? error->text() : QString();
}

void FormDialog::clearFieldErrors()
{
    // setFieldError() only reads m_errors, so calling it does not disturb this iteration.
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it)
        setFieldError(it.key(), QString());
}

QString FormDialog::refusal() const
{
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

void FormDialog::showRefusal(const QString &text)
{
    m_refusal->setText(text);
    m_refusal->setAccessibleName(text);
    m_refusal->setVisible(!text.isEmpty());
    adjustSize();
}

void FormDialog::submit()
{
    // A refusal speaks of what was pressed before; the new press gets its own answer.
    showRefusal(QString());
    // Without a validator the form counts as valid. When one fails, the saver is not run and the
    // field errors it set stay on view.
    if (m_validator && !m_validator())
        return;
    if (m_saver) {
        try {
            m_saver();
        } catch (const std::exception &error) {
            showRefusal(describeError(error));
            // Returning here skips accept(), so the dialog stays open with its fields untouched.
            return;
        }
    }
    accept();
}
