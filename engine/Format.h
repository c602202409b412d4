// The answer texts. Exact for every finite double and every count of decimals
// from 0 to 9, and independent of the locale: the decimal point is always "."
// and there are no group separators. An infinity or a not-a-number, which the
// Evaluate command never passes in, is written as "Error".
#pragma once

#include <string>

#include "Complex.h"
#include "ShortestText.h"

namespace veltrix {

// x with p decimals, right-aligned in a field of w characters (never cut);
// from 2^120 up, ScientificText(x, w). The magnitude is first rounded to 18
// significant digits (ties to even, later positions 0), then half away from
// zero at the p-th decimal. The sign is the sign bit's: -0.0 gives "-0.00".
std::string FixedText(double x, int w, int p);
// x with w - 8 significant digits (2 to 18), rounded half away from zero from
// the exact value, "E", the exponent's sign and four digits; a blank or "-" first.
std::string ScientificText(double x, int w);
// FixedText(x, decimals, decimals).
std::string FormatReal(double x, int decimals);
// FormatReal's text, decimals from 0 to 9, written at out (room for
// WriteRealRoom characters); returns its end.
inline constexpr int WriteRealRoom = 64;
char* WriteReal(double x, int decimals, char* out);
// The same from the shortest digits of x, which most often decide it.
char* WriteReal(const TShortestDigits& x, int decimals, char* out);
// Both parts fixed with 1 to 9 decimals, scientific with two digits for 0;
// joined by " + " unless the imaginary part is below zero.
std::string FormatComplex(TComplex z, int decimals);

}  // namespace veltrix
