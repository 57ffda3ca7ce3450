/*
 * Turns names and links into pages of positioned text, outlines and QR modules without drawing
 * anything. compute first wraps the texts of every card and derives its height, then fills rows
 * and opens pages, since a row's height is known only once its cards are measured. placeCard walks
 * down the card through the same sizes and gaps that the height was summed from, so a change to
 * one needs the same change in the other.
 */
#include "documents/qr_pdf_layout.h"

#include "documents/hpdf_document.h"
#include "documents/qr_code_image.h"
#include "documents/win_ansi_text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// 220 - 2 × 12 = 196 points for names and links.
constexpr qreal kInnerWidth = QrPdfLayout::kCardWidth - 2 * QrPdfLayout::kCardPadding;

// Where a link is best cut when it does not fit on one line: after one of these characters.
bool isLinkBreak(QChar c)
{
    return c == u'/' || c == u'?' || c == u'&' || c == u'=' || c == u'-' || c == u'_' || c == u'.';
}

// Font metrics come from an HpdfDocument that never gets a page, so measured widths match those
// libharu uses when drawing.
class Measure {
public:
    qreal width(const QString &text, qreal size, bool bold) const
    {
        return m_fonts.textWidth(winAnsiText(text), size, bold);
    }
    qreal ascent(qreal size) const { return m_fonts.ascent(size); }
    qreal lineHeight(qreal size) const { return m_fonts.ascent(size) + m_fonts.descent(size); }

    // Cuts a text without spaces (or a word too long for a line) into the longest pieces that fit, at
    // a link separator when one lies in the second half of the piece.
    QStringList breakWord(const QString &word, qreal size, bool bold, qreal maxWidth) const
    {
        QStringList lines;
        QString rest = word;
        while (!rest.isEmpty()) {
            qsizetype fit = 1;
            while (fit < rest.size() && width(rest.left(fit + 1), size, bold) <= maxWidth)
                ++fit;
            if (fit < rest.size()) {
                // With 40 characters fitting, cuts after 40 down to 21 are tried, and the
                // separator stays at the end of its line. Without one in that half, the full 40
                // are taken.
                for (qsizetype i = fit; i > fit / 2; --i) {
                    if (isLinkBreak(rest.at(i - 1))) {
                        fit = i;
                        break;
                    }
                }
            }
            lines.append(rest.left(fit));
            rest = rest.mid(fit);
        }
        return lines;
    }

    // Words kept whole on lines that fit, a word longer than a line cut as above.
    QStringList wrapWords(const QString &text, qreal size, bool bold, qreal maxWidth) const
    {
        QStringList lines;
        QString line;
        const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
        for (const QString &word : words) {
            const QString joined = line.isEmpty() ? word : line + u' ' + word;
            if (width(joined, size, bold) <= maxWidth) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            line.clear();
            if (width(word, size, bold) <= maxWidth) {
                line = word;
                continue;
            }
            QStringList pieces = breakWord(word, size, bold, maxWidth);
            // takeLast needs at least one piece, which holds because empty words were skipped by
            // the split. The last piece stays open so that the next word can join it.
            line = pieces.takeLast();
            lines.append(pieces);
        }
        // An empty name still yields one blank line, so its place in the card keeps its height;
        // breakWord gives no line for an empty link.
        if (!line.isEmpty() || lines.isEmpty())
            lines.append(line);
        return lines;
    }

private:
    HpdfDocument m_fonts;
};

struct Card {
    QStringList nameLines;
    QStringList linkLines;
    QString link;
    qreal height = 0;
};

// Lines centred in the card's inner column, from `top` down; returns the height used.
qreal placeLines(
    QrPdfPage &page, const Measure &measure, const QStringList &lines, qreal size, bool bold, qreal centre, qreal top)
{
    qreal y = top;
    for (const QString &line : lines) {
        QrPdfText text;
        text.text = line;
        text.size = size;
        text.bold = bold;
        text.width = measure.width(line, size, bold);
        text.left = centre - text.width / 2;
        text.baseline = y + measure.ascent(size);
        text.centred = true;
        page.texts.append(text);
        y += measure.lineHeight(size);
    }
    return y - top;
}

