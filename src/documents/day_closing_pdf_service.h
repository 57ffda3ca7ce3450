#pragma once

#include "models/day_closing.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class QWidget;

// The closing of a day on one A4 page, to print and sign: the takings by way of payment, the cash
// expected and counted with the difference, the note, and a line for the manager's signature. Written
// with libharu and the standard Helvetica font, like the QR-code sheet.
class DayClosingPdfService {
public:
    static constexpr qreal kPageWidth = 595.28;
    static constexpr qreal kPageHeight = 841.89;
    static constexpr qreal kMargin = 56.69;

    static QString exportDialogTitle() { return QStringLiteral("Enregistrer la clôture en PDF"); }
    // "cloture-20260315.pdf"
    static QString fileName(const DayClosing &closing);

    // The PDF file: always exactly one page (a note too long for the room left is cut with "…").
    QByteArray buildPdf(const DayClosing &closing) const;
    // Builds the file, then asks where to save it. Yields whether it was written (false when the dialog
    // was cancelled or its parent went away); raises when the file cannot be built or written.
    QCoro::Task<bool> exportPdf(QWidget *parent, DayClosing closing) const;
};
