/*
 * Slides a panel in over its parent and dims the rest. One number, the progress from 0 to 1, sets
 * the panel's position, the scrim and the shadow; the animation feeds it through applyProgress().
 * The open flag changes as soon as open() or close() is called, before the slide ends, and
 * openChanged is emitted then. The drawer follows its parent's size through an event filter.
 */
#include "widgets/navigation_drawer.h"

#include "widgets/theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int kScrimAlpha = 110;

} // namespace

NavigationDrawer::NavigationDrawer(QWidget *panel, QWidget *parent)
    : QWidget(parent)
    , m_panel(panel)
    , m_animation(new QVariantAnimation(this))
{
    m_panel->setParent(this);
    setFocusPolicy(Qt::StrongFocus);
    m_animation->setDuration(Theme::kAnimationMs + 50);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { applyProgress(value.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        // The widget must stay visible while it slides out, so a close hides it only here; after
        // an opening slide the flag is set and it stays.
        if (!m_open)
            hide();
    });
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    applyProgress(0);
    hide();
}

void NavigationDrawer::open()
{
    if (m_open)
        return;
    m_open = true;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    // Key events go to the focused widget, so Escape reaches keyPressEvent() through this.
    setFocus(Qt::OtherFocusReason);
    animateTo(1);
    Q_EMIT openChanged(true);
}

void NavigationDrawer::close()
{
    if (!m_open)
        return;
    m_open = false;
    animateTo(0);
    Q_EMIT openChanged(false);
}

void NavigationDrawer::closeImmediately()
{
    const bool wasOpen = m_open;
    m_open = false;
    m_animation->stop();
    // Back to 0, so that the next open() slides from the edge.
    applyProgress(0);
    hide();
    // A call during a closing slide emits nothing: close() has already announced it.
    if (wasOpen)
        Q_EMIT openChanged(false);
}

void NavigationDrawer::animateTo(qreal progress)
{
    m_animation->stop();
    // Starting from the current progress lets a slide be reversed halfway without a jump.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(progress);
    m_animation->start();
}

void NavigationDrawer::applyProgress(qreal progress)
{
    m_progress = progress;
    const int width = m_panel->width();
    // A panel 300 wide stands at x -300 when progress is 0, at -150 when it is 0.5 and at 0 when
    // it is 1.
    m_panel->setGeometry(int(-width + width * progress), 0, width, height());
    update();
}

bool NavigationDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Same progress, but the panel takes the new height.
        applyProgress(m_progress);
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationDrawer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(8, 20, 14, int(kScrimAlpha * m_progress)));
    // A soft shadow along the panel's edge.
    const int edge = m_panel->geometry().right() + 1;
    QLinearGradient shadow(edge - 24, 0, edge + 16, 0);
    shadow.setColorAt(0, QColor(0, 0, 0, int(60 * m_progress)));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.fillRect(QRect(edge - 24, 0, 40, height()), shadow);
}

void NavigationDrawer::mousePressEvent(QMouseEvent *event)
{
    // Presses the panel's widgets leave unhandled come up to the drawer too, so the position
    // decides.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void NavigationDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
