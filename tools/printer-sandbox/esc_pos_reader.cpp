/*
 * Cuts a printer's byte stream into tokens by working out how long each command is. feed() adds
 * the new bytes to m_pending, takes runs of printable bytes itself and asks shapeAt() for the kind
 * and length of anything that starts with a control byte. A command whose bytes have not all come
 * stays in m_pending, and the next feed() starts again from its first byte. finish() hands over
 * that remainder, so it belongs after the last feed() of a stream.
 */
#include "esc_pos_reader.h"

namespace {

constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kGs = 0x1D;
constexpr unsigned char kDle = 0x10;

using Kind = EscPosToken::Kind;

struct Shape {
    Kind kind = Kind::other;
    int length = 0; // 0: wait for more bytes
};

// Length of the ESC command whose second byte is c (the selected Epson commands; unknown ones take two bytes).
int escLength(unsigned char c)
{
    switch (c) {
    case 'p':
        return 5;
    case 'c':
    case '$':
    case '\\':
        return 4;
    case 't':
    case 'E':
    case 'a':
    case 'd':
    case '!':
    case '-':
    case 'M':
    case 'G':
    case 'R':
    case '{':
    case 'J':
    case '3':
    case ' ':
    case 'V':
    case '=':
    case 'e':
    case 'U':
    case 'r':
    case '%':
    case '?':
        return 3;
    default:
        return 2;
    }
}

// Only V needs next, the third byte, because some of its forms carry one more parameter: 1D 56 42
// 03 takes 4 bytes, while 1D 56 01 takes 3.
int gsLength(unsigned char c, unsigned char next)
{
    switch (c) {
    case 'L':
    case 'W':
    case '$':
    case '\\':
    case 'P':
        return 4;
    case 'V':
        return (next == 65 || next == 66 || next == 97 || next == 98 || next == 103 || next == 104) ? 4 : 3;
    case '!':
    case 'B':
    case 'H':
    case 'f':
    case 'h':
    case 'w':
    case 'a':
    case 'r':
    case 'b':
    case 'I':
        return 3;
    default:
        return 2;
    }
}

Kind escKind(unsigned char c)
{
    switch (c) {
    case '@':
        return Kind::initialise;
    case 't':
        return Kind::codePage;
    case 'E':
        return Kind::bold;
    case '!':
        return Kind::printMode;
    case 'a':
        return Kind::align;
    case 'd':
        return Kind::feedLines;
    case 'p':
        return Kind::drawer;
    default:
        return Kind::other;
    }
}

// The shape of the command starting at bytes[at], or a length of 0 when more bytes are needed.
Shape shapeAt(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) {
        return static_cast<unsigned char>(bytes.at(i));
    };
    const qsizetype available = bytes.size() - at;
    const unsigned char first = byte(at);
    if (first == kEsc) {
        if (available < 2)
            return {};
        return {escKind(byte(at + 1)), escLength(byte(at + 1))};
    }
    if (first == kGs) {
        if (available < 3)
            return {}; // every GS command the printer knows has at least one parameter
        const unsigned char c = byte(at + 1);
        const Kind kind = c == '!' ? Kind::characterSize : c == 'V' ? Kind::cut : Kind::other;
        return {kind, gsLength(c, byte(at + 2))};
    }
    if (first == kDle) {
        if (available < 2)
            return {};
        switch (byte(at + 1)) {
        case 0x04:
            return {Kind::statusRequest, 3};
        case 0x05:
            return {Kind::other, 3};
        case 0x14:
            return {Kind::other, 5};
        default:
            // Only the DLE is consumed, so the byte after it is read afresh and may start a text
            // run or another command.
            return {Kind::other, 1};
        }
    }
    if (first == kLf)
        return {Kind::lineFeed, 1};
    return {Kind::other, 1};
}

// Bytes from 0x80 up count as text, whatever code page is selected. The parameter is unsigned
// because a plain char can be negative for those bytes and would then fail the first comparison.
bool isText(unsigned char byte)
{
    return byte >= 0x20 && byte != 0x7F;
}

} // namespace

QList<EscPosToken> EscPosReader::feed(const QByteArray &bytes)
{
    m_pending += bytes;
    QList<EscPosToken> tokens;
    qsizetype at = 0;
    while (at < m_pending.size()) {
        if (isText(static_cast<unsigned char>(m_pending.at(at)))) {
            qsizetype end = at;
            while (end < m_pending.size() && isText(static_cast<unsigned char>(m_pending.at(end))))
                ++end;
            // Text does not wait for its end: a run split across two calls gives two text tokens.
            tokens.append({Kind::text, m_pending.mid(at, end - at), 0});
            at = end;
            continue;
        }
        const Shape shape = shapeAt(m_pending, at);
        // With 1B 45 in the buffer the length is 3 but only 2 bytes are there, so the loop stops;
        // once 01 arrives, the whole command comes out as bold with value 1.
        if (shape.length == 0 || at + shape.length > m_pending.size())
            break;
        EscPosToken token {shape.kind, m_pending.mid(at, shape.length), 0};
        // Index 2 is the first parameter, even when more follow: 1B 70 00 19 FA gives 0. Two-byte
        // commands such as ESC @ keep the value 0.
        if (shape.length >= 3)
            token.value = static_cast<unsigned char>(token.bytes.at(2));
        tokens.append(token);
        at += shape.length;
    }
    m_pending.remove(0, at);
    return tokens;
}

QList<EscPosToken> EscPosReader::finish()
{
    if (m_pending.isEmpty())
        return {};
    EscPosToken token {Kind::other, m_pending, 0};
    m_pending.clear();
    return {token};
}
