#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One order line as a station prepares it.
struct PreparationLine {
    // "Rappeler" undoes a step within this many seconds of it.
    static constexpr qint64 kRecallSeconds = 10 * 60;

    qint64 id = 0;
    QString productName;
    double quantity = 0;
    QString note; // empty when the guest wrote none
    QString state; // "queued" | "preparing" | "ready" | "served"
    QDateTime changedAt; // the last forward step, which "Rappeler" may undo; null when none may be
};

// The lines of one order that one station prepares.
struct PreparationTicket {
    qint64 orderId = 0;
    QString orderNumber;
    QString tableName;
    QDateTime orderDate;
    QDateTime finishedAt; // the last line made ready (finished tickets only)
    QList<PreparationLine> lines;
};
