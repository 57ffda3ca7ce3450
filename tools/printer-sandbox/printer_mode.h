#pragma once

#include "printing/esc_pos.h"

#include <QString>
#include <QStringList>

#include <optional>

// How the stand-in behaves. The status modes (paper-out, cover-open) change its answers at once; the
// connection modes (hang, refuse, slow) apply to the connections accepted after the change.
enum class PrinterMode {
    // Reads everything, answers status "ready", keeps every job.
    normal,
    // Answers off line with the paper-end bits; what it receives is read and thrown away.
    paperOut,
    // Answers off line with the cover open; what it receives is read and thrown away.
    coverOpen,
    // Accepts connections and never reads them (no status answer either).
    hang,
    // Closes each connection as soon as it is accepted.
    refuse,
    // Reads 16 bytes every 100 ms; answers and keeps jobs as in normal mode.
    slow,
};

QStringList printerModeNames();
QString printerModeName(PrinterMode mode);
std::optional<PrinterMode> printerModeNamed(const QString &name);

// The byte the stand-in answers to DLE EOT n in that mode (fixed bits included).
unsigned char printerStatusAnswer(PrinterMode mode, EscPos::StatusKind kind);
