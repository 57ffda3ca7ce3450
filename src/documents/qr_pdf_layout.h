#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

// One line of text placed on a page, in points from the page's top left corner. `left` and `width` are
// measured with the metrics of the standard Helvetica font; a centred line keeps its centre when drawn
// with another font.
struct QrPdfText {
    QString text;
    qreal size = 0;
    bool bold = false;
    qreal left = 0;
    qreal baseline = 0;
    qreal width = 0;
    bool centred = false;

    qreal centre() const { return left + width / 2; }
};

// A QR code placed on a page: its square and its modules, row by row (true for a dark module).
struct QrPdfCode {
    QRectF rect;
    QString text;
    int modules = 0;
    std::vector<bool> dark;

    bool isDark(int x, int y) const { return dark[std::size_t(y) * std::size_t(modules) + std::size_t(x)]; }
};

struct QrPdfPage {
    QList<QrPdfText> texts;
    QList<QRectF> cards; // outlined with rounded corners
    QList<QrPdfCode> codes;
};

// What one card shows: the table's name, and the link its code encodes and that is printed under it.
struct QrPdfEntry {
    QString name;
    QString link;
};

// The pages of the tables' QR-code document, laid out once and drawn both into the PDF file and onto a
// printer. A4 portrait with 2 cm margins; the title, then cards of 220 points placed left to right in
// rows that wrap to the page width and flow onto as many pages as needed. All sizes in points.
class QrPdfLayout {
public:
    static constexpr qreal kPageWidth = 595.28;
    static constexpr qreal kPageHeight = 841.89;
    static constexpr qreal kMargin = 56.69;
    static constexpr qreal kTitleSize = 22;
    static constexpr qreal kTitleGap = 16;
    static constexpr qreal kCardWidth = 220;
    static constexpr qreal kCardSpacing = 16;
    static constexpr qreal kCardPadding = 12;
    static constexpr qreal kBorderWidth = 1;
    static constexpr int kBorderGrey = 189;
    static constexpr qreal kCornerRadius = 8;
    static constexpr qreal kNameSize = 14;
    static constexpr qreal kNameGap = 12;
    static constexpr qreal kCodeSize = 120;
    static constexpr qreal kCodeGap = 8;
    static constexpr qreal kLinkSize = 8;

    static QString title() { return QStringLiteral("QR Codes des tables"); }

    // Raises std::length_error when a link is too long for any QR version.
    static QList<QrPdfPage> compute(const QList<QrPdfEntry> &entries);
};
