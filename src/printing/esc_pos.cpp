/*
 * Builds printer commands as byte arrays: each function puts its parameters behind the command's
 * prefix and returns the result. Nothing is sent and no state is kept here, so the caller decides
 * the order and remembers which modes are on.
 */
#include "printing/esc_pos.h"

#include <algorithm>

namespace {

constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;
constexpr char kDle = 0x10;

// Bytes are appended one by one, so a zero parameter stays in the array instead of ending it as it
// would a C string.
QByteArray command(std::initializer_list<int> bytes)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (const int byte : bytes)
        out += static_cast<char>(byte);
    return out;
}

} // namespace

namespace EscPos {

QByteArray initialise()
{
    return command({kEsc, '@'});
}

QByteArray selectCodePage(unsigned char table)
{
    return command({kEsc, 't', table});
}

QByteArray bold(bool on)
{
    return command({kEsc, 'E', on ? 1 : 0});
}

QByteArray characterSize(int width, int height)
{
    // High nibble: width - 1; low nibble: height - 1.
    const int w = std::clamp(width, 1, 8) - 1;
    const int h = std::clamp(height, 1, 8) - 1;
    // Double width and height give (1 << 4) | 1 = 0x11, normal size gives 0.
    return command({kGs, '!', (w << 4) | h});
}

QByteArray align(Alignment alignment)
{
    return command({kEsc, 'a', static_cast<int>(alignment)});
}

QByteArray feedLines(int lines)
{
    return command({kEsc, 'd', std::clamp(lines, 0, 255)});
}

QByteArray cut(Cut kind)
{
    return command({kGs, 'V', kind == Cut::full ? 65 : 66, 0});
}

QByteArray openDrawer()
{
    // Times in units of 2 ms.
    return command({kEsc, 'p', 0, 25, 250});
}

QByteArray statusRequest(StatusKind kind)
{
    return command({kDle, 0x04, static_cast<int>(kind)});
}

} // namespace EscPos
