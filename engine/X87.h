// Sine, cosine, the exponential and the logarithm of a double, computed in
// the extended format and each equal to the library's extended result rounded
// to double. For sine and cosine the argument is reduced by multiples of pi/2
// to about [-pi/4, pi/4], where a short polynomial gives the value within
// about an extended unit; the exponential takes a power of two from a table
// of 32 and a short polynomial for the rest; the logarithm comes from fyl2x.
// Whenever the value lies too close to a rounding boundary between two
// doubles to be sure of the rounding, the library computes it instead.
// Internal to the engine; no state.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "Numeric.h"

namespace veltrix::x87 {

// sin w = w + w z S(z) and cos w = 1 + z C(z), z = w^2, for |w| up to a little
// beyond pi/4: the Taylor terms through w^19 and w^20 leave less than 2^-72
// of the value, and the sums are taken in pairs so that they overlap. The
// leading coefficients are the extended values nearest +-1/n!; from the
// terms in w^7 and w^8 on, the doubles nearest, whose error stays below
// 2^-66 of the value.
inline TExtended SinPolynomial(TExtended w) {
  const TExtended z = w * w, z2 = z * z, z4 = z2 * z2;
  const TExtended a0 = -0xaaaaaaaaaaaaaaabp-66L + z * 0x8888888888888889p-70L;  // 3!, 5!
  const TExtended a1 = -0x1.a01a01a01a01ap-13 + z * 0x1.71de3a556c734p-19;      // 7!, 9!
  const TExtended a2 = -0x1.ae64567f544e4p-26 + z * 0x1.6124613a86d09p-33;      // 11!, 13!
  const TExtended a3 = -0x1.ae7f3e733b81fp-41 + z * 0x1.952c77030ad4ap-49;      // 15!, 17!
  const TExtended a4 = -0x1.2f49b46814157p-57;                                  // 19!
  const TExtended sum = ((a0 + z2 * a1) + z4 * z4 * a4) + z4 * (a2 + z2 * a3);
  return w + (w * z) * sum;
}

inline TExtended CosPolynomial(TExtended w) {
  const TExtended z = w * w, z2 = z * z, z4 = z2 * z2;
  const TExtended a0 = -0.5 + z * 0xaaaaaaaaaaaaaaabp-68L;                      // 2!, 4!
  const TExtended a1 = -0xb60b60b60b60b60bp-73L + z * 0x1.a01a01a01a01ap-16;    // 6!, 8!
  const TExtended a2 = -0x1.27e4fb7789f5cp-22 + z * 0x1.1eed8eff8d898p-29;      // 10!, 12!
  const TExtended a3 = -0x1.93974a8c07c9dp-37 + z * 0x1.ae7f3e733b81fp-45;      // 14!, 16!
  const TExtended a4 = -0x1.6827863b97d97p-53 + z * 0x1.e542ba4020225p-62;      // 18!, 20!
  const TExtended sum = ((a0 + z2 * a1) + z4 * z4 * a4) + z4 * (a2 + z2 * a3);
  return 1 + z * sum;
}

// Up to 2^20 the quadrant count k stays below 2^20, so k times each of the
// two 40-bit leading parts of pi/2 is exact; the third part carries the next
// 64 bits. The argument is then x - k pi/2 within about 2^-62 of its own
// magnitude, close multiples of pi/2 included.
inline constexpr double ReduceLimit = 0x1p20;
inline constexpr double SmallArgument = 0.78;  // below pi/4: no reduction
inline constexpr double TwoOverPi = 0.6366197723675814;  // any nearby value picks a good k
inline constexpr TExtended HalfPi1 = 0xc90fdaa221p-39L;
inline constexpr TExtended HalfPi2 = 0xd18469898dp-80L;
inline constexpr TExtended HalfPi3 = -0x75d1fc8f8cbb5bf7p-145L;

// x - k pi/2 with k the integer nearest x 2/pi; false beyond ReduceLimit
// (and for a NaN). The quadrant is k modulo 4.
inline bool ReduceByHalfPi(double x, TExtended& reduced, unsigned& quadrant) {
  // Quiet comparisons: a NaN raises no flag here, as in the library.
  if (std::islessequal(std::fabs(x), SmallArgument)) {
    reduced = x;  // k is 0, and x - 0 pi/2 is x, -0 included
    quadrant = 0;
    return true;
  }
  if (!std::islessequal(std::fabs(x), ReduceLimit)) return false;
  // Adding and taking away 1.5 * 2^52 rounds to the nearest integer.
  const double k = (x * TwoOverPi + 0x1.8p52) - 0x1.8p52;
  const TExtended count = k;
  reduced = ((TExtended{x} - count * HalfPi1) - count * HalfPi2) - count * HalfPi3;
  quadrant = static_cast<unsigned>(static_cast<long long>(k)) & 3u;
  return true;
}

// The double nearest y, when every value within a margin of y rounds to it.
// The margin, 16 extended units and more, covers the error of the reduction
// and of the polynomial as well as the library's own, so the library's
// result rounds to the same double.
inline bool RoundsSafely(TExtended y, TExtended reduced, double& result) {
  const TExtended margin = std::fabs(y) * 0x1p-59L + std::fabs(reduced) * 0x1p-60L + 0x1p-118L;
  result = static_cast<double>(y);
  return static_cast<double>(y - margin) == static_cast<double>(y + margin);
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
  const TExtended value = (quadrant & 1u) != 0 ? CosPolynomial(w) : SinPolynomial(w);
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

// The exponential for |x| below ExpOnlyBelow: e^x = 2^m 2^(j/32) e^r, where
// N = 32 m + j is the integer nearest 32 x / ln 2 and r = x - N ln 2 / 32 is
// at most about 0.0109 in magnitude. ln 2 / 32 is split so that N times its
// leading 40 bits is exact and r keeps its low bits; the next 64 bits follow.
// e^r - 1 = r + r^2 (1/2! + r/3! + ... + r^5/7!) leaves less than 2^-67.
inline constexpr double ExpOnlyBelow = 32;
inline constexpr double ExpScale = 46.16624130844683;  // 32 / ln 2; picks N, any nearby value will do
inline constexpr double Ln2By32High = 0xb17217f7d2p-45;
inline constexpr TExtended Ln2By32Low = -0xc21950d871319ff0p-111L;

// 2^(j/32), each the extended value nearest.
inline constexpr TExtended TwoPowerThirtySeconds[32] = {
    0x8000000000000000p-63L, 0x82cd8698ac2ba1d7p-63L,
    0x85aac367cc487b15p-63L, 0x88980e8092da8527p-63L,
    0x8b95c1e3ea8bd6e7p-63L, 0x8ea4398b45cd53c0p-63L,
    0x91c3d373ab11c336p-63L, 0x94f4efa8fef70961p-63L,
    0x9837f0518db8a96fp-63L, 0x9b8d39b9d54e5539p-63L,
    0x9ef5326091a111aep-63L, 0xa27043030c496819p-63L,
    0xa5fed6a9b15138eap-63L, 0xa9a15ab4ea7c0ef8p-63L,
    0xad583eea42a14ac6p-63L, 0xb123f581d2ac2590p-63L,
    0xb504f333f9de6484p-63L, 0xb8fbaf4762fb9ee9p-63L,
    0xbd08a39f580c36bfp-63L, 0xc12c4cca66709456p-63L,
    0xc5672a115506daddp-63L, 0xc9b9bd866e2f27a3p-63L,
    0xce248c151f8480e4p-63L, 0xd2a81d91f12ae45ap-63L,
    0xd744fccad69d6af4p-63L, 0xdbfbb797daf23755p-63L,
    0xe0ccdeec2a94e111p-63L, 0xe5b906e77c8348a8p-63L,
    0xeac0c6e7dd24392fp-63L, 0xefe4b99bdcdaf5cbp-63L,
    0xf5257d152486cc2cp-63L, 0xfa83b2db722a033ap-63L};

// 2^n as a double, for n within the double range's exponents.
inline double TwoPower(int n) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(n + 1023) << 52);
}

