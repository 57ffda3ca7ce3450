/*
 * Converts between UTF-16 text and the bytes of one code page, with a single table serving both
 * directions. printable() reduces any text to line breaks and characters that byteOf() can map,
 * trying the character itself, then a fixed plain form, then its base letters, and at last '?'.
 * encode() runs printable() itself before it maps each remaining character to one byte, while
 * decode() reads the table by index. A round trip is therefore not exact: substitutions stay, and
 * line breaks and no-break spaces come back as ordinary spaces.
 */
#include "printing/cp858.h"

#include <array>

namespace {

// Unicode of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighHalf {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7', //
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5', //
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9', //
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00F8', u'\u00A3', u'\u00D8', u'\u00D7', u'\u0192', //
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA', //
    u'\u00BF', u'\u00AE', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB', //
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u00C1', u'\u00C2', u'\u00C0', //
    u'\u00A9', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u00A2', u'\u00A5', u'\u2510', //
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u00E3', u'\u00C3', //
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u00A4', //
    u'\u00F0', u'\u00D0', u'\u00CA', u'\u00CB', u'\u00C8', u'\u20AC', u'\u00CD', u'\u00CE', //
    u'\u00CF', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u00A6', u'\u00CC', u'\u2580', //
    u'\u00D3', u'\u00DF', u'\u00D4', u'\u00D2', u'\u00F5', u'\u00D5', u'\u00B5', u'\u00FE', //
    u'\u00DE', u'\u00DA', u'\u00DB', u'\u00D9', u'\u00FD', u'\u00DD', u'\u00AF', u'\u00B4', //
    u'\u00AD', u'\u00B1', u'\u2017', u'\u00BE', u'\u00B6', u'\u00A7', u'\u00F7', u'\u00B8', //
    u'\u00B0', u'\u00A8', u'\u00B7', u'\u00B9', u'\u00B3', u'\u00B2', u'\u25A0', u'\u00A0', //
};

// Last entry of the table, so byteOf() gives 0x80 + 127 = 0xFF for it; encode() catches it before
// that lookup.
constexpr char16_t kNoBreakSpace = u'\u00A0';

// Characters the code page lacks but French texts use, with their plain forms.
QString plainForm(char16_t character)
{
    switch (character) {
    // Compatibility decomposition would turn these into an ordinary space, at which the layout may
    // break a line, so they are caught here before withoutAccents() can see them.
    case u'\u202F': // narrow no-break space (money grouping)
    case u'\u2007': // figure space
    case u'\u2009': // thin space
    case u'\u200A': // hair space
        return QString(QChar(kNoBreakSpace));
    case u'\u2018':
    case u'\u2019':
    case u'\u201A':
    case u'\u2032':
        return QStringLiteral("'");
    case u'\u201C':
    case u'\u201D':
    case u'\u201E':
    case u'\u2033':
        return QStringLiteral("\"");
    case u'\u2010':
    case u'\u2011':
    case u'\u2012':
    case u'\u2013':
    case u'\u2014':
    case u'\u2015':
    case u'\u2212':
        return QStringLiteral("-");
    // One character becomes three here, and two for the ligatures below, so widths have to be
    // measured on the result of printable(), not on its input.
    case u'\u2026':
        return QStringLiteral("...");
    // Unicode gives this letter no decomposition: without its own case it would end as '?'.
    case u'\u0153':
        return QStringLiteral("oe");
    case u'\u0152':
        return QStringLiteral("OE");
    case u'\u2039':
        return QStringLiteral("<");
    case u'\u203A':
        return QStringLiteral(">");
    case u'\u2022':
        return QStringLiteral("*");
    // Empty means "no plain form" and sends printable() on to withoutAccents().
    default:
        return {};
    }
}

bool isPrintableByte(char16_t character)
{
    return character == u'\n' || Cp858::byteOf(character) != 0;
}

// The base letters of a character outside the code page: its compatibility decomposition without the
// combining marks ("ā" → "a", "ﬁ" → "fi"), or nothing when a part of it is still outside.
QString withoutAccents(const QString &character)
{
    QString base;
    // Form KD splits "ā" into "a" and a combining macron; the loop drops the mark and keeps the
    // letter.
    for (const QChar part : character.normalized(QString::NormalizationForm_KD)) {
        if (part.category() == QChar::Mark_NonSpacing || part.category() == QChar::Mark_SpacingCombining
            || part.category() == QChar::Mark_Enclosing)
            continue;
        // One part without a byte discards the whole result, so a character is never shown half
        // converted. The caller also gets an empty text when there were nothing but marks.
        if (!isPrintableByte(part.unicode()) || part == u'\n')
            return {};
        base += part;
    }
    return base;
}

} // namespace

unsigned char Cp858::byteOf(char16_t character)
{
    if (character >= 0x20 && character < 0x7F)
        return static_cast<unsigned char>(character);
    // 0x7F to 0x9F are control characters with no entry in the table.
    if (character < 0xA0)
        return 0;
    // The position gives the byte: 'é' at index 2 is 0x82, the euro sign at index 85 is 0xD5.
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == character)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

QString Cp858::printable(const QString &text)
{
    // Composing first joins "e" and a separate acute accent into "é", which has a byte; left
    // apart, the accent would print as a '?' of its own.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar character = composed.at(i);
        if (character.isHighSurrogate() && i + 1 < composed.size() && composed.at(i + 1).isLowSurrogate()) {
            // Outside the basic plane (emoji and the like): nothing a receipt printer knows.
            const QString pair = composed.mid(i, 2);
            // The low half is consumed with the high one, so a pair gives one '?' and not two.
            ++i;
            // Some characters up there do have base letters: the mathematical bold "A" decomposes
            // to a plain "A".
            const QString base = withoutAccents(pair);
            out += base.isEmpty() ? QStringLiteral("?") : base;
            continue;
        }
        // The order of these tests matters. A line break has no byte and must be kept before
        // byteOf() is asked; the soft hyphen has one (0xF0) and would be printed if it were not
        // dropped first.
        const char16_t code = character.unicode();
        if (code == u'\n') {
            out += character;
        } else if (code == u'\t') {
            out += u' ';
        } else if (code == u'\r' || code == u'\u00AD' || code == u'\u200B' || code == u'\uFEFF') {
            // A carriage return, a soft hyphen or a zero-width space shows nothing.
        } else if (byteOf(code) != 0) {
            out += character;
        } else if (const QString plain = plainForm(code); !plain.isEmpty()) {
            out += plain;
        } else if (const QString base = character.isPrint() ? withoutAccents(QString(character)) : QString();
                   !base.isEmpty()) {
            out += base;
        } else {
            out += u'?';
        }
    }
    return out;
}

QByteArray Cp858::encode(const QString &text)
{
    // Text that is already printable passes through unchanged, so lines measured by the layout
    // keep their length here.
    const QString characters = printable(text);
    QByteArray bytes;
    bytes.reserve(characters.size());
    for (const QChar character : characters) {
        const char16_t code = character.unicode();
        // byteOf() gives 0 for a line break, which would put a NUL among the bytes.
        if (code == u'\n' || code == kNoBreakSpace)
            bytes += ' ';
        else
            bytes += static_cast<char>(byteOf(code));
    }
    return bytes;
}

QString Cp858::decode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // char may be signed; without the cast, bytes from 0x80 up could turn negative, pass the
        // test below and miss the table.
        const auto value = static_cast<unsigned char>(byte);
        text += value < 0x80 ? QChar(value) : QChar(kHighHalf[value - 0x80]);
    }
    return text;
}
