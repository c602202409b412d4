// The guarded real functions: each checks its argument before it computes, and
// on a fault raises its EvalError code and returns 0. Arguments and results are
// doubles; inside, every value and constant is extended, rounded once on return.
// A fault that no guard catches is left to the floating-point flags.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "Complex.h"
#include "EvalError.h"
#include "FastFunctions.h"
#include "Numeric.h"

namespace veltrix {

// Each the extended value nearest to the decimal shown.
inline constexpr TExtended Tolerance = 1e-10L;
inline constexpr TExtended ArcLimit = 0.9999999999L;
inline constexpr TExtended ExpLimit = 23.0258509299L;    // ten decimals, not ln 1e10
inline constexpr TExtended Log10Factor = 0.434294481904L;  // twelve digits, not 1/ln 10
inline constexpr TExtended Pi = 3.14159265358979323851L;
inline constexpr TExtended HalfPi = 1.57079632679489661926L;

// The integer-power accumulator: a 40-bit significand (the 41st bit rounds,
// ties away from zero), magnitudes from 2^-128 up to but not including 2^127.
// Below that range the value becomes +0; from 2^127 up (or for a value that is
// not a number) it cannot be held and raises the overflow flag, yielding 0.
TExtended Round48(TExtended v);
// One step of an integer power: Round48(acc * b), the product taken in
// extended; acc a held value other than 0, b a normal double below 2^127 in
// magnitude. False where the product cannot be held (the overflow, not
// raised here).
bool AccumulatorTimes(double acc, double b, double& product);

// The accumulator's steps on the bits of doubles, which hold every value it
// can hold.
namespace accumulator {

inline constexpr int AccumulatorBits = 40;

// The bits of the held values, which are all doubles. A held value can be
// at most 2^127 - 2^87, and at least 2^-128.
inline constexpr std::uint64_t HeldSignBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t HeldLimitBits = std::uint64_t{1023 + 127} << 52;
inline constexpr std::uint64_t HeldFloorBits = std::uint64_t{1023 - 128} << 52;

// The accumulator conversion for a double, on its bits: half a unit of the
// 40th bit added to the magnitude carries into the kept bits just when the
// value lies at or beyond the midpoint, so ties go away from zero; a carry
// out of the significand raises the exponent. The held value's bits, +0 for
// anything below the range; false when v cannot be held.
inline bool FromDouble(double v, std::uint64_t& held) {
  constexpr std::uint64_t dropped = (std::uint64_t{1} << (53 - AccumulatorBits)) - 1;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  // An infinity or a NaN rounds to beyond the limit too.
  const std::uint64_t rounded = ((bits & ~HeldSignBit) + (dropped + 1) / 2) & ~dropped;
  if (rounded >= HeldLimitBits) return false;
  held = rounded < HeldFloorBits ? 0 : rounded | (bits & HeldSignBit);
  return true;
}

// acc * b as the extended product rounds it (64 bits, to nearest, ties to
// even) and then the accumulator (40 bits, ties away from zero), both
// roundings done on one exact 128-bit product of the significands: acc is
// (the bits of) a held value other than zero, b a normal double whose
// magnitude is below 2^127, so that the extended product neither overflows
// nor underflows.
[[gnu::always_inline]] inline bool Times(std::uint64_t acc, std::uint64_t b, std::uint64_t& product) {
  constexpr int dropped = 64 - AccumulatorBits;
  // Each significand at the top of a word: the product lies in [2^126, 2^128).
  const unsigned __int128 exact = static_cast<unsigned __int128>(acc << 11 | HeldSignBit) * (b << 11 | HeldSignBit);
  const std::uint64_t high = static_cast<std::uint64_t>(exact >> 64);
  const std::uint64_t low = static_cast<std::uint64_t>(exact);
  // The top 64 bits, and the rest below them as a fraction of their last bit.
  const std::uint64_t narrow = (high >> 63) ^ 1;
  const std::uint64_t kept = high << narrow | ((low >> 63) & narrow);
  const std::uint64_t rest = low << narrow;
  const std::uint64_t up = static_cast<std::uint64_t>(rest > HeldSignBit) | (static_cast<std::uint64_t>(rest == HeldSignBit) & kept);
  // kept + up to its top 40 bits, ties away: 2^39 to 2^40, which the
  // exponent field below absorbs as a carry.
  const std::uint64_t rounded =
      (kept >> dropped) +
      (((kept & ((std::uint64_t{1} << dropped) - 1)) + up + (std::uint64_t{1} << (dropped - 1))) >> dropped);
  const std::uint64_t biased = ((acc >> 52) & 0x7ff) + ((b >> 52) & 0x7ff) - narrow - 1023;
  const std::uint64_t magnitude = (biased << 52) + (rounded << (53 - AccumulatorBits));
  if (magnitude >= HeldLimitBits) return false;
  product = magnitude < HeldFloorBits ? 0 : ((acc ^ b) & HeldSignBit) | magnitude;
  return true;
}

// The number of bits from the first to the last one of a finite, nonzero b's
// significand; 64 for an infinity or a NaN.
inline int SignificantBits(double b) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(b);
  const std::uint64_t exponent = (bits >> 52) & 0x7ff;
  if (exponent == 0x7ff) return 64;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t significand = exponent != 0 ? fraction | (std::uint64_t{1} << 52) : fraction;
  return std::bit_width(significand) - std::countr_zero(significand);
}

// b^count, count from 1 on, every partial product rounded into the
// accumulator one after the other (even b^1 carries only 40 bits): the held
// value's bits, false where a product cannot be held.
inline bool Power(double b, int count, std::uint64_t& held) {
  if (!FromDouble(b, held)) return false;
  const std::uint64_t bBits = std::bit_cast<std::uint64_t>(b);
  // Once zero, the accumulator stays +0.
  for (int k = 1; k < count && held != 0; ++k)
    if (!Times(held, bBits, held)) return false;
  return true;
}

// b^n (count its magnitude) for a b of `bits` significant bits, where every
// partial product before the last fits 40 bits. Out of line.
[[gnu::noinline]] double FewBitsPower(double b, int n, int count, int bits);

}  // namespace accumulator

