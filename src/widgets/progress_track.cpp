#include "widgets/progress_track.h"

#include "widgets/install_accessible_roles.h"

#include <QPainter>

#include <cmath>

ProgressTrack::ProgressTrack(int thickness, const QColor &track, const QColor &fill, QWidget *parent)
    : QWidget(parent)
    , m_thickness(thickness)
    , m_track(track)
    , m_fill(fill)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    installAccessibleRoles();
    setFraction(0);
}

void ProgressTrack::setFraction(qreal fraction)
{
    // NaN and infinities (a ratio over nothing) read as empty or full, never as garbage.
    if (std::isnan(fraction))
        fraction = 0;
    m_fraction = qBound<qreal>(0, fraction, 1);
    setAccessibleName(QStringLiteral("%1 %").arg(qRound(m_fraction * 100)));
    update();
}

QSize ProgressTrack::sizeHint() const
{
    return {120, m_thickness};
}

QSize ProgressTrack::minimumSizeHint() const
{
    return {m_thickness * 2, m_thickness};
}

void ProgressTrack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box(0, (height() - m_thickness) / 2.0, width(), m_thickness);
    const qreal radius = m_thickness / 2.0;
    painter.setBrush(m_track);
    painter.drawRoundedRect(box, radius, radius);
    if (m_fraction <= 0)
        return;
    // The fill keeps its rounded ends even when it is shorter than the bar is thick.
    const qreal fillWidth = qMax<qreal>(m_thickness, box.width() * m_fraction);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(box.left(), box.top(), fillWidth, box.height()), radius, radius);
}
