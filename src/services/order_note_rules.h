#pragma once

#include "models/line_note.h"

#include <QList>
#include <QPair>
#include <QString>

// What a guest may write for the kitchen on a basket line: plain text, at most 120 characters once
// trimmed, no control characters (line breaks included). Refusals are StateErrors in French.
class OrderNoteRules {
public:
    static constexpr int kMaxLength = 120;

    // The trimmed note; raises when it breaks a rule. A blank note is empty.
    static QString checked(const QString &raw);

    // The form's "note_<product id>" fields, each "<quantity>:<text>", in form order; blank notes, unknown
    // shapes and non-positive quantities are left out, a broken rule raises.
    static QList<LineNote> fromFields(const QList<QPair<QString, QString>> &fields);
};
