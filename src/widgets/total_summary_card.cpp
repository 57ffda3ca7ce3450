#include "widgets/total_summary_card.h"

#include "widgets/card_grid.h"
#include "widgets/elided_label.h"
#include "widgets/theme.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// The card's proportions follow its size: four narrow cards on a row, or two tall ones. On the
// narrower cards the icon stands beside the title only, leaving the whole width to the value and the
// subtitle; on the tall ones it stands beside the three lines.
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
    int lineSpacing;
    bool iconBesideTitle;
};

const Density kDensities[] = {
    {26, 8, 16, QMargins(14, 8, 12, 8), 6, 12, 22, 13, 11, 3, true}, // four narrow cards on a row
    {34, 11, 20, QMargins(18, 12, 18, 12), 10, 13, 26, 16, 12, Theme::kSpace1, true},
    {64, 18, 32, QMargins(24, 20, 24, 20), 18, 15, 36, 20, 12, Theme::kSpace1, false}, // two tall cards on a row
};

// By width alone, so that the height a card needs can be told before it is given that width.
int densityFor(int width)
{
    if (width >= 290)
        return 2;
    if (width < 210)
        return 0;
    return 1;
}

// The height of a text wrapped to the width in that font.
int wrappedHeight(const QFont &font, const QString &text, int width)
{
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, qMax(1, width), QWIDGETSIZE_MAX), Qt::TextWordWrap, text)
        .height();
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

QLabel *wrappingLabel(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

CardGrid *TotalSummaryCard::grid(qreal ratio, QWidget *parent)
{
    CardGrid *grid = CardGrid::byWindowWidth(kFourPerRowFrom, 2, 4, ratio, kGridSpacing, parent);
    grid->setMaximumExcess(kMaxRoomBeyondContent);
    return grid;
}

TotalSummaryCard::TotalSummaryCard(
    const QString &title, const QString &value, const QString &subtitle, AppIcon icon, QWidget *parent)
    : SurfaceCard(parent)
    , m_icon(icon)
    , m_title(wrappingLabel(title, Theme::onSurfaceVariant(), this))
    , m_value(new ElidedLabel(value, this))
    , m_subtitle(wrappingLabel(subtitle, Theme::onSurfaceVariant(), this))
    , m_tile(new QLabel(this))
    , m_body(new QWidget(this))
    , m_grid(new QGridLayout(m_body))
{
    setAccessibleName(title);
    m_value->setColor(Theme::onSurface());
    for (QWidget *line : {static_cast<QWidget *>(m_tile), static_cast<QWidget *>(m_title),
             static_cast<QWidget *>(m_value), static_cast<QWidget *>(m_subtitle)})
        line->setParent(m_body);
    m_grid->setColumnStretch(1, 1);
    // The lines start at the top, so that the values of a row of cards stand on one line whatever the
    // length of their subtitles.
    m_grid->setRowStretch(4, 1);
    applyDensity(1);

    // The card has no layout of its own: the grid it stands in asks the card itself the height it
    // needs (heightForWidth), measured in the proportions of the width offered.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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
    m_grid->setContentsMargins(density.margins);
    m_grid->setHorizontalSpacing(density.spacing);
    m_grid->setVerticalSpacing(density.lineSpacing);

    for (QWidget *widget : {static_cast<QWidget *>(m_tile), static_cast<QWidget *>(m_title),
             static_cast<QWidget *>(m_value), static_cast<QWidget *>(m_subtitle)})
        m_grid->removeWidget(widget);
    if (density.iconBesideTitle) {
        m_grid->addWidget(m_tile, 1, 0, Qt::AlignVCenter);
        m_grid->addWidget(m_title, 1, 1, Qt::AlignVCenter);
        m_grid->addWidget(m_value, 2, 0, 1, 2);
        m_grid->addWidget(m_subtitle, 3, 0, 1, 2);
    } else {
        m_grid->addWidget(m_tile, 1, 0, 3, 1, Qt::AlignVCenter);
        m_grid->addWidget(m_title, 1, 1);
        m_grid->addWidget(m_value, 2, 1);
        m_grid->addWidget(m_subtitle, 3, 1);
    }
}

QSize TotalSummaryCard::sizeHint() const
{
    return m_body->sizeHint();
}

bool TotalSummaryCard::hasHeightForWidth() const
{
    return true;
}

int TotalSummaryCard::heightForWidth(int width) const
{
    // Measured in the proportions the card takes at that width, which may not be its current ones.
    const Density &density = kDensities[densityFor(width)];
    const int inner = width - density.margins.left() - density.margins.right();
    const int besideTile = inner - density.tile - density.spacing;
    const int title = wrappedHeight(Theme::font(density.title, QFont::DemiBold), m_title->text(), besideTile);
    const int value = QFontMetrics(Theme::font(density.value, QFont::ExtraBold)).height();
    const int subtitle = wrappedHeight(
        Theme::font(density.subtitle), m_subtitle->text(), density.iconBesideTitle ? inner : besideTile);
    const int lines = density.iconBesideTitle
        ? qMax(density.tile, title) + density.lineSpacing + value + density.lineSpacing + subtitle
        : qMax(density.tile, title + density.lineSpacing + value + density.lineSpacing + subtitle);
    return density.margins.top() + lines + density.margins.bottom();
}

void TotalSummaryCard::resizeEvent(QResizeEvent *event)
{
    const int density = densityFor(width());
    if (density != m_density)
        applyDensity(density);
    m_body->setGeometry(rect());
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