// A product that the accumulator cannot hold is a trapped overflow; the
// command ends on it, so the rest of the power is not computed. Returns 0.
double AccumulatorOverflow();

// The codes each function raises, in the order its tests are made.
double RealPower(double b, double e);  // b^e: ecNegativePower; ecTooBigNumber via RealExp
// The n, from -9 to 9, of an exponent e that RealPower takes to the
// accumulator as b^n with n not 0; 0 for any other exponent. For such an n,
// RealIntegerPower(b, n) is RealPower(b, e), step for step.
int AccumulatorCount(double e);
// Inline, as programs raise powers with an integer literal for exponent
// more than any other function: a b of many bits takes the accumulator's
// steps here, a b of few bits, whose partial products are exact, FewBitsPower.
// A square takes the steps whatever its b: its one product costs no more
// than counting b's bits would, and where they are few it is exact anyway.
inline double RealIntegerPower(double b, int n) {
  if (b == 0) return 0;
  const int count = n < 0 ? -n : n;
  if (count != 2) {
    const int bits = accumulator::SignificantBits(b);
    if (bits * (count - 1) <= accumulator::AccumulatorBits) return accumulator::FewBitsPower(b, n, count, bits);
  }
  std::uint64_t held = 0;
  if (!accumulator::Power(b, count, held)) return AccumulatorOverflow();
  const double value = std::bit_cast<double>(held);
  // An accumulator that fell to zero makes 1/acc a division by zero, left to the flags.
  return n > 0 ? value : static_cast<double>(1.0L / value);
}
double RealLog10(double x);            // as RealLn
double RealLogX(double x, double b);   // x to base b: ecInfiniteResult, ecInvalidBase...
double RealArcSin(double x);           // ecArgumentBiggerThan1
double RealArcCos(double x);           // ecArgumentBiggerThan1
double RealSinh(double x);             // ecTooBigNumber via RealExp
double RealCosh(double x);             // ecTooBigNumber via RealExp
double RealTanh(double x);             // ecTooBigNumber via RealExp
double RealArcSinh(double x);
double RealArcCosh(double x);          // ecArgumentSmallerThan1
double RealArcTanh(double x);
// On equal arguments both return the second. Inline: programs call them.
inline double RealMin(double a, double b) { return a < b ? a : b; }
inline double RealMax(double a, double b) { return a > b ? a : b; }
double RealStep(double x);
double RealRamp(double x);
double RealSign(double x);
double RealAngle(double x, double y);  // abscissa first; from -pi to pi

// The guarded-fault rule: raise the code, yield 0, let evaluation go on. Out
// of line, so that the functions below stay small where the walk inlines them.
double RealFault(TEvalErrorCode code);
TComplex ComplexFault(TEvalErrorCode code);  // yields 0 + 0i

// The guards compare the double argument with the doubles next beyond
// ExpLimit and next below Tolerance, neither of which is a double: the same
// outcome as comparing in extended, and the same ordered comparisons (a NaN
// raises the invalid flag), without loading the extended constants.
inline constexpr double ExpLimitAbove = 0x1.7069e2aa27de0p+4;
inline constexpr double ToleranceBelow = 0x1.b7cdfd9d7bdbap-34;
static_assert(TExtended{ExpLimitAbove} > ExpLimit && TExtended{0x1.7069e2aa27ddfp+4} < ExpLimit);
static_assert(TExtended{ToleranceBelow} < Tolerance && TExtended{0x1.b7cdfd9d7bdbbp-34} > Tolerance);

// ecTooBigNumber on either side of ExpLimit, so every result lies between
// about 1e-10 and 1e10.
inline double RealExp(double x) {
  if (x <= -ExpLimitAbove || x >= ExpLimitAbove) return RealFault(ecTooBigNumber);
  return fast::ExpOf(x);
}

// ecInfiniteResult at 0, else ecOverflowLn.
inline double RealLn(double x) {
  if (x <= ToleranceBelow) return RealFault(x == 0 ? ecInfiniteResult : ecOverflowLn);
  return fast::LnOf(x);
}

// x / y: ecDivisionByZero, ecTooSmallDenominator. Beyond the double range
// the quotient overflows on return, left to the flags.
inline double RealDiv(double x, double y) {
  if (std::fabs(y) <= ToleranceBelow)
    return RealFault(y == 0 ? ecDivisionByZero : ecTooSmallDenominator);
  return fast::QuotientOf(x, y);
}

// sin x / cos x, as RealDiv takes them: tan(pi/2) is "Too small
// denominator". The sine and the cosine come from one reduction of the
// argument where both round safely from it, which is where SinOf and CosOf
// give these same values by the same operations (the flags are those of the
// two); elsewhere from the two functions themselves.
inline double RealTan(double x) {
  TExtended sine = 0, cosine = 0;
  double s = 0, c = 0;
  if (fast::SinCosExtended(x, sine, cosine) && fast::RoundsSafely(sine, s) &&
      fast::RoundsSafely(cosine, c)) [[likely]] {
    return RealDiv(s, c);
  }
  return RealDiv(fast::SinOf(x), fast::CosOf(x));
}

// ecNegativeArgument.
inline double RealSqrt(double x) {
  if (x < 0) return RealFault(ecNegativeArgument);
  return fast::SqrtOf(x);
}

}  // namespace veltrix
