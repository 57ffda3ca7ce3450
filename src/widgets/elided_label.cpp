/*
 * Paints a single line of text, shrinking its font if allowed and then cutting it with an
 * ellipsis. fittedFont() picks the size, displayedText() cuts with that font, and both painting
 * and the tool tip use the result, so they agree. Changes of text, width, font or minimum size
 * recompute the tool tip.
 */
#include "widgets/elided_label.h"

#include "widgets/install_accessible_roles.h"

#include <QEvent>
#include <QPainter>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    // The layout disregards the hint's width, so a long text cannot widen its container.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    installAccessibleRoles();
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    refreshToolTip();
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ElidedLabel::setMinimumPixelSize(int pixelSize)
{
    m_minimumPixelSize = pixelSize;
    refreshToolTip();
    update();
}

QFont ElidedLabel::fittedFont() const
{
    QFont fitted = font();
    // pixelSize() is -1 for a font sized in points, which is then returned unshrunk.
    if (m_minimumPixelSize <= 0 || fitted.pixelSize() <= 0)
        return fitted;
    // From 28 px with a minimum of 20, tries 27, 26 and so on, stopping at the first that fits or
    // at 20.
    while (fitted.pixelSize() > m_minimumPixelSize && QFontMetrics(fitted).horizontalAdvance(m_text) > width())
        fitted.setPixelSize(fitted.pixelSize() - 1);
    return fitted;
}

QString ElidedLabel::displayedText() const
{
    return QFontMetrics(fittedFont()).elidedText(m_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    painter.setFont(fittedFont());
    painter.drawText(rect(), int(m_alignment), displayedText());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    refreshToolTip();
    QWidget::resizeEvent(event);
}

void ElidedLabel::refreshToolTip()
{
    // An empty tool tip means none is shown while the text fits whole.
    setToolTip(displayedText() == m_text ? QString() : m_text);
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        refreshToolTip();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
