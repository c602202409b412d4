// The guarded real functions: each checks its argument before it computes, and
// on a fault raises its EvalError code and returns 0. Arguments and results are
// doubles; inside, every value and constant is extended, rounded once on return.
// A fault that no guard catches is left to the floating-point flags.
#pragma once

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

// The codes each function raises, in the order its tests are made.
double RealPower(double b, double e);  // b^e: ecNegativePower; ecTooBigNumber via RealExp
// The n, from -9 to 9, of an exponent e that RealPower takes to the
// accumulator as b^n with n not 0; 0 for any other exponent. For such an n,
// RealIntegerPower(b, n) is RealPower(b, e), step for step.
int AccumulatorCount(double e);
double RealIntegerPower(double b, int n);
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
double RealMin(double a, double b);    // the second on equal arguments
double RealMax(double a, double b);    // the second on equal arguments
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
