#include "widgets/note_box.h"

#include <QPainter>
#include <QVBoxLayout>

NoteBox::NoteBox(QWidget *parent)
    : QFrame(parent)
    , m_layout(new QVBoxLayout(this))
{
    setFrameShape(QFrame::NoFrame);
    m_layout->setContentsMargins(16, 14, 16, 14);
    m_layout->setSpacing(6);
}

void NoteBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(kBorder), 1));
    painter.setBrush(QColor(kBackground));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