[[gnu::noinline]] inline double LibraryExp(double x) {
  return static_cast<double>(std::exp(TExtended{x}));
}

inline double ExpOf(double x) {
  if (!std::isless(std::fabs(x), ExpOnlyBelow)) return LibraryExp(x);
  const double count = (x * ExpScale + 0x1.8p52) - 0x1.8p52;
  const int n = static_cast<int>(count);
  const TExtended r = (TExtended{x} - count * TExtended{Ln2By32High}) - count * Ln2By32Low;
  // The scale 2^m 2^(j/32) is ready before r; the sums are taken in pairs so
  // that they overlap.
  const TExtended scale = TwoPowerThirtySeconds[n & 31] * TwoPower(n >> 5);
  const TExtended r2 = r * r, r4 = r2 * r2;
  const TExtended tail = ((0.5 + r * 0x1.5555555555555p-3) +
                          r2 * (0x1.5555555555555p-5 + r * 0x1.1111111111111p-7)) +
                         r4 * (0x1.6c16c16c16c17p-10 + r * 0x1.a01a01a01a01ap-13);
  const TExtended y = (scale + scale * r) + (scale * r2) * tail;
  double result = 0;
  if (RoundsSafely(y, 0, result)) return result;
  return LibraryExp(x);
}

// ln x = ln 2 log2 x from fyl2x, for a positive, finite x. It raises no fault
// flag but inexact there.
inline constexpr TExtended Ln2 = 0xb17217f7d1cf79acp-64L;

inline TExtended ScaledLog2(TExtended x, TExtended scale) {
  TExtended result;
  asm("fyl2x" : "=t"(result) : "0"(x), "u"(scale) : "st(1)");
  return result;
}

[[gnu::noinline]] inline double LibraryLn(double x) {
  return static_cast<double>(std::log(TExtended{x}));
}

inline double LnOf(double x) {
  if (!std::isgreater(x, 0.0) || !std::isless(x, HUGE_VAL)) return LibraryLn(x);
  const TExtended y = ScaledLog2(x, Ln2);
  double result = 0;
  if (RoundsSafely(y, 0, result)) return result;
  return LibraryLn(x);
}

}  // namespace veltrix::x87
