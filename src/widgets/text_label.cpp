/*
 * Builds a word-wrapping label that shows any markup as typed, with its colour set on the label's
 * own palette.
 */
#include "widgets/text_label.h"

#include <QLabel>

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}
