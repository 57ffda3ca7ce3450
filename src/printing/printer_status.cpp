/*
 * Decodes a status byte into flags according to the request it answers, and combines several such
 * results into one.
 */
#include "printing/printer_status.h"

namespace {

// Selects bits 0, 1, 4 and 7, of which just 1 and 4 may be set. 0x1A passes (0x1A & 0x93 = 0x12)
// and, for a printer request, its bit 3 reports off line.
constexpr unsigned char kFixedMask = 0x93;
constexpr unsigned char kFixedBits = 0x12;

bool anyBit(unsigned char answer, unsigned char mask)
{
    return (answer & mask) != 0;
}

} // namespace

PrinterStatus PrinterStatus::decode(EscPos::StatusKind kind, unsigned char answer)
{
    PrinterStatus status;
    // The default status has answered false, so readyToPrint() is false as well.
    if ((answer & kFixedMask) != kFixedBits)
        return status;
    status.answered = true;
    switch (kind) {
    case EscPos::StatusKind::printer:
        status.offline = anyBit(answer, 0x08);
        break;
    case EscPos::StatusKind::offline:
        status.coverOpen = anyBit(answer, 0x04);
        status.paperOut = anyBit(answer, 0x20);
        status.error = anyBit(answer, 0x40);
        break;
    case EscPos::StatusKind::error:
        // Bit 3: cutter; bit 5: unrecoverable; bit 6: recoverable by itself (head temperature).
        status.error = anyBit(answer, 0x68);
        break;
    case EscPos::StatusKind::paper:
        // Bits 2 and 3, and bits 5 and 6, come in pairs on some printers and alone (one per sensor) on others.
        status.paperNearEnd = anyBit(answer, 0x0C);
        status.paperOut = anyBit(answer, 0x60);
        break;
    }
    return status;
}

PrinterStatus PrinterStatus::merged(const PrinterStatus &other) const
{
    // A flag set on either side stays set: merging can add a problem but not clear one, so a fresh
    // poll has to start from a new status.
    PrinterStatus status;
    status.answered = answered || other.answered;
    status.offline = offline || other.offline;
    status.coverOpen = coverOpen || other.coverOpen;
    status.paperOut = paperOut || other.paperOut;
    status.paperNearEnd = paperNearEnd || other.paperNearEnd;
    status.error = error || other.error;
    return status;
}
