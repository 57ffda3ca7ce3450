#pragma once

#include <QByteArray>
#include <QString>

// Code page 858 (West European with the euro sign), the one the tickets select on the printer.
// Text goes through printable() first: every character then takes exactly one byte and one column, so
// the layout counts columns on the printable text and encode() maps it one to one.
class Cp858 {
public:
    // The text as the printer can show it: composed (NFC); typographic quotes, dashes and the ellipsis
    // as their plain forms; œ/Œ as "oe"/"OE"; the narrow and thin no-break spaces as a no-break space
    // (the layout never breaks a line there: "12 500 MGA" stays whole); a tab as a space; any other
    // character outside the code page as its base letter without accents ("ā" → "a"), else '?'.
    // Control characters never reach the printer as such: a line break is kept for the layout, any
    // other becomes '?'.
    static QString printable(const QString &text);

    // One byte per character of printable(text). The no-break space is sent as a plain space (the printer
    // never wraps our lines, and some clones draw 0xFF as a glyph); a line break as a space.
    static QByteArray encode(const QString &text);

    // The characters the bytes show (the printer stand-in reads tickets back with it). Bytes below 0x20
    // and 0x7F come back as they are.
    static QString decode(const QByteArray &bytes);

    // The byte of one character, or 0 when the code page has none (ASCII control characters included).
    static unsigned char byteOf(char16_t character);
};
