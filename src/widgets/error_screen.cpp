/*
 * Lays out a painted error icon, a fixed title and the given error text in a centred column. The
 * icon is drawn with painter calls at the widget's pixel ratio, its proportions derived from the
 * requested size. The error text is kept in its label alone, from which errorText() reads it back.
 */
#include "widgets/error_screen.h"

#include "widgets/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The outlined error icon: a ring with an exclamation mark, 48 px.
QPixmap errorOutlineIcon(int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 48 px the stroke is 4 px. The ellipse is inset by 4, and as the pen straddles its
    // outline, the ring covers 2 to 46 and is not clipped.
    const qreal stroke = size / 12.0;
    painter.setPen(QPen(Theme::error(), stroke));
    painter.drawEllipse(QRectF(stroke, stroke, size - 2 * stroke, size - 2 * stroke));
    // The round cap matters for drawPoint() below: it turns the point into a round dot as wide as
    // the stroke.
    painter.setPen(QPen(Theme::error(), stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(size / 2.0, size * 0.28), QPointF(size / 2.0, size * 0.56));
    painter.drawPoint(QPointF(size / 2.0, size * 0.72));
    return pixmap;
}

} // namespace

ErrorScreen::ErrorScreen(const QString &errorText, QWidget *parent)
    : QWidget(parent)
    , m_message(new QLabel(errorText))
{
    setObjectName(QStringLiteral("errorScreen"));
    // The labels start without a parent; the layout's addWidget() calls give them to this widget,
    // which then deletes them.
    auto *icon = new QLabel;
    icon->setPixmap(errorOutlineIcon(48, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);

    auto *title = new QLabel(QStringLiteral("Initialisation impossible"));
    title->setObjectName(QStringLiteral("errorTitle"));
    QFont titleFont = Theme::font(Theme::kFontTitleLarge, QFont::Bold);
    // Replaces the size that came with the theme's font, keeping its family and weight.
    titleFont.setPointSize(22);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    m_message->setObjectName(QStringLiteral("errorMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setMaximumWidth(720);
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    m_message->setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::kSpace6, Theme::kSpace6, Theme::kSpace6, Theme::kSpace6);
    layout->setSpacing(Theme::kSpace4);
    layout->addStretch();
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(m_message, 0, Qt::AlignHCenter);
    layout->addStretch();
}

QString ErrorScreen::errorText() const
{
    return m_message->text();
}
