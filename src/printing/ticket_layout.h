#pragma once

#include <QString>
#include <QStringList>

// Lines of a ticket laid out in columns of the printer's font (32 on 58 mm paper, 48 on 80 mm). Texts go
// through Cp858::printable first, so that one character is one column; lines break at spaces only (never
// at a no-break space), and a word longer than the line is cut at the line's end.
class TicketLayout {
public:
    // The text in lines of at most width columns, each starting with indent spaces. Line breaks in the
    // text start new lines (an empty line stays); an empty text gives no line.
    static QStringList wrap(const QString &text, int width, int indent = 0);

    // A left text and a right-aligned one joined by fill characters between two spaces:
    // "2 x Poisson grillé ........ 18 000 MGA". The left text wraps at the line's width (its next lines
    // indented by two spaces) and the right text ends its last line; when that line has no room left, the
    // right text goes on a line of its own, led by the fill from the indent (or alone, right-aligned, when
    // it is wider than that). The amounts of a receipt thus always end at the paper's edge and a name is
    // never broken to make room for one.
    static QStringList leftRight(const QString &left, const QString &right, int width, QChar fill = u'.');

    // A line of width characters.
    static QString ruler(int width, QChar character = u'-');
};
