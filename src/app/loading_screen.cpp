/*
 * Paints a turning arc over a full ring, repainting on every step of an endless animation.
 */
#include "app/loading_screen.h"

#include "widgets/theme.h"

#include <QPainter>
#include <QPen>
#include <QVariantAnimation>

namespace {

constexpr int kDiameter = 40;
constexpr int kStroke = 4;

} // namespace

LoadingScreen::LoadingScreen(QWidget *parent)
    : QWidget(parent)
    , m_rotation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("loadingScreen"));
    m_rotation->setStartValue(0);
    m_rotation->setEndValue(360);
    m_rotation->setDuration(1100);
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_rotation->start();
}

void LoadingScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Recomputed at each paint, so the ring stays centred when the page is resized.
    const QRectF circle((width() - kDiameter) / 2.0, (height() - kDiameter) / 2.0, kDiameter, kDiameter);
    QPen track(Theme::primaryContainer(), kStroke);
    painter.setPen(track);
    painter.drawEllipse(circle);
    QPen arc(Theme::primary(), kStroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so the
    // minus sign makes the arc turn clockwise: at 90 the start is -1440, six o'clock.
    const int start = -m_rotation->currentValue().toInt() * 16;
    painter.drawArc(circle, start, 100 * 16);
}
