/*
 * Checks the kitchen notes guests write and extracts them from posted form fields, passing each
 * text through the same check.
 */
#include "services/order_note_rules.h"

#include "common/errors.h"

#include <cmath>

QString OrderNoteRules::checked(const QString &raw)
{
    const QString note = raw.trimmed();
    for (const QChar c : note) {
        // Trimming came first, so a line break at either end is dropped, not refused. U+2028 and
        // U+2029 are separators rather than control characters and need their own test.
        const char32_t u = c.unicode();
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || u == 0x2028 || u == 0x2029)
            throw StateError(QStringLiteral("Une note ne peut contenir que du texte simple, sur une seule ligne."));
    }
    if (note.size() > kMaxLength)
        throw StateError(QStringLiteral("Une note ne peut pas dépasser %1 caractères.").arg(kMaxLength));
    return note;
}

QList<LineNote> OrderNoteRules::fromFields(const QList<QPair<QString, QString>> &fields)
{
    QList<LineNote> notes;
    for (const auto &[name, value] : fields) {
        if (!name.startsWith(QLatin1String("note_")))
            continue;
        bool idOk = false;
        const qint64 productId = QStringView(name).sliced(5).toLongLong(&idOk);
        // The first colon separates, so the text may hold more: "2:sans sel: merci" gives 2 and
        // "sans sel: merci".
        const qsizetype colon = value.indexOf(u':');
        if (!idOk || colon <= 0)
            continue;
        bool quantityOk = false;
        const double quantity = QStringView(value).first(colon).trimmed().toDouble(&quantityOk);
        if (!quantityOk || !std::isfinite(quantity) || quantity <= 0)
            continue;
        const QString text = checked(value.sliced(colon + 1));
        if (!text.isEmpty())
            notes.append({productId, quantity, text});
    }
    return notes;
}
