#include "widgets/total_summary_card.h"

#include "widgets/card_grid.h"
#include "widgets/elided_label.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The card's proportions follow its size: four narrow cards on a row, or two tall ones.
struct Density {
    int tile;
    int tileRadius;
    int icon;
    QMargins margins;
    int spacing;
    int title;
    int value;
    int minimumValue;
    int subtitle;
};

const Density kDensities[] = {
    {36, 12, 20, QMargins(14, 12, 12, 12), 10, 12, 22, 13, 11}, // four narrow cards on a row
    {46, 14, 24, QMargins(18, 14, 18, 14), 14, 13, 26, 16, 12},
    {64, 18, 32, QMargins(24, 20, 24, 20), 18, 15, 36, 20, 12}, // two tall cards on a row
};

int densityFor(const QSize &size)
{
    if (size.height() >= 200)
        return 2;
    if (size.width() < 210)
        return 0;
    return 1;
}

QPixmap iconTile(AppIcon icon, const Density &density)
{
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(density.tile, density.tile) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::primaryContainer());
    painter.drawRoundedRect(QRectF(0, 0, density.tile, density.tile), density.tileRadius, density.tileRadius);
    const qreal offset = (density.tile - density.icon) / 2.0;
    AppIcons::paint(painter, icon, QRectF(offset, offset, density.icon, density.icon), Theme::onPrimaryContainer());
    return pixmap;
}

} // namespace

CardGrid *TotalSummaryCard::grid(qreal ratio, QWidget *parent)
{
    return CardGrid::byWindowWidth(kFourPerRowFrom, 2, 4, ratio, kGridSpacing, parent);
}

TotalSummaryCard::TotalSummaryCard(
    const QString &title, const QString &value, const QString &subtitle, AppIcon icon, QWidget *parent)
    : SurfaceCard(parent)
    , m_icon(icon)
    , m_title(new ElidedLabel(title, this))
    , m_value(new ElidedLabel(value, this))
    , m_subtitle(new ElidedLabel(subtitle, this))
    , m_tile(new QLabel(this))
{
    setAccessibleName(title);
    m_title->setColor(Theme::onSurfaceVariant());
    m_value->setColor(Theme::onSurface());
    m_subtitle->setColor(Theme::onSurfaceVariant());

    auto *lines = new QVBoxLayout;
    lines->setSpacing(Theme::kSpaceXs);
    lines->addStretch(1);
    lines->addWidget(m_title);
    lines->addWidget(m_value);
    lines->addWidget(m_subtitle);
    lines->addStretch(1);

    auto *row = new QHBoxLayout(this);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);
    row->addLayout(lines, 1);
    applyDensity(1);

    setMinimumSize(0, 0);
}

void TotalSummaryCard::applyDensity(int index)
{
    m_density = index;
    const Density &density = kDensities[index];
    const QPixmap tile = iconTile(m_icon, density);
    m_tile->setPixmap(tile);
    m_tile->setFixedSize(density.tile, density.tile);
    m_title->setFont(Theme::font(density.title, QFont::DemiBold));
    m_value->setFont(Theme::font(density.value, QFont::ExtraBold));
    m_value->setMinimumPixelSize(density.minimumValue);
    m_subtitle->setFont(Theme::font(density.subtitle));
    layout()->setContentsMargins(density.margins);
    layout()->setSpacing(density.spacing);
}

void TotalSummaryCard::resizeEvent(QResizeEvent *event)
{
    const int density = densityFor(size());
    if (density != m_density)
        applyDensity(density);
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
    const qreal side = qMin(width(), height()) * 0.5;
    QColor ink = Theme::primary();
    ink.setAlpha(12);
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
