/*
 * Paints a rounded, outlined background behind the contents of a padded vertical layout.
 */
#include "widgets/note_box.h"

#include "widgets/theme.h"

#include <QPainter>
#include <QVBoxLayout>

NoteBox::NoteBox(QWidget *parent)
    : QFrame(parent)
    , m_layout(new QVBoxLayout(this))
{
    setFrameShape(QFrame::NoFrame);
    m_layout->setContentsMargins(Theme::kNotePadding);
    m_layout->setSpacing(Theme::kSpace2);
}

void NoteBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::noteOutline(), 1));
    painter.setBrush(Theme::noteContainer());
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
