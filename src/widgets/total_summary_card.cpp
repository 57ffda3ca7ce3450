#include "widgets/total_summary_card.h"

#include "widgets/elided_label.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// From this height the card uses its large type.
constexpr int kLargeFromHeight = 200;

QPixmap iconTile(AppIcon icon, bool large)
{
    const int kTileSize = large ? 64 : 46;
    const int kTileRadius = large ? 18 : 14;
    const int kIconSize = large ? 32 : 24;
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(kTileSize, kTileSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::primaryContainer());
    painter.drawRoundedRect(QRectF(0, 0, kTileSize, kTileSize), kTileRadius, kTileRadius);
    const qreal offset = (kTileSize - kIconSize) / 2.0;
    AppIcons::paint(painter, icon, QRectF(offset, offset, kIconSize, kIconSize), Theme::onPrimaryContainer());
    return pixmap;
}

} // namespace

TotalSummaryCard::TotalSummaryCard(
    const QString &title, const QString &value, const QString &subtitle, AppIcon icon, QWidget *parent)
    : SurfaceCard(parent)
    , m_icon(icon)
    , m_title(new ElidedLabel(title, this))
    , m_value(new ElidedLabel(value, this))
    , m_subtitle(new ElidedLabel(subtitle, this))
    , m_tile(new QLabel(this))
{
    m_title->setColor(Theme::onSurfaceVariant());
    m_value->setColor(Theme::onSurface());
    m_value->setMinimumPixelSize(18);
    m_subtitle->setColor(Theme::onSurfaceVariant());
    applyScale(false);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addStretch(1);
    lines->addWidget(m_title);
    lines->addWidget(m_value);
    lines->addWidget(m_subtitle);
    lines->addStretch(1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    row->addLayout(lines, 1);

    setMinimumSize(0, 0);
}

void TotalSummaryCard::applyScale(bool large)
{
    m_large = large;
    const QPixmap tile = iconTile(m_icon, large);
    m_tile->setPixmap(tile);
    m_tile->setFixedSize(tile.deviceIndependentSize().toSize());
    m_title->setFont(Theme::font(large ? 15 : 13, QFont::DemiBold));
    m_value->setFont(Theme::font(large ? 36 : 26, QFont::ExtraBold));
    m_subtitle->setFont(Theme::font(large ? 13 : 12));
    if (QLayout *row = layout()) {
        row->setContentsMargins(large ? QMargins(28, 20, 28, 20) : QMargins(18, 14, 18, 14));
        row->setSpacing(large ? 20 : 14);
    }
}

void TotalSummaryCard::resizeEvent(QResizeEvent *event)
{
    const bool large = height() >= kLargeFromHeight;
    if (large != m_large)
        applyScale(large);
    SurfaceCard::resizeEvent(event);
}

void TotalSummaryCard::paintEvent(QPaintEvent *event)
{
    SurfaceCard::paintEvent(event);
    // The card's icon, very faint and cut by the bottom-right corner.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Theme::kCardRadius, Theme::kCardRadius);
    painter.setClipPath(clip);
    const qreal side = qMin(width(), height()) * 0.62;
    QColor ink = Theme::primary();
    ink.setAlpha(14);
    AppIcons::paint(painter, m_icon, QRectF(width() - side * 0.72, height() - side * 0.72, side, side), ink);
}

QString TotalSummaryCard::title() const
{
    return m_title->text();
}

QString TotalSummaryCard::value() const
{
    return m_value->text();
}

QString TotalSummaryCard::subtitle() const
{
    return m_subtitle->text();
}
