/*
 * Paints a card's background and border itself, in theme colours, with the frame's own drawing
 * turned off.
 */
#include "widgets/surface_card.h"

#include "widgets/install_accessible_roles.h"
#include "widgets/theme.h"

#include <QPainter>

SurfaceCard::SurfaceCard(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setFrameShape(QFrame::NoFrame);
    installAccessibleRoles();
}

void SurfaceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::outlineVariant(), 1));
    painter.setBrush(Theme::surface());
    // A 1-pixel pen is centred on its path, so the half-pixel inset makes the border cover whole
    // pixels inside the widget and stay sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, Theme::kCardRadius, Theme::kCardRadius);
}
