#include "documents/qr_pdf_service.h"

#include "common/errors.h"
#include "documents/dialog_closed.h"
#include "documents/hpdf_document.h"
#include "documents/save_pdf_dialog.h"
#include "documents/win_ansi_text.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>

#include <memory>
#include <stdexcept>

namespace {

// Control points of a quarter circle drawn as one Bézier curve.
constexpr qreal kArc = 0.5523;

QPageLayout a4Layout()
{
    const qreal margin = QrPdfLayout::kMargin;
    return QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

// The dark modules of a code, one rectangle per run of dark modules in a row.
QList<QRectF> moduleRuns(const QrPdfCode &code)
{
    QList<QRectF> runs;
    const qreal step = code.rect.width() / code.modules;
    for (int y = 0; y < code.modules; ++y) {
        for (int x = 0; x < code.modules;) {
            if (!code.isDark(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < code.modules && code.isDark(end, y))
                ++end;
            runs.append(QRectF(code.rect.left() + x * step, code.rect.top() + y * step, (end - x) * step, step));
            x = end;
        }
    }
    return runs;
}

// --- The PDF file (libharu: origin at the bottom left of the page) ---

void writeRoundedRect(HPDF_Page page, const QRectF &rect, qreal radius)
{
    const qreal k = radius * kArc;
    const qreal left = rect.left();
    const qreal right = rect.right();
    const qreal top = QrPdfLayout::kPageHeight - rect.top();
    const qreal bottom = QrPdfLayout::kPageHeight - rect.bottom();
    HPDF_Page_MoveTo(page, left + radius, top);
    HPDF_Page_LineTo(page, right - radius, top);
    HPDF_Page_CurveTo(page, right - radius + k, top, right, top - radius + k, right, top - radius);
    HPDF_Page_LineTo(page, right, bottom + radius);
    HPDF_Page_CurveTo(page, right, bottom + radius - k, right - radius + k, bottom, right - radius, bottom);
    HPDF_Page_LineTo(page, left + radius, bottom);
    HPDF_Page_CurveTo(page, left + radius - k, bottom, left, bottom + radius - k, left, bottom + radius);
    HPDF_Page_LineTo(page, left, top - radius);
    HPDF_Page_CurveTo(page, left, top - radius + k, left + radius - k, top, left + radius, top);
    HPDF_Page_ClosePath(page);
    HPDF_Page_Stroke(page);
}

// All the modules of a code in one path, filled at once: neighbours meet without seams.
void writeCode(HPDF_Page page, const QrPdfCode &code)
{
    for (const QRectF &run : moduleRuns(code))
        HPDF_Page_Rectangle(page, run.left(), QrPdfLayout::kPageHeight - run.bottom(), run.width(), run.height());
    HPDF_Page_Fill(page);
}

void writePage(HpdfDocument &document, const QrPdfPage &layout)
{
    HPDF_Page page = HPDF_AddPage(document.handle());
    document.check();
    HPDF_Page_SetWidth(page, QrPdfLayout::kPageWidth);
    HPDF_Page_SetHeight(page, QrPdfLayout::kPageHeight);

    HPDF_Page_SetLineWidth(page, QrPdfLayout::kBorderWidth);
    HPDF_Page_SetGrayStroke(page, QrPdfLayout::kBorderGrey / 255.0);
    for (const QRectF &card : layout.cards)
        writeRoundedRect(page, card, QrPdfLayout::kCornerRadius);

    HPDF_Page_SetGrayFill(page, 0);
    for (const QrPdfCode &code : layout.codes)
        writeCode(page, code);

    HPDF_Page_BeginText(page);
    for (const QrPdfText &text : layout.texts) {
        HPDF_Page_SetFontAndSize(page, document.font(text.bold), text.size);
        HPDF_Page_TextOut(
            page, text.left, QrPdfLayout::kPageHeight - text.baseline, winAnsiText(text.text).constData());
    }
    HPDF_Page_EndText(page);
    document.check();
}

// --- Printers (Qt: origin at the top left of the paper) ---

void paintPage(QPainter &painter, const QPagedPaintDevice &device, const QrPdfPage &page)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPen border(QColor(QrPdfLayout::kBorderGrey, QrPdfLayout::kBorderGrey, QrPdfLayout::kBorderGrey),
        QrPdfLayout::kBorderWidth);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    for (const QRectF &card : page.cards)
        painter.drawRoundedRect(card, QrPdfLayout::kCornerRadius, QrPdfLayout::kCornerRadius);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QrPdfCode &code : page.codes) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (const QRectF &run : moduleRuns(code))
            path.addRect(run);
        painter.drawPath(path);
    }

