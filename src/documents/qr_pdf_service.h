#pragma once

#include "documents/qr_pdf_layout.h"
#include "models/app_table.h"
#include "server/qr_code_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QWidget;

// The printable document of the tables' QR codes: one card per table with its name, the QR code of its
// menu link and that link printed under it, on A4 pages (layout in QrPdfLayout). The same layout is
// written into a PDF file with the standard Helvetica font and drawn onto printers.
class QrPdfService {
public:
    static QString documentName() { return QStringLiteral("Document"); }
    static QString exportFileName() { return QStringLiteral("servora-qr-codes.pdf"); }
    static QString exportDialogTitle() { return QStringLiteral("Enregistrer les QR codes en PDF"); }
    static QString previewDialogTitle() { return QStringLiteral("Aperçu avant impression des QR codes"); }

    // The cards of the tables, in the order given, with the menu links on the host and port.
    QList<QrPdfEntry> tableEntries(const QString &host, int port, const QList<AppTable> &tables) const;

    // The PDF file.
    QByteArray buildTablesPdf(const QString &host, int port, const QList<AppTable> &tables) const;
    // Draws the document onto a printer (or any paged device) from the corner of its paper, one point
    // per 1/72 inch, whatever page format the device was given.
    void printTablesPdf(QPagedPaintDevice &device, const QString &host, int port, const QList<AppTable> &tables) const;

    // Opens the print preview (document "Document", A4 with 2 cm margins, a French title) over the parent's window; it
    // draws the document again each time it needs it. Ends when the dialog closes, printed or not, or
    // when the parent goes away; raises when the document cannot be laid out or drawn.
    QCoro::Task<> previewTablesPdf(QWidget *parent, QString host, int port, QList<AppTable> tables) const;
    // Builds the file, then asks where to save it, proposing "servora-qr-codes.pdf". Yields whether it
    // was written (false when the dialog was cancelled or its parent went away); raises when the
    // document cannot be built or the file cannot be written.
    QCoro::Task<bool> exportTablesPdf(QWidget *parent, QString host, int port, QList<AppTable> tables) const;

private:
    QrCodeService m_qrCodes;
};
