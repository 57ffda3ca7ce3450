#include "widgets/message_bar.h"

#include "common/errors.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kMargin = 24;
constexpr int kMaxWidth = 640;
constexpr int kRadius = 12;

} // namespace

MessageBar::MessageBar(QWidget *window)
    : QFrame(window)
    , m_label(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("messageBar"));
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QString());
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Theme::font(Theme::kFontBody, QFont::Medium));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::kSpace5xl, Theme::kSpace2xl, Theme::kSpace5xl, Theme::kSpace2xl);
    row->addWidget(m_label);

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
    hide();
}

MessageBar *MessageBar::of(QWidget *context)
{
    if (!context)
        return nullptr;
    return context->window()->findChild<MessageBar *>(QStringLiteral("messageBar"), Qt::FindDirectChildrenOnly);
}

MessageBar *MessageBar::showSuccess(QWidget *context, const QString &text)
{
    return show(context, Kind::Success, text);
}

MessageBar *MessageBar::showError(QWidget *context, const QString &text)
{
    return show(context, Kind::Error, text);
}

MessageBar *MessageBar::showError(QWidget *context, const std::exception &error)
{
    return show(context, Kind::Error, describeError(error));
}

MessageBar *MessageBar::show(QWidget *context, Kind kind, const QString &text)
{
    Q_ASSERT(context);
    QWidget *window = context->window();
    MessageBar *bar = of(window);
    if (!bar)
        bar = new MessageBar(window);
    bar->m_kind = kind;
    bar->m_label->setText(text);
    bar->setAccessibleName(text);
    QPalette palette = bar->m_label->palette();
    palette.setColor(QPalette::WindowText, kind == Kind::Error ? Theme::onError() : Theme::surface());
    bar->m_label->setPalette(palette);
    bar->place();
    bar->QWidget::show();
    bar->raise();
    bar->update();
    bar->m_timer->start(kDurationMs);
    QAccessibleEvent alert(bar, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    return bar;
}

QString MessageBar::text() const
{
    return m_label->text();
}

void MessageBar::place()
{
    QWidget *window = parentWidget();
    const int width = qMin(kMaxWidth, window->width() - 2 * kMargin);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    const int fitted = qMax(height, layout()->totalHeightForWidth(width));
    setGeometry((window->width() - width) / 2, window->height() - kMargin - fitted, width, fitted);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible())
        QTimer::singleShot(0, this, &QWidget::raise);
    return QFrame::eventFilter(watched, event);
}

void MessageBar::mousePressEvent(QMouseEvent *)
{
    m_timer->stop();
    hide();
}

void MessageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_kind == Kind::Error ? Theme::error() : Theme::onSurface());
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}
