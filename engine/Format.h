// The answer texts. Exact for every finite double and every count of decimals
// from 0 to 9, and independent of the locale: the decimal point is always "."
// and there are no group separators.
#pragma once

#include <string>

#include "Complex.h"

namespace veltrix {

// x with p decimals, right-aligned in a field of w characters (never cut);
// from 2^120 up, ScientificText(x, w).
std::string FixedText(double x, int w, int p);
// x with w - 8 significant digits (2 to 18), "E", the exponent's sign and four digits.
std::string ScientificText(double x, int w);
std::string FormatReal(double x, int decimals);
std::string FormatComplex(TComplex z, int decimals);

}  // namespace veltrix
