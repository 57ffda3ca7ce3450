/*
 * Replays a job's bytes as a printer would and keeps the resulting paper as a list of lines.
 * PrintedTicket::read() sends the tokens of EscPosReader through a TicketPrinter, which holds the
 * current style and the line being filled, and moves that line to the finished ones on a feed, a
 * wrap or a cut. Cuts and drawer pulses become lines of their own that hold only a note. render()
 * later turns the list into text, with or without style tags.
 */
#include "printed_ticket.h"

#include "esc_pos_reader.h"
#include "printing/cp858.h"

#include <algorithm>

// Ten characters of width 2 and five of width 1 take 25 columns.
int PrintedLine::columns() const
{
    int total = 0;
    for (const PrintedRun &run : runs)
        total += static_cast<int>(run.text.size()) * run.width;
    return total;
}

// Starts at 1 so that an empty line still has the height of a normal one.
int PrintedLine::height() const
{
    int tallest = 1;
    for (const PrintedRun &run : runs)
        tallest = std::max(tallest, run.height);
    return tallest;
}

QString PrintedLine::text() const
{
    QString out;
    for (const PrintedRun &run : runs)
        out += run.text;
    return out;
}

namespace {

// The state of the printer while it reads a job.
class TicketPrinter {
public:
    explicit TicketPrinter(int columns)
        : m_columns(columns)
    {
    }

    // Closes a last line that had no line feed. The finished lines are moved out, so call this
    // once, after the last token.
    QList<PrintedLine> take()
    {
        if (!m_line.runs.isEmpty())
            endLine();
        return std::move(m_lines);
    }

    void apply(const EscPosToken &token)
    {
        using Kind = EscPosToken::Kind;
        switch (token.kind) {
        case Kind::text:
            print(token.bytes);
            break;
        case Kind::lineFeed:
            endLine();
            break;
        case Kind::initialise:
            // The line in progress is discarded, not printed; lines already finished stay on the
            // paper.
            m_line = {};
            m_bold = false;
            m_width = m_height = 1;
            m_alignment = EscPos::Alignment::left;
            m_table = 0;
            break;
        case Kind::codePage:
            m_table = token.value;
            break;
        case Kind::bold:
            // Only the lowest bit counts, so 1 and the digit '1' (49) both switch bold on, and 0
            // and '0' (48) switch it off.
            m_bold = (token.value & 1) != 0;
            break;
        case Kind::printMode:
            // This one byte replaces the whole style: 0x30 gives double width and height and also
            // switches bold off.
            m_bold = (token.value & 0x08) != 0;
            m_height = (token.value & 0x10) != 0 ? 2 : 1;
            m_width = (token.value & 0x20) != 0 ? 2 : 1;
            break;
        case Kind::characterSize:
            // The high half holds the width less one, the low half the height less one: 0x10 gives
            // width 2 and height 1.
            m_width = ((token.value >> 4) & 0x07) + 1;
            m_height = (token.value & 0x07) + 1;
            break;
        case Kind::align:
            // n may be 0-2 or the digits '0'-'2'.
            m_alignment = static_cast<EscPos::Alignment>(std::clamp(token.value % 48, 0, 2));
            break;
        case Kind::feedLines:
            // The first feed ends the line in progress: text followed by a feed of 3 gives the
            // text and two empty lines. With 0 the line stays open.
            for (int i = 0; i < token.value; ++i)
                endLine();
            break;
        case Kind::cut:
            // Without the test, a cut right after a line feed would add an empty line.
            if (!m_line.runs.isEmpty())
                endLine();
            note(token.value == 0 || token.value == 48 || token.value == 65 || token.value == 97
                    ? QStringLiteral("coupe totale")
                    : QStringLiteral("coupe partielle"),
                true);
            break;
        case Kind::drawer:
            note(QStringLiteral("tiroir-caisse"), false);
            break;
        case Kind::statusRequest:
        case Kind::other:
            break;
        }
    }

private:
    void print(const QByteArray &bytes)
    {
        QString characters = Cp858::decode(bytes);
        if (m_table != EscPos::kCodePage858) {
            for (QChar &character : characters) {
                if (character.unicode() >= 0x80)
                    character = u'?';
            }
        }
        for (const QChar character : characters) {
            // The test runs before each character is added, so a line may fill the paper exactly:
            // at width 2 on 48 columns, 24 characters fit and the 25th starts a new line.
            if (m_line.columns() + m_width > m_columns)
                endLine();
            // Alignment is fixed by a line's first character; a change in mid-line shows from the
            // next line on.
            if (m_line.runs.isEmpty())
                m_line.alignment = m_alignment;
            // A new run starts only when the style differs from the last one, so text tokens of
            // one style that follow each other share a run.
            if (m_line.runs.isEmpty() || m_line.runs.last().bold != m_bold || m_line.runs.last().width != m_width
                || m_line.runs.last().height != m_height)
                m_line.runs.append({QString(), m_bold, m_width, m_height});
            m_line.runs.last().text += character;
        }
    }

    void endLine()
    {
        m_lines.append(m_line);
        m_line = {};
    }

    // Leaves the line in progress alone: a drawer pulse in mid-line is listed before that line,
    // which is added only when it ends.
    void note(const QString &text, bool cut)
    {
        PrintedLine line;
        line.note = text;
        line.cut = cut;
        m_lines.append(line);
    }

    int m_columns;
    QList<PrintedLine> m_lines;
    PrintedLine m_line;
    bool m_bold = false;
    int m_width = 1;
    int m_height = 1;
    EscPos::Alignment m_alignment = EscPos::Alignment::left;
    int m_table = 0;
};

} // namespace

PrintedTicket PrintedTicket::read(const QByteArray &bytes, int columns)
{
    EscPosReader reader;
    TicketPrinter printer(columns);
    for (const EscPosToken &token : reader.feed(bytes))
        printer.apply(token);
    PrintedTicket ticket;
    ticket.m_columns = columns;
    ticket.m_lines = printer.take();
    return ticket;
}

QString PrintedTicket::text() const
{
    return render(false);
}

QString PrintedTicket::markedText() const
{
    return render(true);
}

QString PrintedTicket::render(bool marked) const
{
    QString out;
    for (const PrintedLine &line : m_lines) {
        if (!line.note.isEmpty()) {
            out += u'[' + line.note + QStringLiteral("]\n");
            continue;
        }
        // The indent counts normal columns, and tags take no part in it: a centred line of 11
        // columns on 48 leaves 37 free and gets 18 spaces.
        const int free = std::max(0, m_columns - line.columns());
        const int indent = line.alignment == EscPos::Alignment::right ? free
            : line.alignment == EscPos::Alignment::centre             ? free / 2
                                                                      : 0;
        out += QString(indent, u' ');
        for (const PrintedRun &run : line.runs) {
            const bool sized = run.width != 1 || run.height != 1;
            const QString size = QStringLiteral("%1x%2").arg(run.width).arg(run.height);
            if (marked && run.bold)
                out += QStringLiteral("<b>");
            if (marked && sized)
                out += u'<' + size + u'>';
            out += run.text;
            if (marked && sized)
                out += QStringLiteral("</") + size + u'>';
            if (marked && run.bold)
                out += QStringLiteral("</b>");
        }
        out += u'\n';
    }
    return out;
}
