#include "documents/win_ansi_text.h"

#include <QList>

namespace {

// The characters of bytes 0x80 to 0x9F in code page 1252 (0 where the code page has none).
constexpr char16_t kHighControls[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char winAnsiByte(char32_t code)
{
    if (code < 0x20 || code == 0x7F)
        return ' ';
    if (code >= 0x80 && code < 0xA0)
        return ' '; // C1 controls
    if (code <= 0xFF)
        return char(code);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == code)
            return char(0x80 + i);
    }
    if (code == 0x202F || code == 0x2007 || code == 0x2009)
        return ' '; // thin and figure spaces
    return '?';
}

} // namespace

QByteArray winAnsiText(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t code : text.toUcs4())
        bytes.append(winAnsiByte(code));
    return bytes;
}
