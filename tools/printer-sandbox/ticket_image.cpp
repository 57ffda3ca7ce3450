/*
 * Draws a ticket in two passes over its lines: the first adds up their heights to size the image,
 * the second paints them from top to bottom. Both take heights from the same helper, so the
 * drawing ends exactly at the bottom margin. Text is placed on a grid of columns, character by
 * character, while notes are centred by their measured width.
 */
#include "ticket_image.h"

#include "printed_ticket.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

constexpr int kLinePitch = 30;
constexpr int kCellHeight = 24;
constexpr int kMargin = 16;
constexpr int kNoteHeight = 24;

// The monospace font at the largest size whose characters fit a cell.
QFont cellFont(int cellWidth, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(bold);
    int size = kCellHeight;
    font.setPixelSize(size);
    // Shrinks from 24 pixels until an M fits the cell, but stops at 6 even if it is still too
    // wide.
    while (size > 6 && QFontMetrics(font).horizontalAdvance(u'M') > cellWidth) {
        --size;
        font.setPixelSize(size);
    }
    return font;
}

int lineHeight(const PrintedLine &line)
{
    return line.note.isEmpty() ? kLinePitch * line.height() : kNoteHeight;
}

} // namespace

QImage TicketImage::render(const PrintedTicket &ticket, int dots)
{
    // 384 dots over 32 columns give 12 dots a cell; both minimums keep a ticket without columns,
    // or with more columns than dots, from dividing by zero or getting empty cells.
    const int cell = std::max(1, dots / std::max(1, ticket.columns()));
    int height = 2 * kMargin;
    for (const PrintedLine &line : ticket.lines())
        height += lineHeight(line);

    QImage image(dots, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont regular = cellFont(cell, false);
    const QFont bold = cellFont(cell, true);
    const int descent = QFontMetrics(regular).descent();

    int top = kMargin;
    for (const PrintedLine &line : ticket.lines()) {
        const int lineTop = top;
        top += lineHeight(line);
        if (!line.note.isEmpty()) {
            painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
            const int middle = lineTop + kNoteHeight / 2;
            QFont small = regular;
            small.setPixelSize(std::max(8, regular.pixelSize() * 2 / 3));
            painter.setFont(small);
            const QString label = u' ' + line.note + u' ';
            const int labelWidth = QFontMetrics(small).horizontalAdvance(label);
            const int labelLeft = (dots - labelWidth) / 2;
            if (line.cut) {
                painter.drawLine(0, middle, labelLeft, middle);
                painter.drawLine(labelLeft + labelWidth, middle, dots, middle);
            }
            painter.drawText(QRect(labelLeft, lineTop, labelWidth, kNoteHeight), Qt::AlignCenter, label);
            continue;
        }
        // With 32 columns and a line of 20, 12 are free: a centred line starts at column 6, a
        // right-aligned one at 12. A line that is too wide starts at 0.
        const int free = std::max(0, ticket.columns() - line.columns());
        int column = line.alignment == EscPos::Alignment::right ? free
            : line.alignment == EscPos::Alignment::centre       ? free / 2
                                                                : 0;
        // Characters of every size stand on the line's base, as on paper.
        const int base = lineTop + kCellHeight * line.height();
        painter.setPen(Qt::black);
        for (const PrintedRun &run : line.runs) {
            painter.setFont(run.bold ? bold : regular);
            for (const QChar character : run.text) {
                painter.save();
                // Moving before scaling keeps the position in unscaled dots. The descent is
                // stretched with the character, so the lowest strokes of every size end on the
                // same base.
                painter.translate(column * cell, base);
                painter.scale(run.width, run.height);
                painter.drawText(QPoint(0, -descent), QString(character));
                painter.restore();
                // A double-width character takes two columns, and the count carries on into the
                // next run.
                column += run.width;
            }
        }
    }
    painter.end();
    return image;
}
