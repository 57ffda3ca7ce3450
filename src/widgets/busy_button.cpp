/*
 * Switches a push button between an idle look and a busy one whose icon is repainted on each step
 * of a looping animation. setBusy changes the state and the look, while the show and hide handlers
 * only run or halt the animation, so the busy state outlasts hiding.
 */
#include "widgets/busy_button.h"

#include "widgets/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int kBusyIconSize = 20;

} // namespace

BusyButton::BusyButton(AppIcon icon, const QString &text, const QString &busyText, QWidget *parent)
    : QPushButton(text, parent)
    , m_icon(icon)
    , m_idleText(text)
    , m_busyText(busyText)
    , m_animation(new QVariantAnimation(this))
{
    setIcon(AppIcons::icon(icon, Theme::onPrimary(), kBusyIconSize));
    setIconSize(QSize(kBusyIconSize, kBusyIconSize));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1400);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { paintSpinner(value.toReal()); });
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? m_busyText : m_idleText);
    if (busy) {
        // Draws the first frame at once: while the button is hidden the animation does not run,
        // and the idle icon would stay.
        paintSpinner(0);
        if (isVisible())
            m_animation->start();
    } else {
        m_animation->stop();
        // Stopping leaves the last spinner frame as the icon, so the idle one must be set again.
        setIcon(AppIcons::icon(m_icon, Theme::onPrimary(), kBusyIconSize));
    }
}

bool BusyButton::isSpinning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void BusyButton::showEvent(QShowEvent *event)
{
    if (m_busy)
        m_animation->start();
    QPushButton::showEvent(event);
}

void BusyButton::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QPushButton::hideEvent(event);
}

// The spinner is the button's icon, redrawn at each step, so that the style places it as it places
// the idle icon.
void BusyButton::paintSpinner(qreal phase)
{
    constexpr qreal kRatio = 2.0;
    QPixmap pixmap(QSize(kBusyIconSize, kBusyIconSize) * kRatio);
    pixmap.setDevicePixelRatio(kRatio);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal stroke = 2.5;
        const QRectF box = QRectF(0, 0, kBusyIconSize, kBusyIconSize).adjusted(stroke, stroke, -stroke, -stroke);
        QColor track = Theme::primary();
        track.setAlpha(40);
        painter.setPen(QPen(track, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(box);
        // Runs 0, 1, 0 over a loop, so the arc grows from 30 to 270 degrees and shrinks back.
        const qreal wave = (1 - std::cos(phase * 2 * M_PI)) / 2;
        const int span = int(30 + 240 * wave);
        // Goes from 90 (the top) at phase 0 to -630 at phase 1, the same angle, so the loop
        // restarts without a jump.
        const int start = int(90 - phase * 720 - wave * 120);
        painter.setPen(QPen(Theme::primary(), stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts in sixteenths of a degree, anticlockwise; the negative span draws clockwise.
        painter.drawArc(box, start * 16, -span * 16);
    }
    // A busy button is disabled: give the disabled state the same pixmap, not a greyed copy.
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    setIcon(icon);
}
