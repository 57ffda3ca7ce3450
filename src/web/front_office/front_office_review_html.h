#pragma once

#include "models/front_office_menu.h"

#include "models/line_note.h"
#include <QList>

#include <QPair>
#include <QString>

// The review of a cashier-paid basket before it is sent. `quantities` is the capped basket (product id and
// quantity, in basket order); its entries come back as hidden fields so the confirmation posts the same basket,
// with the menu form's one-time key ("form_key", when given) so that confirming twice orders once.
// The guest's notes split the noted units into lines of their own and come back as hidden fields too.
QString frontOfficeReviewHtml(const FrontOfficeMenu &menu, const QList<QPair<qint64, double>> &quantities,
    const QString &formKey = QString(), const QList<LineNote> &notes = {});
