/*
 * Builds the whole card in its constructor: a heading with the icon's badge and the title, then
 * one note box for each line. The value labels are also kept in a list, through which callers
 * reach them later.
 */
#include "screens/support/support_info_card.h"

#include "widgets/note_box.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SupportInfoCard::SupportInfoCard(AppIcon icon, const QString &title, const QList<Line> &lines, QWidget *parent)
    : SurfaceCard(parent)
    , m_title(textLabel(title, Theme::font(Theme::kFontTitleSmall, QFont::Bold), Theme::onSurface(), this))
{
    setAccessibleName(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kPanelPadding);
    column->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(Theme::kSpace4);
    auto *badge = new QLabel(this);
    badge->setFixedSize(kBadgeSize, kBadgeSize);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(AppIcons::pixmap(icon, Theme::kIconLg, Theme::onInfoContainer(), devicePixelRatioF()));
    // Each arg() fills the lowest-numbered marker left, so the colour goes to %1 and the radius to
    // %2.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(Theme::infoContainer().name(QColor::HexRgb))
                             .arg(Theme::kRadiusMd));
    heading->addWidget(badge, 0, Qt::AlignTop);
    heading->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addLayout(heading);
    column->addSpacing(Theme::kSpace4);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *box = new NoteBox(this);
        box->contentLayout()->setSpacing(Theme::kSpace1);
        box->contentLayout()->addWidget(textLabel(
            lines.at(i).label, Theme::font(Theme::kFontLabel, QFont::DemiBold), Theme::onSurfaceVariant(), box));
        QLabel *value
            = textLabel(lines.at(i).value, Theme::font(Theme::kFontSubtitle, QFont::Bold), Theme::onSurface(), box);
        // The values of a card share this name, so it marks a kind of label and does not identify
        // one.
        value->setObjectName(QStringLiteral("supportValue"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setCursor(Qt::IBeamCursor);
        box->contentLayout()->addWidget(value);
        m_values.append(value);
        // The gap goes before each box but the first, which already has the heading's spacing
        // above it: four lines make three gaps. A card without lines is just its heading.
        if (i > 0)
            column->addSpacing(kLineSpacing);
        column->addWidget(box);
    }
}

QString SupportInfoCard::title() const
{
    return m_title->text();
}
