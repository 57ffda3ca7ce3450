/*
 * Lays out one line of a small bar chart as a two-by-two grid: label and value on top, the bar
 * under both. No copy of the inputs is kept; the getters read them back from the child widgets, so
 * they give what is on screen.
 */
#include "screens/daily_summary/bar_row.h"

#include "widgets/progress_track.h"
#include "widgets/theme.h"

#include <QGridLayout>
#include <QLabel>

namespace {

constexpr int kBarThickness = 10;

} // namespace

BarRow::BarRow(const QString &label, const QString &value, qreal fraction, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_value(new QLabel(value, this))
    , m_bar(new ProgressTrack(kBarThickness, Theme::surfaceContainerHigh(), Theme::primary(), this))
{
    setAccessibleName(label);
    // Plain text keeps a name holding markup, such as "<b>", from being rendered as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(Theme::font(Theme::kFontBody, QFont::Bold));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(Theme::font(Theme::kFontBody, QFont::DemiBold));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette muted = m_value->palette();
    muted.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    m_value->setPalette(muted);
    m_bar->setFraction(fraction);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Theme::kSpace3);
    grid->setVerticalSpacing(Theme::kSpace2);
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_value, 0, 1, Qt::AlignRight | Qt::AlignTop);
    // The bar spans both columns; the stretch on column 0 gives the label the spare width and
    // pushes the value right.
    grid->addWidget(m_bar, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
}

QString BarRow::label() const
{
    return m_label->text();
}

QString BarRow::value() const
{
    return m_value->text();
}

qreal BarRow::fraction() const
{
    return m_bar->fraction();
}
