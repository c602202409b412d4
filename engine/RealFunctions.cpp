#include "RealFunctions.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "EvalError.h"
#include "FpFaults.h"

namespace veltrix {

namespace {

// The double next above Tolerance; the one below it lies below Tolerance too.
constexpr double ToleranceAbove = 0x1.b7cdfd9d7bdbbp-34;
static_assert(TExtended{ToleranceAbove} > Tolerance && TExtended{0x1.b7cdfd9d7bdbap-34} < Tolerance);

// The integer-power accumulator: significand bits, the first magnitude it
// cannot hold, and the least one it holds (anything below becomes +0).
constexpr double AccumulatorLimit = 0x1p127;
constexpr double AccumulatorFloor = 0x1p-128;
using accumulator::AccumulatorBits;

constexpr TExtended ExtendedPowerOfTwo(int n) {
  return static_cast<TExtended>(std::uint64_t{1} << n);
}

// The accumulator conversion. Returns false when v cannot be held (its
// magnitude, rounded, is 2^127 or more, or v is not a number); acc is then
// untouched. Zero, and every magnitude below 2^-128, is held as +0: the
// format's zero has no sign of its own.
//
// All in registers, without taking the value apart: splitting v by
// 2^(64 - 40) + 1 rounds it to the nearest 40-bit value, and the leading power of two of its
// magnitude comes from a product that rounds away the rest. A tie that went
// toward zero is then moved away from it, as the accumulator rounds ties.
[[gnu::always_inline]] inline bool ToAccumulator(TExtended v, TExtended& acc) {
  const TExtended magnitude = std::fabs(v);
  // Infinities and not-a-numbers end here, before any arithmetic on them.
  if (!(magnitude < TExtended{AccumulatorLimit})) return false;
  // Far below the range (zero included), where the leading power of two
  // might not be a normal number.
  if (magnitude < TExtended{AccumulatorFloor} / 4) {
    acc = 0;
    return true;
  }
  const TExtended split = v * (ExtendedPowerOfTwo(64 - AccumulatorBits) + 1);
  TExtended rounded = split + (v - split);
  const TExtended spread = magnitude * (0x1p63L + 1);
  const TExtended half =  // half a unit of the last kept bit
      (spread - spread * (1 - 0x1p-64L)) * (1 / ExtendedPowerOfTwo(AccumulatorBits));
  const TExtended rest = v - rounded;
  if (std::fabs(rest) == half && (rest > 0) == (v > 0)) rounded += 2 * rest;
  const TExtended held = std::fabs(rounded);
  if (held >= TExtended{AccumulatorLimit}) return false;  // the carry ran out of the range
  if (held < TExtended{AccumulatorFloor}) {
    acc = 0;
    return true;
  }
  acc = rounded;
  return true;
}

// x / sqrt(1 - x^2), whose arctangent is the inverse sine for |x| < 1.
TExtended SineQuotient(TExtended x) { return x / std::sqrt(1.0L - x * x); }

// Out of line: the integer powers are the common case.
[[gnu::noinline]] double PowerByLogarithm(double b, double e) {
  if (b < 0) return RealFault(ecNegativePower);
  // e * ln b is rounded to double before RealExp sees it.
  return RealExp(static_cast<double>(TExtended{e} * std::log(TExtended{b})));
}

}  // namespace

[[gnu::noinline]] double AccumulatorOverflow() {
  RaiseFpFault(TFpFault::fpOverflow);
  return 0;
}

// An integer power of a b with so few bits (bits of them) that every partial
// product before the last fits 40 bits: only the last is rounded at all, as
// the accumulator would round it; the partial magnitudes only grow (or only
// shrink), so the last one alone decides whether the range is left.
double accumulator::FewBitsPower(double b, int n, int count, int bits) {
  if (bits * count <= AccumulatorBits && std::fabs(b) >= 0x1p-100 && std::fabs(b) <= 0x1p100) {
    // Every product is exact, within the double range too: no rounding and
    // no conversion at all, only the accumulator's range to test.
    double square = b;
    double power = (count & 1) != 0 ? square : 1;
    for (int m = count >> 1; m != 0; m >>= 1) {
      square *= square;
      if ((m & 1) != 0) power *= square;
    }
    const double magnitude = std::fabs(power);
    if (!(magnitude < AccumulatorLimit)) return AccumulatorOverflow();
    const double held = magnitude < AccumulatorFloor ? 0 : power;
    return n > 0 ? held : static_cast<double>(1.0L / held);
  }
  // By squaring: b^9 = b (b^2)^2^2. Every product is of powers below b^count.
  TExtended square = b;
  TExtended power = (count & 1) != 0 ? square : 1;
  for (int m = count >> 1; m != 0; m >>= 1) {
    square *= square;
    if ((m & 1) != 0) power *= square;
  }
  TExtended acc = 0;
  if (bits * count <= AccumulatorBits) {
    // b^count itself fits: only the range is left to test.
    const TExtended magnitude = std::fabs(power);
    if (!(magnitude < TExtended{AccumulatorLimit})) return AccumulatorOverflow();
    acc = magnitude < TExtended{AccumulatorFloor} ? 0 : power;
  } else if (!ToAccumulator(power, acc)) {
    return AccumulatorOverflow();
  }
  return static_cast<double>(n > 0 ? acc : 1.0L / acc);
}

bool AccumulatorTimes(double acc, double b, double& product) {
  std::uint64_t bits = 0;
  if (!accumulator::Times(std::bit_cast<std::uint64_t>(acc), std::bit_cast<std::uint64_t>(b), bits)) return false;
  product = std::bit_cast<double>(bits);
  return true;
}

[[gnu::noinline]] double RealFault(TEvalErrorCode code) {
  RaiseEvalError(code);
  return 0;
}

[[gnu::noinline]] TComplex ComplexFault(TEvalErrorCode code) {
  RaiseEvalError(code);
  return ComplexZero;
}

TExtended Round48(TExtended v) {
  TExtended acc = 0;
  if (!ToAccumulator(v, acc)) {
    RaiseFpFault(TFpFault::fpOverflow);
    return 0;
  }
  return acc;
}

// b^e. 0^e is 1 or 0 without a fault; an exponent within Tolerance of an
// integer below 10 in magnitude takes the accumulator path, so a negative base
// works there; any other power goes through e * ln b and RealExp.
double RealPower(double b, double e) {
  if (b == 0) return std::fabs(TExtended{e}) < Tolerance ? 1 : 0;
  // The magnitude is tested first so that an infinite exponent makes no NaN here.
  if (std::fabs(e) < 10) {
    const int n = static_cast<int>(e);  // e truncated toward zero
    // e - n is exact, and a double is below Tolerance just when it is below
    // ToleranceAbove: the test stays with the doubles.
    if (!(std::fabs(e - n) < ToleranceAbove)) return PowerByLogarithm(b, e);
    if (n == 0) return 1;
    return RealIntegerPower(b, n);
  }
  return PowerByLogarithm(b, e);
}

int AccumulatorCount(double e) {
  if (!(std::fabs(e) < 10)) return 0;
  const int n = static_cast<int>(e);
  return std::fabs(e - n) < ToleranceAbove ? n : 0;
}


// The factor's twelve digits show: log(1000) comes out about 5.2e-12 above 3.
double RealLog10(double x) {
  const TExtended v = x;
  if (v <= Tolerance) return RealFault(v == 0 ? ecInfiniteResult : ecOverflowLn);
  return static_cast<double>(std::log(v) * Log10Factor);
}

// The number is tested before the base: logx of -8 to base -2 is "Infinite Result".
double RealLogX(double x, double b) {
  const TExtended number = x;
  const TExtended base = b;
  if (number <= Tolerance) return RealFault(ecInfiniteResult);
  if (base <= Tolerance) return RealFault(ecInvalidBaseNotPositive);
  if (std::fabs(base - 1) <= Tolerance) return RealFault(ecInvalidBaseOne);
  return static_cast<double>(std::log(number) / std::log(base));
}

// Arguments just beyond ArcLimit but within Tolerance of +-1 count as +-1.
double RealArcSin(double x) {
  const TExtended v = x;
  if (std::fabs(v) < ArcLimit) return static_cast<double>(std::atan(SineQuotient(v)));
  if (std::fabs(1 - std::fabs(v)) < Tolerance) return static_cast<double>(RealSign(x) * HalfPi);
  return RealFault(ecArgumentBiggerThan1);
}

double RealArcCos(double x) {
  const TExtended v = x;
  if (std::fabs(v) < ArcLimit) return static_cast<double>(HalfPi - std::atan(SineQuotient(v)));
  // pi near -1, 0 near 1
  if (std::fabs(1 - std::fabs(v)) < Tolerance) return static_cast<double>(RealStep(-x) * Pi);
  return RealFault(ecArgumentBiggerThan1);
}

// The hyperbolic functions combine guarded exponentials, each already a double:
// beyond ExpLimit they raise "Too big number" and see zeros.
double RealSinh(double x) {
  const TExtended plus = RealExp(x);
  const TExtended minus = RealExp(-x);
  return static_cast<double>((plus - minus) * 0.5L);
}

double RealCosh(double x) {
  const TExtended plus = RealExp(x);
  const TExtended minus = RealExp(-x);
  return static_cast<double>((plus + minus) * 0.5L);
}

// Beyond ExpLimit all three exponentials are 0 and the quotient is 0/0: an
// invalid operation, left to the flags.
double RealTanh(double x) {
  const TExtended numerator = -2.0L * RealExp(-x);
  const TExtended plus = RealExp(x);
  const TExtended minus = RealExp(-x);
  return static_cast<double>(1.0L + numerator / (plus + minus));
}

// From about -4.3e9 down, x + sqrt(x^2 + 1) cancels to 0 and the logarithm
// divides by zero; that fault is left to the flags.
double RealArcSinh(double x) {
  const TExtended v = x;
  return static_cast<double>(std::log(v + std::sqrt(v * v + 1)));
}

double RealArcCosh(double x) {
  if (x < 1) return RealFault(ecArgumentSmallerThan1);
  const TExtended v = x;
  return static_cast<double>(std::log(v + std::sqrt(v * v - 1)));
}

// Unguarded: at +-1 the logarithm divides by zero, beyond it is invalid.
double RealArcTanh(double x) {
  const TExtended v = x;
  return static_cast<double>(0.5L * std::log((1 + v) / (1 - v)));
}

double RealStep(double x) { return x > 0 ? 1 : 0; }
double RealRamp(double x) { return x > 0 ? x : 0; }
double RealSign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

namespace {

// The arctangent of y / x moved to the quadrant of (x, y).
TExtended InQuadrant(TExtended angle, TExtended abscissa, double y) {
  if (abscissa >= 0) return angle;
  return y >= 0 ? angle + Pi : angle - Pi;
}

}  // namespace

// The quadrant comes from the tests alone; a y of -0 counts as y >= 0. The
// fast arctangent serves where the angle's rounding is certain.
double RealAngle(double x, double y) {
  const TExtended abscissa = x;
  if (std::fabs(abscissa) < Tolerance) return static_cast<double>(RealSign(y) * Pi * 0.5L);
  TExtended angle = 0;
  double result = 0;
  if (fast::ArcTanOfQuotient(y, x, angle) &&
      fast::RoundsSafely(InQuadrant(angle, abscissa, y), result))
    return result;
  return static_cast<double>(InQuadrant(std::atan(y / abscissa), abscissa, y));
}

}  // namespace veltrix
