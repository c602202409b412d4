// Pieces shared by the evaluators of both modes: the constants, the truth
// rules, the rounding operations that both modes apply to a real value, and
// complex mode's own truth rules and equality.
// Internal to the engine; no state.
#pragma once

#include <cmath>
#include <cstdint>

#include "ComplexArith.h"
#include "FpFaults.h"
#include "Numeric.h"
#include "RealFunctions.h"

namespace veltrix::evaluator {

inline constexpr double ShortPi = 3.141592653589793;
inline constexpr double ShortE = 2.71828182846;  // twelve digits, not Euler's number
inline constexpr TExtended OneThird = 1.0L / 3.0L;

inline double Truth(bool b) { return b ? 1 : 0; }

// The weight of interior sample k of a Simpson sum: 4 for odd k, 2 for even.
inline TExtended SimpsonWeight(std::int64_t k) { return (k & 1) != 0 ? 4.0L : 2.0L; }

// A real value is false when its magnitude is at most Tolerance.
inline bool IsFalse(TExtended x) { return std::fabs(x) <= Tolerance; }
inline bool IsTrue(TExtended x) { return std::fabs(x) > Tolerance; }
inline bool Near(TExtended x, TExtended y) { return std::fabs(x - y) < Tolerance; }

// n minus n truncated toward zero below Tolerance in magnitude; a NaN fails.
inline bool IsNearInteger(double n) {
  const TExtended v = n;
  return std::fabs(v - std::trunc(v)) < Tolerance;
}

// An integral value taken as a 32-bit signed integer. Outside that range (a
// NaN included) the conversion is an invalid operation: the flag is raised and
// the caller yields 0.
inline bool ToInt32(TExtended integral, std::int32_t& result) {
  if (!(integral >= -2147483648.0L && integral <= 2147483647.0L)) {
    RaiseFpFault(TFpFault::fpInvalid);
    return false;
  }
  result = static_cast<std::int32_t>(integral);
  return true;
}

// The 32-bit results come back as doubles; -0 does not survive the integer.
inline double Int32Value(TExtended integral) {
  std::int32_t result = 0;
  return ToInt32(integral, result) ? result : 0;
}

// The rounding functions of both modes, on a real value.
inline double IntOf(double x) { return static_cast<double>(std::trunc(TExtended{x})); }
inline double RoundOf(double x) { return Int32Value(std::nearbyint(TExtended{x})); }  // ties to even
inline double TruncOf(double x) { return Int32Value(std::trunc(TExtended{x})); }
inline double FracOf(double x) {
  const TExtended v = x;
  return static_cast<double>(v - std::trunc(v));
}

// The arctangent of a real value, between -pi/2 and pi/2; unguarded.
inline double ArcTangentOf(double x) { return static_cast<double>(std::atan(TExtended{x})); }

// Complex mode's truth rules, its real-only functions and its equality.
inline TComplex Negated(TComplex z) { return MakeComplex(-z.re, -z.im); }

inline TComplex TruthValue(bool b) { return b ? ComplexOne : ComplexZero; }

// A value is zero (false) when both parts are within Tolerance, so i is true.
inline bool IsZero(TComplex z) { return IsFalse(z.re) && IsFalse(z.im); }

// The rounding and step functions take a value whose imaginary part is below
// Tolerance; the ordering comparisons also take one exactly at it.
inline bool IsRealArgument(TComplex z) { return std::fabs(TExtended{z.im}) < Tolerance; }
inline bool IsOrderable(TComplex z) { return std::fabs(TExtended{z.im}) <= Tolerance; }

inline TComplex RealOnly(double (*f)(double), TComplex z) {
  if (!IsRealArgument(z)) return ComplexFault(ecComplexArgument);
  return MakeComplex(f(z.re), 0);
}

// The same as a function of z alone, as the operation lists name it.
template <double (*F)(double)>
inline TComplex RealOnlyOf(TComplex z) {
  return RealOnly(F, z);
}

// Equality compares the magnitudes of the parts: -2 = 2 and (3+4i) = (-3-4i) hold.
inline TComplex Equal(TComplex z, TComplex w) {
  const bool re = Near(std::fabs(TExtended{z.re}), std::fabs(TExtended{w.re}));
  const bool im = Near(std::fabs(TExtended{z.im}), std::fabs(TExtended{w.im}));
  // Both parts are compared, with the flags of both, wherever the compiler
  // would skip the one that cannot change the answer.
  KeepValue(re);
  KeepValue(im);
  return TruthValue(re && im);
}

}  // namespace veltrix::evaluator
