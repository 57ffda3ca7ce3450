/*
 * Draws a pill behind an icon label and a text label laid out in a row. The icon is a pixmap
 * rendered in the foreground colour, so a new icon or new colours both end in refreshIcon(), which
 * draws it again. setColors() also recolours the text through its palette and schedules the
 * repaint of the pill itself.
 */
#include "widgets/chip.h"

#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kChipIconSize = 18;

} // namespace

Chip::Chip(AppIcon icon, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_background(Theme::secondaryContainer())
    , m_foreground(Theme::onSecondaryContainer())
    , m_iconLabel(new QLabel(this))
    , m_text(new QLabel(text, this))
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_text->setFont(Theme::font(Theme::kFontLabel, QFont::DemiBold));
    m_text->setTextFormat(Qt::PlainText);
    m_iconLabel->setFixedSize(kChipIconSize, kChipIconSize);
    m_iconLabel->setAccessibleName(QString());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::kSpace3, Theme::kSpace2, Theme::kSpace4, Theme::kSpace2);
    row->setSpacing(Theme::kSpace2);
    row->addWidget(m_iconLabel);
    row->addWidget(m_text);
    setAccessibleName(text);
    // Passing the defaults through here colours the text and renders the first icon pixmap.
    setColors(m_background, m_foreground);
}

// Runs the icon constructor first, then turns the icon off: refreshIcon() returns early until
// setIcon() is called, while icon() still answers Info.
Chip::Chip(const QString &text, QWidget *parent)
    : Chip(AppIcon::Info, text, parent)
{
    m_hasIcon = false;
    m_iconLabel->hide();
    layout()->setContentsMargins(Theme::kSpace3, Theme::kSpace2, Theme::kSpace3, Theme::kSpace2);
}

QString Chip::text() const
{
    return m_text->text();
}

void Chip::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

void Chip::setIcon(AppIcon icon)
{
    m_icon = icon;
    m_hasIcon = true;
    m_iconLabel->show();
    refreshIcon();
}

void Chip::setColors(const QColor &background, const QColor &foreground)
{
    m_background = background;
    m_foreground = foreground;
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, foreground);
    m_text->setPalette(palette);
    refreshIcon();
    update();
}

void Chip::refreshIcon()
{
    if (!m_hasIcon)
        return;
    m_iconLabel->setPixmap(AppIcons::pixmap(m_icon, kChipIconSize, m_foreground, devicePixelRatioF()));
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    // Half the height makes both ends semicircles: a chip 32 px high gets a radius of 16.
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}
