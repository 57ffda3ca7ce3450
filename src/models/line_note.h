#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Some units of a basket's product that the guest wants prepared their own way ("sans piment"): they
// become a line of their own, with the note, from the payment attempt to the order.
struct LineNote {
    qint64 productId = 0;
    double quantity = 0;
    QString text;

    // The lines of one product ordered `quantity` times: the units without note first, then the noted
    // units grouped by note in the order given (never more units than ordered). (quantity, note) pairs.
    static QList<QPair<double, QString>> split(qint64 productId, double quantity, const QList<LineNote> &notes);
};
