/*
 * Shows one message at a time over a window, as a direct child of it. The static show functions
 * find or create the window's bar, fill it, place it and start or stop its hiding timer. Placement
 * tries a list of positions against the rectangles to keep clear, and runs again on the next turn
 * of the event loop, on a window resize and when the subject changes. The context and the focused
 * control are held by QPointer, so either may be destroyed while the bar shows.
 */
#include "widgets/message_bar.h"

#include "common/errors.h"
#include "widgets/app_icons.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kMargin = 24;
constexpr int kGap = 12; // between the bar and what it keeps clear
constexpr int kMaxWidth = 640;
constexpr int kRadius = 12;

// What of the widget shows in its window, in the window's coordinates; empty when nothing does.
QRect shownRect(const QWidget *widget, const QWidget *window)
{
    // The same-window test comes before mapTo below, which needs the window to be an ancestor of
    // the widget.
    if (!widget || !widget->isVisible() || widget->window() != window)
        return {};
    // The visible region is clipped by the parents, so a row half scrolled out of a list counts
    // only for the part that shows.
    const QRect visible = widget->visibleRegion().boundingRect();
    if (visible.isEmpty())
        return {};
    return QRect(widget->mapTo(window, visible.topLeft()), visible.size());
}

} // namespace

MessageBar::MessageBar(QWidget *window)
    : QFrame(window)
    , m_label(new QLabel(this))
    , m_close(new QToolButton(this))
    , m_timer(new QTimer(this))
{
    // of() finds the bar by this name; change both together.
    setObjectName(QStringLiteral("messageBar"));
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QString());
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Theme::font(Theme::kFontBody, QFont::Medium));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_close->setAccessibleName(QStringLiteral("Fermer le message"));
    m_close->setToolTip(QStringLiteral("Fermer le message"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setIconSize(QSize(Theme::kIconSm, Theme::kIconSm));
    m_close->setStyleSheet(QStringLiteral("QToolButton { padding: %1px; border-radius: %2px; }"
                                          "QToolButton:hover { background: rgba(255, 255, 255, 40); }")
                               .arg(Theme::kSpace1)
                               .arg(Theme::kSpace1 + Theme::kIconSm / 2)); // round
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::kSpace6, Theme::kSpace4, Theme::kSpace2, Theme::kSpace4);
    row->setSpacing(Theme::kSpace2);
    row->addWidget(m_label, 1);
    row->addWidget(m_close, 0, Qt::AlignTop);

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    connect(m_close, &QToolButton::clicked, this, &MessageBar::dismiss);
    // The filter serves eventFilter(): the bar hears of the window's resizes and new children
    // without the window's class knowing about it.
    window->installEventFilter(this);
    hide();
}

MessageBar *MessageBar::of(QWidget *context)
{
    if (!context)
        return nullptr;
    // Only direct children are searched, as the bar is created with the window itself as its
    // parent.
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
    bar->m_context = context;
    QWidget *focused = window->focusWidget();
    // Focus inside the bar itself, on its close button for example, is left out; otherwise the bar
    // would try to keep clear of itself.
    bar->m_focused = focused && !bar->isAncestorOf(focused) ? focused : nullptr;
    bar->m_label->setText(text);
    bar->setAccessibleName(text);
    const QColor ink = kind == Kind::Error ? Theme::onError() : Theme::surface();
    QPalette palette = bar->m_label->palette();
    palette.setColor(QPalette::WindowText, ink);
    bar->m_label->setPalette(palette);
    bar->m_close->setIcon(AppIcons::icon(AppIcon::Close, ink));
    bar->place();
    // Qualified because the static show() of this class hides the inherited one.
    bar->QWidget::show();
    bar->raise();
    // A new kind changes the background even when the geometry stays the same, so a repaint is
    // asked for.
    bar->update();
    // A failure waits for the reader; a success goes by itself.
    if (kind == Kind::Error)
        bar->m_timer->stop();
    else
        bar->m_timer->start(kDurationMs);
    bar->placeWhenSettled();
    // Sent last, when the accessible name already holds the new text for a screen reader to read.
    QAccessibleEvent alert(bar, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    return bar;
}

QString MessageBar::text() const
{
    return m_label->text();
}

void MessageBar::setSubject(QWidget *widget)
{
    m_context = widget;
    if (isVisible()) {
        place();
        placeWhenSettled();
    }
}

void MessageBar::placeWhenSettled()
{
    // Once the layouts have run (a list reloaded after the change), the bar looks again at what it must
    // leave clear.
    QTimer::singleShot(0, this, [this] {
        // The bar may have been dismissed between the request and this turn of the loop.
        if (isVisible())
            place();
    });
}

void MessageBar::dismiss()
{
    // Without the stop, a pending timeout would still fire after the bar is hidden, and could cut
    // short a message shown later.
    m_timer->stop();
    hide();
}

QList<QRect> MessageBar::keptClear() const
{
    const QWidget *window = parentWidget();
    QList<QRect> rects;
    for (const QWidget *widget : {m_context.data(), m_focused.data()}) {
        // A context as tall as most of the window is a screen, not a control: the bar stands over it.
        if (!widget || widget == window)
            continue;
        const QRect shown = shownRect(widget, window);
        // In a window 800 high, a context showing 400 pixels is kept clear and one showing 401 is
        // not.
        if (!shown.isEmpty() && shown.height() <= window->height() / 2)
            rects.append(shown);
    }
    return rects;
}

void MessageBar::place()
{
    QWidget *window = parentWidget();
    // A window 1000 wide gives a bar of 640 at left 180; one 400 wide gives 352 at left 24. The
    // outer qMax keeps the width from going negative in a tiny window.
    const int width = qMax(0, qMin(kMaxWidth, window->width() - 2 * kMargin));
    // The height its lines need at that width (a wrapped label's own hint would guess more lines).
    const int fitted = layout()->totalHeightForWidth(width);
    const int height = fitted > 0 ? fitted : sizeHint().height();
    const int left = (window->width() - width) / 2;

    const QList<QRect> clear = keptClear();
    const auto fits = [&](int top) {
        const QRect candidate(left, top, width, height);
        if (top < 0 || candidate.bottom() >= window->height())
            return false;
        for (const QRect &kept : clear) {
            // Half the gap is enough here: the positions tried beside a rectangle stand a full gap
            // from it, so they pass this test against that rectangle.
            if (candidate.adjusted(0, -kGap / 2, 0, kGap / 2).intersects(kept))
                return false;
        }
        return true;
    };
    // At the bottom when it is free; else just above what it speaks of, else just below, else at the top.
    QList<int> tops {window->height() - kMargin - height};
    for (const QRect &kept : clear)
        tops << kept.top() - kGap - height;
    for (const QRect &kept : clear)
        tops << kept.bottom() + 1 + kGap;
    tops << kMargin;
    // When no position fits, the bar stays at the bottom, even if it covers something there.
    int chosen = tops.first();
    for (const int top : std::as_const(tops)) {
        if (fits(top)) {
            chosen = top;
            break;
        }
    }
    setGeometry(left, chosen, width, height);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    // A new child is stacked above its siblings, so the bar raises itself again, on the next turn
    // of the loop.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible())
        QTimer::singleShot(0, this, &QWidget::raise);
    return QFrame::eventFilter(watched, event);
}

void MessageBar::mousePressEvent(QMouseEvent *)
{
    dismiss();
}

void MessageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The fill pairs with the ink chosen in show(); change the two together.
    painter.setBrush(m_kind == Kind::Error ? Theme::error() : Theme::onSurface());
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}
