/*
 * Lays out a card as a title followed by a nested layout that callers fill through
 * contentLayout().
 */
#include "screens/daily_summary/summary_panel.h"

#include "widgets/theme.h"

#include <QLabel>
#include <QVBoxLayout>

SummaryPanel::SummaryPanel(const QString &title, QWidget *parent)
    : SurfaceCard(parent)
    , m_title(new QLabel(title, this))
    , m_content(new QVBoxLayout)
{
    setAccessibleName(title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(Theme::font(Theme::kFontTitle, QFont::ExtraBold));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kPanelPadding);
    column->setSpacing(Theme::kSpace4);
    column->addWidget(m_title);
    m_content->setSpacing(Theme::kSpace4);
    // Being placed before the stretch, the nested layout keeps widgets added later directly under
    // the title, with spare height below them.
    column->addLayout(m_content);
    column->addStretch(1);
}

QString SummaryPanel::title() const
{
    return m_title->text();
}
