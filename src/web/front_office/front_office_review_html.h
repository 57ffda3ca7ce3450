#pragma once

#include "models/front_office_menu.h"

#include <QList>
#include <QPair>
#include <QString>

// The review of a cashier-paid basket before it is sent. `quantities` is the capped basket (product id and
// quantity, in basket order); its entries come back as hidden fields so the confirmation posts the same basket,
// with the menu form's one-time key ("form_key", when given) so that confirming twice orders once.
QString frontOfficeReviewHtml(
    const FrontOfficeMenu &menu, const QList<QPair<qint64, double>> &quantities, const QString &formKey = QString());
