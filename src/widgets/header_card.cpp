/*
 * Lays out a heading block whose actions move with the width. The constructor nests the texts and
 * the actions in a top row, with the layout for further rows below it. Each resize calls
 * placeActions(), which shifts the one m_actions widget between the top row and the text column,
 * while m_actionsBelow remembers where it stands.
 */
#include "widgets/header_card.h"

#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Below this width the actions move under the texts so that the title keeps its room.
constexpr int kActionsBesideFrom = 640;

} // namespace

HeaderCard::HeaderCard(const QString &title, const QString &subtitle, QWidget *parent, Style style)
    : SurfaceCard(parent)
    , m_style(style)
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(subtitle, this))
    , m_actions(new QWidget(this))
    , m_actionRow(new QHBoxLayout(m_actions))
    , m_top(new QHBoxLayout)
    , m_texts(new QVBoxLayout)
    , m_body(new QVBoxLayout)
{
    setAccessibleName(title);
    m_title->setFont(Theme::font(Theme::kFontHeadline, QFont::ExtraBold));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(Theme::font(Theme::kFontBodyLarge));
    m_subtitle->setWordWrap(true);
    m_subtitle->setTextFormat(Qt::PlainText);
    QPalette palette = m_subtitle->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    m_subtitle->setPalette(palette);
    // A hidden label takes no room, so an empty subtitle leaves no gap under the title.
    m_subtitle->setVisible(!subtitle.isEmpty());

    m_actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionRow->setSpacing(Theme::kSpace2);
    // Stays hidden until addAction() brings the first control, so that an empty holder takes no
    // space beside the title.
    m_actions->hide();

    auto *column = new QVBoxLayout(this);
    const int margin = style == Style::Card ? 24 : 0;
    // A card gets 24 pixels at the sides and bottom and 22 at the top; the plain style gets none.
    column->setContentsMargins(margin, margin - (style == Style::Card ? 2 : 0), margin, margin);
    column->setSpacing(Theme::kSpace4);
    m_texts->setSpacing(Theme::kSpace2);
    m_texts->addWidget(m_title);
    m_texts->addWidget(m_subtitle);
    m_top->setSpacing(Theme::kSpace6);
    m_top->addLayout(m_texts, 1);
    m_top->addWidget(m_actions, 0, Qt::AlignTop);
    column->addLayout(m_top);
    m_body->setSpacing(Theme::kSpace3);
    column->addLayout(m_body);
}

void HeaderCard::addAction(QWidget *action)
{
    action->setParent(m_actions);
    m_actionRow->addWidget(action);
    m_actions->show();
}

void HeaderCard::addRow(QWidget *row)
{
    row->setParent(this);
    m_body->addWidget(row);
}

QString HeaderCard::title() const
{
    return m_title->text();
}

QString HeaderCard::subtitle() const
{
    return m_subtitle->text();
}

void HeaderCard::paintEvent(QPaintEvent *event)
{
    // The plain style skips the card's painting, so what lies behind the widget shows through.
    if (m_style == Style::Card)
        SurfaceCard::paintEvent(event);
}

void HeaderCard::resizeEvent(QResizeEvent *event)
{
    SurfaceCard::resizeEvent(event);
    placeActions();
}

void HeaderCard::placeActions()
{
    const bool below = width() < kActionsBesideFrom;
    // Acts only when the limit is crossed: 640 keeps the actions beside the title, 639 puts them
    // below. The initial false matches where the constructor places them.
    if (below == m_actionsBelow)
        return;
    m_actionsBelow = below;
    // Only one of the two layouts holds the widget; removing it from the other does nothing.
    m_top->removeWidget(m_actions);
    m_texts->removeWidget(m_actions);
    if (below)
        m_texts->addWidget(m_actions, 0, Qt::AlignLeft);
    else
        m_top->addWidget(m_actions, 0, Qt::AlignTop);
}
