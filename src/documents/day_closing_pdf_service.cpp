/*
 * Draws the closing of one day on a single sheet, then offers it for saving. exportPdf has
 * buildPdf produce the bytes in memory before the dialog is awaited, so a build failure raises
 * without a dialog. buildPdf drives a PageWriter whose current height moves down with each line,
 * row and skip, so the order of the calls is the order on the paper. The note gets whatever room
 * the rows above it leave, while the signature stands at a fixed height. libharu failures surface
 * at the document's checks, not at the drawing call that caused them.
 */
#include "documents/day_closing_pdf_service.h"

#include "common/formats.h"
#include "documents/hpdf_document.h"
#include "documents/save_pdf_dialog.h"
#include "documents/win_ansi_text.h"

#include <QStringList>

namespace {

constexpr qreal kTitleSize = 22;
constexpr qreal kSubtitleSize = 11;
constexpr qreal kSectionSize = 14;
constexpr qreal kRowSize = 12;
constexpr qreal kNoteSize = 11;
constexpr qreal kRowHeight = 24;
constexpr qreal kNoteLineHeight = 15;
constexpr qreal kSectionGap = 26;
// Room kept at the bottom of the page for the signature line.
constexpr qreal kSignatureRoom = 70;
constexpr qreal kRuleGrey = 0.74;

constexpr qreal kLeft = DayClosingPdfService::kMargin;
constexpr qreal kRight = DayClosingPdfService::kPageWidth - DayClosingPdfService::kMargin;
// 595.28 - 2 × 56.69 = 481.90 points, the width the rules span and the note's lines must fit.
constexpr qreal kContentWidth = kRight - kLeft;

// Writes from the top of the page down, in points from the top (libharu counts from the bottom).
class PageWriter {
public:
    explicit PageWriter(HpdfDocument &document)
        : m_document(document)
        , m_page(HPDF_AddPage(document.handle()))
    {
        // A failed HPDF_AddPage leaves no page to draw on, so this raises before m_page is used.
        document.check();
        HPDF_Page_SetWidth(m_page, DayClosingPdfService::kPageWidth);
        HPDF_Page_SetHeight(m_page, DayClosingPdfService::kPageHeight);
    }

    qreal y() const { return m_y; }
    void skip(qreal height) { m_y += height; }

    qreal width(const QString &text, qreal size, bool bold) const
    {
        // Measures the same converted bytes that text_ draws, so the width found here is the width
        // on the page.
        return m_document.textWidth(winAnsiText(text), size, bold);
    }

    // One line whose top stands at the current height; the height moves below it.
    void line(const QString &text, qreal size, bool bold, qreal lineHeight)
    {
        text_(text, kLeft, size, bold);
        m_y += lineHeight;
    }

    // A label at the left and an amount at the right on one row, with a thin rule under it.
    void row(const QString &label, const QString &amount, bool bold)
    {
        text_(label, kLeft, kRowSize, bold);
        // Right-aligned: an amount 60 points wide starts at 538.59 - 60 = 478.59. text_ leaves the
        // height alone, which keeps both texts on one baseline.
        text_(amount, kRight - width(amount, kRowSize, bold), kRowSize, bold);
        m_y += kRowHeight;
        // The rule falls 17 points below the row's top, leaving 7 points before the next row.
        rule(m_y - 7);
    }

    void rule(qreal top)
    {
        HPDF_Page_SetLineWidth(m_page, 0.6);
        HPDF_Page_SetGrayStroke(m_page, kRuleGrey);
        HPDF_Page_MoveTo(m_page, kLeft, DayClosingPdfService::kPageHeight - top);
        HPDF_Page_LineTo(m_page, kRight, DayClosingPdfService::kPageHeight - top);
        HPDF_Page_Stroke(m_page);
    }

    void finish() { m_document.check(); }

private:
    void text_(const QString &text, qreal left, qreal size, bool bold)
    {
        // TextOut places the baseline, so the ascent is added to make the glyphs' top stand at
        // m_y. The text object is closed before returning because libharu accepts the path calls
        // of rule() only outside one.
        const qreal baseline = m_y + m_document.ascent(size);
        HPDF_Page_BeginText(m_page);
        HPDF_Page_SetGrayFill(m_page, 0);
        HPDF_Page_SetFontAndSize(m_page, m_document.font(bold), size);
        HPDF_Page_TextOut(m_page, left, DayClosingPdfService::kPageHeight - baseline, winAnsiText(text).constData());
        HPDF_Page_EndText(m_page);
    }

