/*
 * Shows a figure above its label on a rounded coloured background that the widget paints itself.
 * The two child labels hold the texts, and label() and value() read them back from there, so no
 * second copy has to be kept in step.
 */
#include "screens/daily_summary/stat_pill.h"

#include "widgets/theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr qreal kRadius = 16;

} // namespace

StatPill::StatPill(
    const QString &label, const QString &value, const QColor &background, const QColor &foreground, QWidget *parent)
    : QWidget(parent)
    , m_background(background)
    , m_value(new QLabel(value, this))
    , m_label(new QLabel(label, this))
{
    setAccessibleName(label);
    for (QLabel *text : {m_value, m_label}) {
        text->setTextFormat(Qt::PlainText);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, foreground);
        text->setPalette(palette);
    }
    m_value->setFont(Theme::font(Theme::kFontHeadline, QFont::ExtraBold));
    m_label->setFont(Theme::font(Theme::kFontLabel, QFont::DemiBold));
    m_label->setWordWrap(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kNotePadding);
    column->setSpacing(Theme::kSpaceHalf);
    column->addWidget(m_value);
    column->addWidget(m_label);
    // The stretch takes the spare height, so the texts stay at the top when a layout makes the
    // pill taller.
    column->addStretch(1);
}

QString StatPill::label() const
{
    return m_label->text();
}

QString StatPill::value() const
{
    return m_value->text();
}

// Qt paints a parent before its children, so this background lies beneath the two labels. Without
// a pen, the shape has no outline.
void StatPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}
