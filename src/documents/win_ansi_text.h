#pragma once

#include <QByteArray>
#include <QString>

// The text in the WinAnsi encoding of the standard PDF fonts (Windows code page 1252): French accents,
// typographic quotes, dashes and the euro sign keep their glyphs; control characters become spaces and
// any other character a question mark. Never holds a NUL byte.
QByteArray winAnsiText(const QString &text);