    HpdfDocument &m_document;
    HPDF_Page m_page;
    qreal m_y = DayClosingPdfService::kMargin;
};

// The note's paragraphs cut into lines that fit the width; a word wider than a line is cut too.
QStringList wrapNote(const PageWriter &writer, const QString &note)
{
    QStringList lines;
    // A blank paragraph becomes an empty line, so spacing inside the note is kept; simplified()
    // collapses tabs and repeated spaces.
    for (const QString &paragraph : note.split(u'\n')) {
        QString line;
        for (const QString &word : paragraph.simplified().split(u' ', Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + u' ' + word;
            if (writer.width(joined, kNoteSize, false) <= kContentWidth) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            // The word starts a new line; if too wide by itself it is cut from the front, and its
            // remainder stays open for the next words.
            line = word;
            while (writer.width(line, kNoteSize, false) > kContentWidth) {
                // At least one character is taken each time, so the loop ends even if a single
                // glyph were wider than the line.
                qsizetype fit = 1;
                while (fit < line.size() && writer.width(line.left(fit + 1), kNoteSize, false) <= kContentWidth)
                    ++fit;
                lines.append(line.left(fit));
                line = line.mid(fit);
            }
        }
        lines.append(line);
    }
    // Trailing blank lines would use up room; a note of only whitespace ends as an empty list,
    // which buildPdf prints as a dash.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString DayClosingPdfService::fileName(const DayClosing &closing)
{
    return QStringLiteral("cloture-") + formatFileDay(closing.totals.day) + QStringLiteral(".pdf");
}

QByteArray DayClosingPdfService::buildPdf(const DayClosing &closing) const
{
    HpdfDocument document;
    const QString title = QStringLiteral("Clôture de caisse du ") + formatDay(closing.totals.day);
    HPDF_SetInfoAttr(document.handle(), HPDF_INFO_TITLE, winAnsiText(title).constData());
    HPDF_SetInfoAttr(document.handle(), HPDF_INFO_CREATOR, "servora");

    PageWriter page(document);
    const DayClosingTotals &totals = closing.totals;
    page.line(title, kTitleSize, true, 30);
    page.line(QStringLiteral("Clôturée le ") + formatDay(closing.closedAt) + QStringLiteral(" à ")
            + closing.closedAt.toString(QStringLiteral("HH:mm")),
        kSubtitleSize, false, kSectionGap);

    page.line(QStringLiteral("Encaissements par mode de paiement"), kSectionSize, true, 24);
    for (const PaymentWayTotal &way : totals.ways())
        page.row(way.label, formatMoney(way.total), false);
    page.row(QStringLiteral("Total des commandes payées (%1)").arg(totals.paidOrderCount),
        formatMoney(totals.totalRevenue), true);
    page.skip(kSectionGap - 8);

    page.line(QStringLiteral("Caisse"), kSectionSize, true, 24);
    page.row(QStringLiteral("Espèces attendues"), formatMoneyExact(totals.cashTotal), false);
    page.row(QStringLiteral("Espèces comptées"), formatMoneyExact(closing.countedCash), false);
    page.row(QStringLiteral("Écart"), formatCashDifference(closing.cashDifference), true);
    if (closing.totals.refundDueTotal > 0)
        page.row(QStringLiteral("À rembourser (payé après refus)"), formatMoney(closing.totals.refundDueTotal), false);
    if (closing.ordersAfterClosing > 0)
        page.row(
            QStringLiteral("Après la clôture"), DayClosing::ordersAfterClosingText(closing.ordersAfterClosing), true);
    page.skip(kSectionGap - 8);

    page.line(QStringLiteral("Note"), kSectionSize, true, 22);
    QStringList noteLines = wrapNote(page, closing.note);
    if (noteLines.isEmpty())
        noteLines << QStringLiteral("-");
    // One page whatever the note: the lines that would reach the signature are left out, and the last
    // one kept says so.
    const qreal bottom = kPageHeight - kMargin - kSignatureRoom;
    // bottom is 841.89 - 56.69 - 70 = 715.20. With two payment ways and no optional row the note
    // starts at 362.69, so 352.51 / 15 gives 23 whole lines. The minimum of 1 keeps last() below
    // valid.
    const int room = std::max(1, int((bottom - page.y()) / kNoteLineHeight));
    if (noteLines.size() > room) {
        noteLines = noteLines.mid(0, room);
        QString &last = noteLines.last();
        // Characters are dropped until the ellipsis fits too; an empty last line becomes the
        // ellipsis alone.
        while (!last.isEmpty() && page.width(last + u'…', kNoteSize, false) > kContentWidth)
            last.chop(1);
        last += u'…';
    }
    for (const QString &line : std::as_const(noteLines))
        page.line(line, kNoteSize, false, kNoteLineHeight);

    const qreal signatureTop = kPageHeight - kMargin - 24;
    // Moves by the difference, so the signature stands at 761.20 whatever was written above.
    page.skip(signatureTop - page.y());
    page.line(QStringLiteral("Signature du responsable : ______________________________"), kRowSize, false, 0);
    page.finish();
    return document.bytes();
}

QCoro::Task<bool> DayClosingPdfService::exportPdf(QWidget *parent, DayClosing closing) const
{
    const QByteArray bytes = buildPdf(closing);

    co_return co_await savePdfWithDialog(parent, exportDialogTitle(), fileName(closing), bytes);
}
