/*
 * Accumulates the bytes of one ticket in m_bytes, in call order. Texts are laid out for the
 * current line width and pass through writeLines(), which ends each line, so a style command
 * between two calls falls at the start of a line. The style members mirror the printer's modes,
 * which lets the setters skip commands that change nothing.
 */
#include "printing/esc_pos_ticket.h"

#include "common/errors.h"
#include "printing/cp858.h"
#include "printing/ticket_layout.h"

EscPosTicket::EscPosTicket(int columns)
    : m_columns(columns)
{
    // Large type halves the width, so the minimum of 8 still leaves 4 columns.
    if (columns < 8)
        throw ArgumentError(QStringLiteral("columns"), QStringLiteral("a ticket line holds at least 8 characters"),
            QString::number(columns));
    // The reset comes first because it also clears the code page. It brings the printer to the
    // state the style members start with: not bold, normal size, left.
    m_bytes += EscPos::initialise();
    m_bytes += EscPos::selectCodePage();
}

EscPosTicket &EscPosTicket::bold(bool on)
{
    if (on != m_bold) {
        m_bold = on;
        m_bytes += EscPos::bold(on);
    }
    return *this;
}

EscPosTicket &EscPosTicket::large(bool on)
{
    if (on != m_large) {
        m_large = on;
        // From here on lineColumns() returns half the columns, so the size has to be set before
        // the text it applies to is laid out.
        m_bytes += EscPos::characterSize(on ? 2 : 1, on ? 2 : 1);
    }
    return *this;
}

EscPosTicket &EscPosTicket::align(EscPos::Alignment alignment)
{
    if (alignment != m_alignment) {
        m_alignment = alignment;
        m_bytes += EscPos::align(alignment);
    }
    return *this;
}

EscPosTicket &EscPosTicket::text(const QString &text)
{
    writeLines(TicketLayout::wrap(text, lineColumns()));
    return *this;
}

EscPosTicket &EscPosTicket::wrapped(const QString &text, int indent)
{
    writeLines(TicketLayout::wrap(text, lineColumns(), indent));
    return *this;
}

EscPosTicket &EscPosTicket::centred(const QString &text)
{
    const EscPos::Alignment before = m_alignment;
    align(EscPos::Alignment::centre);
    writeLines(TicketLayout::wrap(text, lineColumns()));
    // Adds no command when the ticket was centred already.
    align(before);
    return *this;
}

EscPosTicket &EscPosTicket::line(const QString &left, const QString &right, QChar fill)
{
    writeLines(TicketLayout::leftRight(left, right, lineColumns(), fill));
    return *this;
}

EscPosTicket &EscPosTicket::ruler(QChar character)
{
    writeLines({TicketLayout::ruler(lineColumns(), character)});
    return *this;
}

EscPosTicket &EscPosTicket::feed(int lines)
{
    if (lines > 0)
        m_bytes += EscPos::feedLines(lines);
    return *this;
}

EscPosTicket &EscPosTicket::cut(EscPos::Cut kind)
{
    m_bytes += EscPos::cut(kind);
    return *this;
}

EscPosTicket &EscPosTicket::openDrawer()
{
    m_bytes += EscPos::openDrawer();
    return *this;
}

void EscPosTicket::writeLines(const QStringList &lines)
{
    for (const QString &line : lines) {
        // encode() turns a line break into a space, so the one ending the line is added as a raw
        // byte.
        m_bytes += Cp858::encode(line);
        m_bytes += '\n';
    }
}
