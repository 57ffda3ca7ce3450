/*
 * Draws a turning arc over a faint ring, driven by an endless animation. Each animation step
 * stores a phase from 0 to 1 and asks for a repaint, and paintEvent derives the whole picture from
 * that phase. Showing the widget starts the animation and hiding it stops it, so a hidden
 * indicator causes no repaints.
 */
#include "widgets/loading_indicator.h"

#include "widgets/install_accessible_roles.h"
#include "widgets/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

LoadingIndicator::LoadingIndicator(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    installAccessibleRoles();
    setAccessibleName(QStringLiteral("Chargement en cours"));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1400);
    // A loop count of -1 repeats until stop() is called.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        update();
    });
}

QSize LoadingIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

bool LoadingIndicator::isSpinning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void LoadingIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(3.0, m_diameter / 10.0);
    // Half the pen falls outside the box on either side, so the box is smaller by one stroke: at
    // 40 pixels the stroke is 4 and the side 36.
    const qreal side = qMin(width(), height()) - stroke;
    const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));

    QColor track = Theme::primary();
    track.setAlpha(36);
    painter.setPen(QPen(track, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(box);

    // The arc grows and shrinks while the whole indicator turns.
    const qreal wave = (1 - std::cos(m_phase * 2 * M_PI)) / 2;
    const int spanDegrees = int(30 + 240 * wave);
    // At phase 0 the arc starts at 90 degrees and spans 30; at 0.5 it starts at -390 and spans
    // 270. At phase 1 the start is -630, the same angle as 90, so the loop joins without a jump.
    const int startDegrees = int(90 - m_phase * 720 - wave * 120);
    painter.setPen(QPen(Theme::primary(), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise.
    painter.drawArc(box, startDegrees * 16, -spanDegrees * 16);
}

void LoadingIndicator::showEvent(QShowEvent *event)
{
    m_animation->start();
    QWidget::showEvent(event);
}

void LoadingIndicator::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}
