#pragma once

#include <QString>

#include <optional>

// An amount of money as a cashier writes it: digits grouped by three with spaces ("125 000", the
// no-break spaces of a copied amount too), or not grouped ("12500"), and an optional fraction of one or
// two digits after a comma or a point ("12 500,50", "12500.5"), white space around allowed. Nothing for
// anything else: a sign, a wrong grouping ("12 50"), three fraction digits ("12.500", which would be
// twelve thousand five hundred to some and twelve and a half to others), letters.
std::optional<double> parseMoneyAmount(const QString &text);
