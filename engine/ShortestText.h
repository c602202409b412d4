// The shortest decimal text that reads back to the same double, character for
// character as std::to_chars(double) writes it: the shorter of the fixed and
// the scientific form (fixed on a tie), the exponent as "e", its sign and at
// least two digits, a whole number in fixed form with all its exact digits.
// The digits come from the Dragonbox conversion of {fmt}, used header-only.
// Tables of sweeps and JSON numbers are written with it.
#pragma once

#include <string>

#include "DecimalDigits.h"

namespace veltrix {

// The room WriteShortest needs at out: the text is at most 24 characters,
// the rest is written over on the way.
inline constexpr int ShortestTextRoom = 48;

// A double's shortest digits, found once for every text that shows it.
class TShortestDigits {
 public:
  explicit TShortestDigits(double x);

  double Value() const { return Value_; }
  // Zero or not finite: no digits.
  bool HasDigits() const { return Count_ > 0; }
  // The digits (Count of them, at most 17, followed by zeros) and the
  // decimal exponent of the first: Value's magnitude is 0.d1d2... 10^(Exponent + 1).
  const char* Digits() const { return Field_.Last(Count_); }
  int Count() const { return Count_; }
  int Exponent() const { return Exponent_; }

 private:
  double Value_;
  int Count_ = 0;
  int Exponent_ = 0;
  decimal::TDigitField Field_;
};

// Writes the text at out and returns its end. An infinity or a NaN comes out
// as std::to_chars writes it.
char* WriteShortest(const TShortestDigits& digits, char* out);
char* WriteShortest(double x, char* out);
std::string ShortestText(double x);

}  // namespace veltrix
