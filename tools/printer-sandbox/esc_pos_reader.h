#pragma once

#include <QByteArray>
#include <QList>

// One command or run of text as a printer reads it.
struct EscPosToken {
    enum class Kind {
        text,
        lineFeed,
        initialise,
        codePage,
        bold,
        // ESC ! n: font, bold, double height and width in one byte.
        printMode,
        // GS ! n
        characterSize,
        align,
        feedLines,
        cut,
        drawer,
        statusRequest,
        // Anything else, skipped by its length when the printer knows it, else byte by byte.
        other,
    };
    Kind kind = Kind::other;
    // The bytes as received (the text itself for a run of text).
    QByteArray bytes;
    // The command's parameter n, when it has one.
    int value = 0;
};

// Cuts a byte stream into ESC/POS commands and text, as the bytes come: a command split across two reads
// is finished by the second. It knows the length of every fixed-length command of the Epson reference, so
// the parameters of one (a 0x10 in ESC p's pulse time) are never taken for another command.
class EscPosReader {
public:
    // The tokens the bytes complete; an unfinished command waits for the next call.
    QList<EscPosToken> feed(const QByteArray &bytes);
    // Whatever is left unfinished, as one "other" token (empty when nothing is left), at the end of a stream.
    QList<EscPosToken> finish();

private:
    QByteArray m_pending;
};
