// Sine and cosine of a double on the x87 instructions, each equal to the
// library's extended result rounded to double. The instructions are used only
// on an argument already reduced to about [-pi/4, pi/4], where they need no
// reduction of their own; whenever the extended result lies too close to a
// rounding boundary between two doubles to be sure of the rounding, the
// library computes the value instead. Internal to the engine; no state.
#pragma once

#include <cmath>

#include "Numeric.h"

namespace veltrix::x87 {

// The bare instructions, on the top of the register stack. For finite
// arguments below 2^63 they raise no fault flag but inexact and underflow.
// The sine comes from fsincos, which is faster than fsin on some processors.
inline TExtended Sin(TExtended v) {
  TExtended sine, cosine;
  asm("fsincos" : "=t"(cosine), "=u"(sine) : "0"(v));
  return sine;
}

inline TExtended Cos(TExtended v) {
  asm("fcos" : "+t"(v));
  return v;
}

// Up to 2^20 the quadrant count k stays below 2^20, so k times each of the
// two 40-bit leading parts of pi/2 is exact; the third part carries the next
// 64 bits. The argument is then x - k pi/2 within about 2^-62 of its own
// magnitude, close multiples of pi/2 included.
inline constexpr double ReduceLimit = 0x1p20;
inline constexpr double TwoOverPi = 0.6366197723675814;  // any nearby value picks a good k
inline constexpr TExtended HalfPi1 = 0xc90fdaa221p-39L;
inline constexpr TExtended HalfPi2 = 0xd18469898dp-80L;
inline constexpr TExtended HalfPi3 = -0x75d1fc8f8cbb5bf7p-145L;

// x - k pi/2 with k the integer nearest x 2/pi; false beyond ReduceLimit
// (and for a NaN). The quadrant is k modulo 4.
inline bool ReduceByHalfPi(double x, TExtended& reduced, unsigned& quadrant) {
  // A quiet comparison: a NaN raises no flag here, as in the library.
  if (!std::islessequal(std::fabs(x), ReduceLimit)) return false;
  // Adding and taking away 1.5 * 2^52 rounds to the nearest integer.
  const double k = (x * TwoOverPi + 0x1.8p52) - 0x1.8p52;
  const TExtended count = k;
  reduced = ((TExtended{x} - count * HalfPi1) - count * HalfPi2) - count * HalfPi3;
  quadrant = static_cast<unsigned>(static_cast<long long>(k)) & 3u;
  return true;
}

// The double nearest y, when every value within margin of y rounds to it.
// The margin covers the error of the reduction and of the instruction as
// well as the library's own, so the library's result rounds to the same.
inline bool RoundsSafely(TExtended y, TExtended reduced, double& result) {
  const TExtended margin = std::fabs(y) * 0x1p-59L + std::fabs(reduced) * 0x1p-60L + 0x1p-118L;
  const double below = static_cast<double>(y - margin);
  const double above = static_cast<double>(y + margin);
  if (below != above) return false;
  result = below;
  return true;
}

// The library's result, for the arguments the instructions cannot settle.
[[gnu::noinline]] inline double LibrarySin(double x) {
  return static_cast<double>(std::sin(TExtended{x}));
}

[[gnu::noinline]] inline double LibraryCos(double x) {
  return static_cast<double>(std::cos(TExtended{x}));
}

// sin x for quadrant 0 to 3: sin w, cos w, -sin w, -cos w; cos x is sin of
// the next quadrant.
inline TExtended SinOfQuadrant(TExtended w, unsigned quadrant) {
  const TExtended value = (quadrant & 1u) != 0 ? Cos(w) : Sin(w);
  return (quadrant & 2u) != 0 ? -value : value;
}

inline double SinOf(double x) {
  TExtended w = 0;
  unsigned quadrant = 0;
  double result = 0;
  if (ReduceByHalfPi(x, w, quadrant) && RoundsSafely(SinOfQuadrant(w, quadrant), w, result))
    return result;
  return LibrarySin(x);
}

inline double CosOf(double x) {
  TExtended w = 0;
  unsigned quadrant = 0;
  double result = 0;
  if (ReduceByHalfPi(x, w, quadrant) && RoundsSafely(SinOfQuadrant(w, quadrant + 1), w, result))
    return result;
  return LibraryCos(x);
}

}  // namespace veltrix::x87