    painter.setPen(Qt::black);
    for (const QrPdfText &text : page.texts) {
        QFont font(QStringLiteral("Helvetica"));
        font.setStyleHint(QFont::Helvetica);
        font.setBold(text.bold);
        // The painter draws in points: a font of `size` device pixels before that scale.
        font.setPointSizeF(text.size * 72.0 / device.logicalDpiY());
        painter.setFont(font);
        // The printer's Helvetica may be a substitute of other widths: a line keeps the place the layout
        // measured for it (its centre, or its left edge), and is narrowed if it would be wider.
        const qreal width = QFontMetricsF(font, &device).horizontalAdvance(text.text);
        const qreal squeeze = width > text.width && width > 0 ? text.width / width : 1.0;
        painter.save();
        painter.translate(text.centred ? text.centre() : text.left, text.baseline);
        painter.scale(squeeze, 1.0);
        painter.drawText(QPointF(text.centred ? -width / 2 : 0, 0), text.text);
        painter.restore();
    }
}

// The preview opens wide enough for its whole toolbar ("Imprimer", "Mise en page" and the zoom stay in
// sight rather than behind the toolbar's overflow arrow) and tall enough to read a page, within the
// screen it opens on.
void sizePreviewForItsToolbar(QPrintPreviewDialog &dialog, const QWidget *parent)
{
    constexpr QSize kComfortable(1000, 760);
    QSize size = kComfortable;
    if (const QToolBar *toolbar = dialog.findChild<QToolBar *>()) {
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        size.setWidth(qMax(size.width(), toolbar->sizeHint().width() + margins.left() + margins.right() + 24));
    }
    const QScreen *screen = parent ? parent->screen() : dialog.screen();
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size());
    dialog.resize(size);
}
} // namespace

QList<QrPdfEntry> QrPdfService::tableEntries(const QString &host, int port, const QList<AppTable> &tables) const
{
    QList<QrPdfEntry> entries;
    entries.reserve(tables.size());
    for (const AppTable &table : tables)
        entries.append({table.name, m_qrCodes.buildClientUri(host, port, table)});
    return entries;
}

QByteArray QrPdfService::buildTablesPdf(const QString &host, int port, const QList<AppTable> &tables) const
{
    const QList<QrPdfPage> pages = QrPdfLayout::compute(tableEntries(host, port, tables));
    HpdfDocument document;
    HPDF_SetInfoAttr(document.handle(), HPDF_INFO_TITLE, winAnsiText(QrPdfLayout::title()).constData());
    HPDF_SetInfoAttr(document.handle(), HPDF_INFO_CREATOR, "servora");
    for (const QrPdfPage &page : pages)
        writePage(document, page);
    return document.bytes();
}

void QrPdfService::printTablesPdf(
    QPagedPaintDevice &device, const QString &host, int port, const QList<AppTable> &tables) const
{
    const QList<QrPdfPage> pages = QrPdfLayout::compute(tableEntries(host, port, tables));
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("Impression impossible : l'imprimante n'accepte pas le document.");
    const qreal scale = device.logicalDpiX() / 72.0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage())
            throw std::runtime_error("Impression impossible : nouvelle page refusée.");
        painter.resetTransform();
        painter.scale(scale, scale);
        paintPage(painter, device, pages.at(i));
    }
    if (!painter.end())
        throw std::runtime_error("Impression impossible : le document n'a pas pu être terminé.");
}

QCoro::Task<> QrPdfService::previewTablesPdf(QWidget *parent, QString host, int port, QList<AppTable> tables) const
{
    // Laid out once before the dialog opens, so that a link no QR code can hold fails here.
    QrPdfLayout::compute(tableEntries(host, port, tables));

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(documentName());
    printer->setPageLayout(a4Layout());
    // The layout places everything from the corner of the paper, margins included.
    printer->setFullPage(true);

    QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(printer.get(), parent);
    auto failure = std::make_shared<QString>();
    const QrPdfService service = *this;
    QObject::connect(dialog.data(), &QPrintPreviewDialog::paintRequested, dialog.data(),
        [service, host, port, tables, failure](QPrinter *target) {
            try {
                service.printTablesPdf(*target, host, port, tables);
            } catch (const std::exception &error) {
                *failure = describeError(error);
            }
        });
    // The printer lives as long as the dialog that draws on it.
    QObject::connect(dialog.data(), &QObject::destroyed, [printer] {});
    dialog->setWindowTitle(previewDialogTitle());
    dialog->setWindowModality(Qt::WindowModal);
    sizePreviewForItsToolbar(*dialog, parent);
    dialog->open();

    co_await DialogClosed(dialog.data());
    if (dialog)
        dialog->deleteLater();
    if (!failure->isEmpty())
        throw std::runtime_error(failure->toStdString());
}

QCoro::Task<bool> QrPdfService::exportTablesPdf(QWidget *parent, QString host, int port, QList<AppTable> tables) const
{
    const QByteArray bytes = buildTablesPdf(host, port, tables);

    co_return co_await savePdfWithDialog(parent, exportDialogTitle(), exportFileName(), bytes);
}
