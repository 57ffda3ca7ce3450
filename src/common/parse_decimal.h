#pragma once

#include <QString>

#include <optional>

// A number typed in a form field: optional sign, digits, optional point and fraction, white space
// around allowed. Nothing for anything else: a decimal comma ("1,5"), an exponent, "inf", "nan".
std::optional<double> parseDecimal(const QString &text);
