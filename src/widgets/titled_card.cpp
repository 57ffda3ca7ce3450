/*
 * Lays out a padded column that opens with the heading, so widgets added to it later land beneath.
 */
#include "widgets/titled_card.h"

#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QVBoxLayout>

TitledCard::TitledCard(const QString &title, QWidget *parent)
    : SurfaceCard(parent)
    , m_title(textLabel(title, Theme::font(Theme::kFontTitle, QFont::Bold), Theme::onSurface(), this))
    , m_column(new QVBoxLayout(this))
{
    setAccessibleName(title);
    m_column->setContentsMargins(Theme::kCardPadding);
    m_column->setSpacing(Theme::kSpace2);
    m_column->addWidget(m_title);
    // Widens the gap under the heading by 2 pixels, beyond the column's usual 8.
    m_column->addSpacing(Theme::kSpaceHalf);
}

QString TitledCard::title() const
{
    return m_title->text();
}
