/*
 * Splits a product's ordered quantity into lines by preparation note, capping the noted units at
 * the quantity ordered.
 */
#include "models/line_note.h"

#include <algorithm>

QList<QPair<double, QString>> LineNote::split(qint64 productId, double quantity, const QList<LineNote> &notes)
{
    QList<QPair<double, QString>> lines;
    double left = quantity;
    for (const LineNote &note : notes) {
        if (note.productId != productId || left <= 0)
            continue;
        // With 3 ordered and two different notes of 2 units each, the first takes 2, the second 1,
        // and no plain line remains.
        const double taken = std::min(note.quantity, left);
        left -= taken;
        bool merged = false;
        for (auto &line : lines) {
            if (line.second == note.text) {
                line.first += taken;
                merged = true;
            }
        }
        if (!merged)
            lines.append({taken, note.text});
    }
    if (left > 0)
        lines.prepend({left, QString()});
    return lines;
}
