// The shortest decimal text that reads back to the same double, character for
// character as std::to_chars(double) writes it: the shorter of the fixed and
// the scientific form (fixed on a tie), the exponent as "e", its sign and at
// least two digits, a whole number in fixed form with all its exact digits.
// The digits come from the Dragonbox conversion of {fmt}, used header-only.
// Tables of sweeps and JSON numbers are written with it.
#pragma once

#include <string>

namespace veltrix {

// The room WriteShortest needs at out: the text is at most 24 characters,
// the rest is written over on the way.
inline constexpr int ShortestTextRoom = 48;

// Writes the text of x at out and returns its end. An infinity or a NaN
// comes out as std::to_chars writes it.
char* WriteShortest(double x, char* out);
std::string ShortestText(double x);

}  // namespace veltrix
