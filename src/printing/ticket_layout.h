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

    // A left text with a right-aligned one on its first line, joined by fill characters between two
    // spaces: "2 x Poisson grillé ........ 18 000 MGA". The left text wraps before the right one's column;
    // its next lines are indented by two spaces. A right text too wide to leave half the line to the left
    // one goes on a line of its own, right-aligned, under the left text.
    static QStringList leftRight(const QString &left, const QString &right, int width, QChar fill = u'.');

    // A line of width characters.
    static QString ruler(int width, QChar character = u'-');
};
