// The guarded real functions: each checks its argument before it computes, and
// on a fault raises its EvalError code and returns 0. Arguments and results are
// doubles; inside, every value and constant is extended, rounded once on return.
// A fault that no guard catches is left to the floating-point flags.
#pragma once

#include "Numeric.h"

namespace veltrix {

// Each the extended value nearest to the decimal shown.
inline constexpr TExtended Tolerance = 1e-10L;
inline constexpr TExtended ArcLimit = 0.9999999999L;
inline constexpr TExtended ExpLimit = 23.0258509299L;    // ten decimals, not ln 1e10
inline constexpr TExtended Log10Factor = 0.434294481904L;  // twelve digits, not 1/ln 10
inline constexpr TExtended Pi = 3.14159265358979323851L;
inline constexpr TExtended HalfPi = 1.57079632679489661926L;

// The integer-power accumulator: a 40-bit significand, magnitudes from 2^-128
// up to but not including 2^127. Below that range the value becomes 0; from
// 2^127 up it cannot be held and raises the overflow flag, yielding 0.
TExtended Round48(TExtended v);

double RealDiv(double x, double y);
double RealPower(double b, double e);
double RealExp(double x);
double RealLn(double x);
double RealLog10(double x);
double RealLogX(double x, double b);  // the logarithm of x to base b
double RealSqrt(double x);
double RealArcSin(double x);
double RealArcCos(double x);
double RealSinh(double x);
double RealCosh(double x);
double RealTanh(double x);
double RealArcSinh(double x);
double RealArcCosh(double x);
double RealArcTanh(double x);
double RealMin(double a, double b);
double RealMax(double a, double b);
double RealStep(double x);
double RealRamp(double x);
double RealSign(double x);
double RealAngle(double x, double y);  // abscissa first

}  // namespace veltrix
