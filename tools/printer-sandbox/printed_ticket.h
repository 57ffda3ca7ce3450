#pragma once

#include "printing/esc_pos.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A run of characters printed in one style.
struct PrintedRun {
    QString text;
    bool bold = false;
    int width = 1;
    int height = 1;
};

// One line of paper, or a note about what the printer did without printing (a cut, the drawer).
struct PrintedLine {
    QList<PrintedRun> runs;
    EscPos::Alignment alignment = EscPos::Alignment::left;
    QString note;
    // The note stands for a cut (drawn as the paper's end).
    bool cut = false;

    // Columns of the normal font the line takes (double width counts twice).
    int columns() const;
    int height() const;
    QString text() const;
};

// What a printer of the given width would print from the bytes of one job: the code page selected by
// ESC t (only table 19, code page 858, is known: characters above 0x7F under another table print as '?',
// as garbage would), styles, alignment, lines wrapped at the paper's edge when a sender forgets to,
// feeds, cuts and drawer pulses.
class PrintedTicket {
public:
    static PrintedTicket read(const QByteArray &bytes, int columns);

    int columns() const { return m_columns; }
    const QList<PrintedLine> &lines() const { return m_lines; }

    // The paper as text: one line per printed line, aligned with spaces; notes as "[coupe partielle]",
    // "[coupe totale]", "[tiroir-caisse]".
    QString text() const;
    // The same with the styles as tags around their runs: <b>…</b> for bold, <2x2>…</2x2> for a size
    // (width x height) other than 1x1.
    QString markedText() const;

private:
    QString render(bool marked) const;

    int m_columns = 48;
    QList<PrintedLine> m_lines;
};
