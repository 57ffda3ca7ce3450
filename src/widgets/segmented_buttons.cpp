/*
 * Builds a row of checkable buttons that look joined and behave as one choice. An exclusive
 * QButtonGroup holds the selection, and each button's id in it equals its position in m_segments,
 * so currentIndex(), setCurrentIndex() and the signal share one numbering. Adding a segment
 * restyles the whole row, because the rounded right end moves to the newcomer.
 */
#include "widgets/segmented_buttons.h"

#include "widgets/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

constexpr int kSegmentRadius = 18;

QString cssColor(const QColor &color)
{
    // The #AARRGGBB form keeps the alpha channel: opaque white gives #ffffffff.
    return color.name(QColor::HexArgb);
}

} // namespace

SegmentedButtons::SegmentedButtons(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A change of selection toggles two buttons, one off and one on; only the one switched on
        // is passed on, so listeners get a single signal.
        if (checked)
            Q_EMIT currentIndexChanged(id);
    });
}

QPushButton *SegmentedButtons::addSegment(AppIcon icon, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setCheckable(true);
    button->setAutoDefault(false);
    button->setIcon(AppIcons::icon(icon, Theme::onSurface(), 18));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Read before the append below, so that the id is the index the button is about to take.
    const int id = int(m_segments.size());
    m_group->addButton(button, id);
    m_segments.append(button);
    static_cast<QHBoxLayout *>(layout())->addWidget(button, 1);
    // Checked after joining the group, so a listener connected before the first addSegment()
    // receives currentIndexChanged(0).
    if (id == 0)
        button->setChecked(true);
    restyle();
    return button;
}

int SegmentedButtons::currentIndex() const
{
    // Gives -1 while there is no segment.
    return m_group->checkedId();
}

void SegmentedButtons::setCurrentIndex(int index)
{
    // An index out of range yields a null button and leaves the selection alone.
    if (QPushButton *button = segment(index))
        button->setChecked(true);
}

void SegmentedButtons::restyle()
{
    // Joined pills: the outer ends rounded, one border line between segments.
    for (int i = 0; i < m_segments.size(); ++i) {
        const bool first = i == 0;
        const bool last = i == m_segments.size() - 1;
        // With three segments the left and right radii are 18/0, 0/0 and 0/18; a lone segment gets
        // 18/18. Each arg() call fills the lowest markers left, so the calls must keep the order
        // of %1 to %9.
        m_segments.at(i)->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 9px 16px;"
                           " border-top-left-radius: %4px; border-bottom-left-radius: %4px;"
                           " border-top-right-radius: %5px; border-bottom-right-radius: %5px; %6 }"
                           "QPushButton:hover { background: %7; }"
                           "QPushButton:checked { background: %8; color: %9; }")
                .arg(cssColor(Theme::surface()), cssColor(Theme::onSurface()), cssColor(Theme::outline()))
                .arg(first ? kSegmentRadius : 0)
                .arg(last ? kSegmentRadius : 0)
                .arg(first ? QString() : QStringLiteral("border-left: none;"))
                .arg(cssColor(Theme::surfaceContainer()), cssColor(Theme::secondaryContainer()),
                    cssColor(Theme::onSecondaryContainer())));
    }
}
