/*
 * Draws a switch by hand on top of QAbstractButton and sets it in a row with a title and a
 * subtitle. The button alone holds the checked state: SwitchTile reads and sets it there, and a
 * click on the row toggles it. Changes from the user and from setChecked() therefore leave through
 * the same toggled signal.
 */
#include "widgets/switch_tile.h"

#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kTrackWidth = 46;
constexpr int kTrackHeight = 26;

} // namespace

SwitchButton::SwitchButton(const QString &accessibleText, QWidget *parent)
    : QAbstractButton(parent)
{
    // The text is not painted; it gives the button its accessible name.
    setText(accessibleText);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // qOverload picks the update() without arguments, as QWidget has several.
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

QSize SwitchButton::sizeHint() const
{
    // Leaves 2 pixels on each side of the track, where the focus ring is drawn.
    return {kTrackWidth + 4, kTrackHeight + 4};
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    const bool on = isChecked();
    const qreal radius = kTrackHeight / 2.0;
    if (hasFocus()) {
        painter.setPen(QPen(Theme::primary(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
    painter.setPen(on ? Qt::NoPen : QPen(Theme::outline(), 2));
    // Only the switched-on track shows the disabled state, by a paler fill.
    painter.setBrush(on ? (isEnabled() ? Theme::primary() : Theme::outlineVariant()) : Theme::surfaceContainerHigh());
    // The off track has a 2-pixel outline centred on its path, so it is drawn 1 pixel further in
    // and keeps the same outer size as the on track.
    painter.drawRoundedRect(on ? track : track.adjusted(1, 1, -1, -1), radius, radius);
    // The thumb's diameter is 18 when on and 14 when off. Its centre lies 13 from the track's end,
    // at x = 48 - 13 = 35 when on and 2 + 13 = 15 when off.
    const qreal thumb = on ? kTrackHeight - 8 : kTrackHeight - 12;
    const qreal centreX = on ? track.right() - radius : track.left() + radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? Theme::onPrimary() : Theme::outline());
    painter.drawEllipse(QPointF(centreX, track.center().y()), thumb / 2, thumb / 2);
}

SwitchTile::SwitchTile(const QString &title, const QString &subtitle, bool checked, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(subtitle, this))
    , m_switch(new SwitchButton(title, this))
{
    m_title->setFont(Theme::font(Theme::kFontBodyLarge, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_subtitle->setFont(Theme::font(Theme::kFontLabel));
    m_subtitle->setWordWrap(true);
    QPalette palette = m_subtitle->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    m_subtitle->setPalette(palette);
    // Hidden when empty, so that the layout reserves no line for it.
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_switch->setAccessibleDescription(subtitle);
    // Set before toggled is connected below, so the initial state is not announced as a change.
    m_switch->setChecked(checked);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Theme::kSpaceHalf);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, Theme::kSpace2, 0, Theme::kSpace2);
    row->setSpacing(Theme::kSpace4);
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);

    connect(m_switch, &QAbstractButton::toggled, this, &SwitchTile::toggled);
}

bool SwitchTile::isChecked() const
{
    return m_switch->isChecked();
}

void SwitchTile::setChecked(bool checked)
{
    // Emits toggled only when the state really changes.
    m_switch->setChecked(checked);
}

QString SwitchTile::title() const
{
    return m_title->text();
}

QString SwitchTile::subtitle() const
{
    return m_subtitle->text();
}

void SwitchTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    // The switch's name is the title alone, so its description must follow the subtitle for
    // assistive technology.
    m_switch->setAccessibleDescription(subtitle);
}

void SwitchTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row cancels the click. Clicks on the plain labels propagate up to
    // here, whereas a click on the switch is taken by the button itself and so does not toggle it
    // twice.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        m_switch->toggle();
    QWidget::mouseReleaseEvent(event);
}
