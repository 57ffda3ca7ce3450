#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A wrapping plain-text label in the font and colour given: the way every screen writes a text.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
