/*
 * Lays out ticket text in fixed columns. Both wrap() and leftRight() make the text printable
 * first, so that string sizes count columns, then let fillLines() break it into words and
 * indented() add the margins. Widths given to fillLines() must already leave room for the indent
 * that is added afterwards.
 */
#include "printing/ticket_layout.h"

#include "printing/cp858.h"

#include <algorithm>

namespace {

constexpr int kContinuationIndent = 2;

// Greedy filling of one paragraph: the first line holds firstWidth columns, the others nextWidth.
QStringList fillLines(const QString &paragraph, int firstWidth, int nextWidth)
{
    QStringList lines;
    QString current;
    // Evaluated anew at each use, as the width changes once the first line is stored. The minimum
    // of 1 makes the cutting loop below remove something on each turn.
    const auto widthNow = [&] {
        return std::max(1, lines.isEmpty() ? firstWidth : nextWidth);
    };
    const auto flush = [&] {
        lines.append(current);
        current.clear();
    };
    const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
    for (QString word : words) {
        // The 1 is the space that joins the word to the line.
        if (!current.isEmpty() && current.size() + 1 + word.size() <= widthNow()) {
            current += u' ';
            current += word;
            continue;
        }
        if (!current.isEmpty())
            flush();
        // With a width of 8, a word of 20 characters gives two full lines and leaves 4 characters
        // in current, which the next words may join.
        while (word.size() > widthNow()) {
            current = word.left(widthNow());
            word.remove(0, current.size());
            flush();
        }
        current = word;
    }
    // A paragraph without words still gives one empty line, so the result is never empty and
    // leftRight() can call last() on it.
    if (!current.isEmpty() || lines.isEmpty())
        flush();
    return lines;
}

QStringList indented(const QStringList &lines, int firstIndent, int nextIndent)
{
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int indent = i == 0 ? firstIndent : nextIndent;
        out.append(lines.at(i).isEmpty() ? QString() : QString(indent, u' ') + lines.at(i));
    }
    return out;
}

} // namespace

QStringList TicketLayout::wrap(const QString &text, int width, int indent)
{
    const QString printable = Cp858::printable(text);
    if (printable.isEmpty())
        return {};
    // Keeps at least one column for text when the width allows: width 16 with indent 20 becomes
    // indent 15 and one column.
    indent = std::clamp(indent, 0, std::max(0, width - 1));
    const int available = width - indent;
    QStringList lines;
    for (const QString &paragraph : printable.split(u'\n'))
        lines += indented(fillLines(paragraph, available, available), indent, indent);
    return lines;
}

QStringList TicketLayout::leftRight(const QString &left, const QString &right, int width, QChar fill)
{
    // Both sides must stay on the line being measured, so their line breaks become spaces.
    const QString rightText = Cp858::printable(right).replace(u'\n', u' ').trimmed();
    const QString leftText = Cp858::printable(left).replace(u'\n', u' ').trimmed();
    if (rightText.isEmpty())
        return wrap(leftText, width);
    if (leftText.isEmpty())
        return {QString(std::max<qsizetype>(0, width - rightText.size()), u' ') + rightText};

    QStringList lines = indented(fillLines(leftText, width, width - kContinuationIndent), 0, kContinuationIndent);
    // The 2 stands for the spaces around the fill. In 32 columns, a left text of 18 and a right
    // one of 10 leave 32 - 18 - 10 - 2 = 2 fill characters; at 0 the two spaces alone separate
    // them.
    const qsizetype fillCount = width - lines.last().size() - rightText.size() - 2;
    if (fillCount >= 0) {
        lines.last() += u' ' + QString(fillCount, fill) + u' ' + rightText;
        return lines;
    }
    // No room left on the last line: the right text goes on a line of its own, led by the fill from the
    // continuation indent, or alone, right-aligned, when even that is too narrow.
    const qsizetype ownFill = width - kContinuationIndent - rightText.size() - 1;
    // For the same right text of 10 in 32 columns the fill is 32 - 2 - 10 - 1 = 19, and 2 + 19 + 1
    // + 10 ends at the edge again.
    if (ownFill >= 0) {
        lines += QString(kContinuationIndent, u' ') + QString(ownFill, fill) + u' ' + rightText;
        return lines;
    }
    // A right text wider than the line itself is wrapped, and each piece is padded on the left.
    for (const QString &line : wrap(rightText, width))
        lines += QString(std::max<qsizetype>(0, width - line.size()), u' ') + line;
    return lines;
}

QString TicketLayout::ruler(int width, QChar character)
{
    return QString(std::max(0, width), character);
}
