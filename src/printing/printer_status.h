#pragma once

#include "printing/esc_pos.h"

// What one or more answers to DLE EOT say about the printer. Each answer byte carries fixed bits
// (bit 1 and bit 4 set, bits 0 and 7 clear); a byte without them is not a status answer and tells nothing.
struct PrinterStatus {
    // At least one well-formed answer was decoded.
    bool answered = false;
    bool offline = false;
    bool coverOpen = false;
    // The paper-end sensor sees no paper, or printing stopped at a paper end.
    bool paperOut = false;
    // The near-end sensor sees the roll running low: it still prints.
    bool paperNearEnd = false;
    // Cutter jam, unrecoverable error, or a recoverable one (print head too hot).
    bool error = false;

    static PrinterStatus decode(EscPos::StatusKind kind, unsigned char answer);

    // The union of two answers (each request tells part of the state).
    PrinterStatus merged(const PrinterStatus &other) const;
    // Answered, and nothing stops printing.
    bool readyToPrint() const { return answered && !offline && !coverOpen && !paperOut && !error; }
};
