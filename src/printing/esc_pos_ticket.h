#pragma once

#include "printing/esc_pos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The bytes of one ticket for an ESC/POS printer, written line by line. It starts by resetting the
// printer and selecting code page 858; every text is laid out in the paper's columns (halved in large
// type) and encoded in that code page, so no line ever reaches the printer longer than the paper.
// Styles (bold, large, alignment) hold for the lines written after them.
class EscPosTicket {
public:
    static constexpr int kColumns58mm = 32;
    static constexpr int kColumns80mm = 48;

    // columns: characters a line of the paper holds in the normal font (at least 8).
    explicit EscPosTicket(int columns);

    int columns() const { return m_columns; }
    // What a line holds in the current size.
    int lineColumns() const { return m_large ? m_columns / 2 : m_columns; }

    EscPosTicket &bold(bool on = true);
    // Double width and double height.
    EscPosTicket &large(bool on = true);
    EscPosTicket &align(EscPos::Alignment alignment);

    // The text wrapped at the line's width.
    EscPosTicket &text(const QString &text);
    // The text wrapped with every line indented (a note under an order line).
    EscPosTicket &wrapped(const QString &text, int indent);
    // The text wrapped, each line centred, then back to the alignment in force before.
    EscPosTicket &centred(const QString &text);
    // A left text and a right-aligned one (TicketLayout::leftRight).
    EscPosTicket &line(const QString &left, const QString &right, QChar fill = u'.');
    // A full line of the character.
    EscPosTicket &ruler(QChar character = u'-');
    EscPosTicket &feed(int lines = 1);
    // Feeds the paper to the cutter and cuts it.
    EscPosTicket &cut(EscPos::Cut kind = EscPos::Cut::partial);
    // Before the cut: a printer that keeps jobs apart at cuts then keeps the pulse with its receipt.
    EscPosTicket &openDrawer();

    const QByteArray &bytes() const { return m_bytes; }

private:
    void writeLines(const QStringList &lines);

    QByteArray m_bytes;
    int m_columns;
    bool m_bold = false;
    bool m_large = false;
    EscPos::Alignment m_alignment = EscPos::Alignment::left;
};