void placeCard(QrPdfPage &page, const Measure &measure, const Card &card, qreal left, qreal top)
{
    // Each card keeps its own height, so outlines in one row share a top edge but may end at
    // different heights.
    page.cards.append(QRectF(left, top, QrPdfLayout::kCardWidth, card.height));
    const qreal centre = left + QrPdfLayout::kCardWidth / 2;
    qreal y = top + QrPdfLayout::kCardPadding;
    y += placeLines(page, measure, card.nameLines, QrPdfLayout::kNameSize, true, centre, y);
    y += QrPdfLayout::kNameGap;

    // Encodes the uncut link; linkLines are only its printed form.
    const qrcodegen::QrCode symbol = QrCodeImage::encode(card.link);
    QrPdfCode code;
    code.rect = QRectF(centre - QrPdfLayout::kCodeSize / 2, y, QrPdfLayout::kCodeSize, QrPdfLayout::kCodeSize);
    code.text = card.link;
    code.modules = symbol.getSize();
    code.dark.reserve(std::size_t(code.modules) * std::size_t(code.modules));
    // Row by row with the column innermost, the order isDark() computes its index from; getModule
    // takes the column first.
    for (int row = 0; row < code.modules; ++row) {
        for (int column = 0; column < code.modules; ++column)
            code.dark.push_back(symbol.getModule(column, row));
    }
    page.codes.append(std::move(code));
    y += QrPdfLayout::kCodeSize + QrPdfLayout::kCodeGap;

    placeLines(page, measure, card.linkLines, QrPdfLayout::kLinkSize, false, centre, y);
}

} // namespace

QList<QrPdfPage> QrPdfLayout::compute(const QList<QrPdfEntry> &entries)
{
    const Measure measure;
    const qreal bottom = kPageHeight - kMargin;
    const qreal contentWidth = kPageWidth - 2 * kMargin;
    // One spacing is added because the last card needs none after it: (481.90 + 16) / 236 = 2.1,
    // so two cards a row.
    const int perRow = std::max(1, int(std::floor((contentWidth + kCardSpacing) / (kCardWidth + kCardSpacing))));

    // Starts with one page, so an empty list still gives the title.
    QList<QrPdfPage> pages(1);
    QrPdfText title;
    title.text = QrPdfLayout::title();
    title.size = kTitleSize;
    title.bold = true;
    title.left = kMargin;
    title.baseline = kMargin + measure.ascent(kTitleSize);
    title.width = measure.width(title.text, kTitleSize, true);
    pages.last().texts.append(title);
    qreal y = kMargin + measure.lineHeight(kTitleSize) + kTitleGap;

    QList<Card> cards;
    cards.reserve(entries.size());
    for (const QrPdfEntry &entry : entries) {
        Card card;
        card.nameLines = measure.wrapWords(entry.name, kNameSize, true, kInnerWidth);
        card.linkLines = measure.breakWord(entry.link, kLinkSize, false, kInnerWidth);
        card.link = entry.link;
        card.height = 2 * kCardPadding + card.nameLines.size() * measure.lineHeight(kNameSize) + kNameGap + kCodeSize
            + kCodeGap + card.linkLines.size() * measure.lineHeight(kLinkSize);
        cards.append(card);
    }

    for (qsizetype first = 0; first < cards.size(); first += perRow) {
        const qsizetype count = std::min<qsizetype>(perRow, cards.size() - first);
        qreal rowHeight = 0;
        for (qsizetype i = first; i < first + count; ++i)
            rowHeight = std::max(rowHeight, cards.at(i).height);
        // A row that does not fit goes to the next page, unless it is the page's first (taller than any
        // page, it would not fit on the next one either).
        if (y + rowHeight > bottom && !pages.last().cards.isEmpty()) {
            // With Helvetica's ascent of 718 and descent of 207 units, a card with a one-line name
            // and link is about 184 points tall. Rows on the first page then start near 93, 293
            // and 494; a fourth at 694 would end near 878, past the bottom at 785.20, and moves
            // here.
            pages.append(QrPdfPage());
            y = kMargin;
        }
        for (qsizetype i = first; i < first + count; ++i)
            placeCard(pages.last(), measure, cards.at(i), kMargin + (i - first) * (kCardWidth + kCardSpacing), y);
        y += rowHeight + kCardSpacing;
    }
    return pages;
}
