/*
 * Holds the names of the printer modes and the status byte sent in each. Both name lookups search
 * the same table, so a name found there converts to its mode and back. printerStatusAnswer()
 * starts from the fixed bits and adds those the mode calls for.
 */
#include "printer_mode.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<PrinterMode, const char *>, 6> kModeNames {{
    {PrinterMode::normal, "normal"},
    {PrinterMode::paperOut, "paper-out"},
    {PrinterMode::coverOpen, "cover-open"},
    {PrinterMode::hang, "hang"},
    {PrinterMode::refuse, "refuse"},
    {PrinterMode::slow, "slow"},
}};

// Bits 1 and 4 are always set in a status answer.
constexpr unsigned char kReady = 0x12;

} // namespace

QStringList printerModeNames()
{
    QStringList names;
    for (const auto &[mode, name] : kModeNames)
        names.append(QLatin1String(name));
    return names;
}

// Gives a null string for a mode that has no entry in the table.
QString printerModeName(PrinterMode mode)
{
    for (const auto &[candidate, name] : kModeNames) {
        if (candidate == mode)
            return QLatin1String(name);
    }
    return {};
}

std::optional<PrinterMode> printerModeNamed(const QString &name)
{
    for (const auto &[mode, candidate] : kModeNames) {
        if (name == QLatin1String(candidate))
            return mode;
    }
    return std::nullopt;
}

// With the paper out, a paper request gets 0x12 | 0x0C | 0x60 = 0x7E and a printer request 0x1A;
// with the cover open, an offline request gets 0x16.
unsigned char printerStatusAnswer(PrinterMode mode, EscPos::StatusKind kind)
{
    using Kind = EscPos::StatusKind;
    if (mode == PrinterMode::paperOut) {
        switch (kind) {
        case Kind::printer:
            return kReady | 0x08; // off line
        case Kind::offline:
            return kReady | 0x20; // stopped at the paper end
        case Kind::error:
            return kReady;
        case Kind::paper:
            return kReady | 0x0C | 0x60; // near end and end sensors
        }
    }
    if (mode == PrinterMode::coverOpen) {
        switch (kind) {
        case Kind::printer:
            return kReady | 0x08;
        case Kind::offline:
            return kReady | 0x04; // cover open
        case Kind::error:
        case Kind::paper:
            return kReady;
        }
    }
    // Reached by the other modes, slow among them, which therefore answer as a ready printer does.
    return kReady;
}
