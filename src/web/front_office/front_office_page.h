#pragma once

#include <QString>
#include <QStringView>

// What the customer pages (menu, review, result, error) share: their base style and the markup of one line.

// Colours, type, panels, buttons, the meta cards, the lines and the total.
QStringView frontOfficeBaseStyle();

// One line of the review and result pages: the name in bold, a line break, "<quantity> x <unit price>", the
// guest's note in bold under them when there is one, and the line total.
void appendFrontOfficeItemHtml(QString &out, const QString &productName, double quantity, double unitPrice,
    double lineTotal, const QString &note = {});

// "/order?table=" + the token encoded as a query component.
void appendMenuAddress(QString &out, const QString &tableToken);
