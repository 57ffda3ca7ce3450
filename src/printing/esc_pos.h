#pragma once

#include <QByteArray>

// The ESC/POS commands the tickets use, as bytes. Parameters follow the Epson command reference, which
// the 58 and 80 mm thermal printers of the venues (Epson, Bixolon, Citizen, Xprinter and their clones)
// follow for these commands.
namespace EscPos {

// ESC t n: the table number of code page 858 on Epson-compatible printers.
inline constexpr unsigned char kCodePage858 = 19;

enum class Alignment : unsigned char { left = 0, centre = 1, right = 2 };
enum class Cut : unsigned char { full, partial };
// DLE EOT n: which status byte the printer sends back.
enum class StatusKind : unsigned char { printer = 1, offline = 2, error = 3, paper = 4 };

// ESC @: clears the buffer and every mode (bold, size, alignment, code page) back to the power-on state.
QByteArray initialise();
// ESC t n
QByteArray selectCodePage(unsigned char table = kCodePage858);
// ESC E n
QByteArray bold(bool on);
// GS ! n: width and height multipliers, 1 to 8 each.
QByteArray characterSize(int width, int height);
// ESC a n: takes effect at the start of a line.
QByteArray align(Alignment alignment);
// ESC d n: prints the line and feeds n lines (0 to 255).
QByteArray feedLines(int lines);
// GS V m n with m = 65 or 66: feeds the paper to the cutter, then cuts it whole or leaving a hinge.
QByteArray cut(Cut kind);
// ESC p m t1 t2: a pulse on pin 2 of the drawer connector, 50 ms on and 500 ms off.
QByteArray openDrawer();
// DLE EOT n: answered at once with one byte, even while the printer is off line.
QByteArray statusRequest(StatusKind kind);

} // namespace EscPos
