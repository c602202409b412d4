// Sine, cosine, the exponential, the logarithm and the square root of a
// double, and the quotient of two, computed in the extended format (or in
// double where that is certain to agree) and each equal to the library's
// extended result rounded to double. For sine and cosine the argument is reduced by multiples of pi/2
// to about [-pi/4, pi/4], where a short polynomial gives the value within
// about an extended unit; the exponential takes a power of two from a table
// of 32 and a short polynomial for the rest; the logarithm one of 97 factors
// that bring the argument near 1, and a polynomial; the arctangent (of a
// quotient, for the angle of a complex value) one of 65 angles whose
// tangents are multiples of 1/64, and a polynomial.
// Whenever the value lies too close to a rounding boundary between two
// doubles to be sure of the rounding, the library computes it instead.
// The tables are computed by scripts/fast-tables.py, and a test checks them.
// Internal to the engine; no state.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Numeric.h"

namespace veltrix::fast {

// sin w = w + w z S(z) and cos w = 1 + z C(z), z = w^2, for |w| up to a little
// beyond pi/4: the Taylor terms through w^19 and w^20 leave less than 2^-72
// of the value.
//
// The terms from w^7 and from w^8 on, at most 2^-14.4 and 2^-17.5 of the
// value, are summed in double from wd, a double within 2^-52 |w| + 2^-64 of
// w (the absolute part counts only where w is so small that the tail lies
// far below the value's last bit): their error, some 2^-49.4 of themselves
// (the error of wd seven or eight times over, a few roundings in double),
// is below 2^-63.8 of the value. Their coefficients are the doubles nearest
// +-1/n!. The leading terms run in extended, on the extended values nearest
// +-1/n!, while the tail runs beside them in the other unit. With the
// reduction's error and the roundings in extended the value lies within
// 2^-61.5 of sin w and cos w.
inline double SinTail(double wd) {
  const double z = wd * wd, z2 = z * z, z4 = z2 * z2;
  const double sum = ((-0x1.a01a01a01a01ap-13 + z * 0x1.71de3a556c734p-19) +   // 7!, 9!
                      z2 * (-0x1.ae64567f544e4p-26 + z * 0x1.6124613a86d09p-33)) +  // 11!, 13!
                     z4 * ((-0x1.ae7f3e733b81fp-41 + z * 0x1.952c77030ad4ap-49) +  // 15!, 17!
                           z2 * -0x1.2f49b46814157p-57);                           // 19!
  return (wd * z) * (z2 * sum);
}

inline double CosTail(double wd) {
  const double z = wd * wd, z2 = z * z, z4 = z2 * z2;
  const double sum = ((0x1.a01a01a01a01ap-16 + z * -0x1.27e4fb7789f5cp-22) +    // 8!, 10!
                      z2 * (0x1.1eed8eff8d898p-29 + z * -0x1.93974a8c07c9dp-37)) +  // 12!, 14!
                     z4 * ((0x1.ae7f3e733b81fp-45 + z * -0x1.6827863b97d97p-53) +  // 16!, 18!
                           z2 * 0x1.e542ba4020225p-62);                            // 20!
  return z4 * sum;
}

inline TExtended SinPolynomial(TExtended w, double wd) {
  const TExtended z = w * w;
  const TExtended head = -0xaaaaaaaaaaaaaaabp-66L + z * 0x8888888888888889p-70L;  // 3!, 5!
  return (w + SinTail(wd)) + (w * z) * head;
}

inline TExtended CosPolynomial(TExtended w, double wd) {
  const TExtended z = w * w;
  const TExtended head = 0xaaaaaaaaaaaaaaabp-68L + z * -0xb60b60b60b60b60bp-73L;  // 4!, 6!
  return ((1 - z * 0.5) + CosTail(wd)) + (z * z) * head;
}

// Up to 2^20 the quadrant count k stays below 2^20, so k times each of the
// two 40-bit leading parts of pi/2 is exact; the third part carries the next
// 64 bits. The argument is then x - k pi/2 within about 2^-62 of its own
// magnitude, close multiples of pi/2 included.
//
// The double beside it: k times the 33-bit leading part of pi/2 is exact in
// double, and so is x less it (the two lie within a factor of 2 of each
// other for every k from 1 on); the next 53 bits take it within
// 2^-52 |x - k pi/2| + 2^-64 of x - k pi/2.
inline constexpr double ReduceLimit = 0x1p20;
inline constexpr double SmallArgument = 0.78;  // below pi/4: no reduction
inline constexpr double TwoOverPi = 0.6366197723675814;  // any nearby value picks a good k
inline constexpr TExtended HalfPi1 = 0xc90fdaa221p-39L;
inline constexpr TExtended HalfPi2 = 0xd18469898dp-80L;
inline constexpr TExtended HalfPi3 = -0x75d1fc8f8cbb5bf7p-145L;
inline constexpr double HalfPiHigh = 0x1.921fb544p+0;
inline constexpr double HalfPiLow = 0x1.0b4611a626331p-34;

// x - k pi/2 with k the integer nearest x 2/pi, in extended and in double;
// false beyond ReduceLimit (and for a NaN). The quadrant is k modulo 4.
inline bool ReduceByHalfPi(double x, TExtended& reduced, double& reducedDouble, unsigned& quadrant) {
  // Quiet comparisons: a NaN raises no flag here, as in the library.
  if (std::islessequal(std::fabs(x), SmallArgument)) {
    reduced = x;  // k is 0, and x - 0 pi/2 is x, -0 included
    reducedDouble = x;
    quadrant = 0;
    return true;
  }
  if (!std::islessequal(std::fabs(x), ReduceLimit)) return false;
  // Adding and taking away 1.5 * 2^52 rounds to the nearest integer.
  const double k = (x * TwoOverPi + 0x1.8p52) - 0x1.8p52;
  const TExtended count = k;
  reduced = ((TExtended{x} - count * HalfPi1) - count * HalfPi2) - count * HalfPi3;
  reducedDouble = (x - k * HalfPiHigh) - k * HalfPiLow;
  quadrant = static_cast<unsigned>(static_cast<long long>(k)) & 3u;
  return true;
}

// The double nearest y, when every value within a margin of y rounds to it.
// The margin, a 128th of the double's unit and so at least 2^-60 of the value
// (8 extended units), covers the error of the reduction and of the
// polynomial as well as the library's own, so the library's result rounds to
// the same double. y - result is exact and fits a double; its distance to the
// nearest boundary is at least a quarter unit less the margin, or half a
// unit less the margin away from a power of two. Results below 2^-60, where
// the reduction's absolute error could matter, are left to the library.
inline bool RoundsSafely(TExtended y, double& result) {
  constexpr std::uint64_t exponentBits = 0x7ff0000000000000;
  result = static_cast<double>(y);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(result);
  const std::uint64_t exponent = bits & exponentBits;
  if (exponent < std::uint64_t{1023 - 60} << 52 || exponent == exponentBits) return false;
  const double quarter = std::bit_cast<double>(exponent - (std::uint64_t{54} << 52));  // unit / 4
  const double half = (bits & ~(exponentBits | std::uint64_t{1} << 63)) == 0 ? quarter : 2 * quarter;
  const double distance = static_cast<double>(y - result);
  return std::fabs(distance) < half - quarter / 32;
}

// RoundsSafely for a y that is normal and far inside the double range (as
// every exponential ExpOf computes is, between 2^-47 and 2^47), read from
// y's own significand: the eleven bits below the double's 53 tell how far y
// lies from the midpoint between two doubles, the only boundary the
// rounding has within y's binade. The same margin, 16 extended units of
// that binade, with one store of y and no arithmetic on the distance.
inline bool RoundsSafelyInRange(TExtended y, double& result) {
  result = static_cast<double>(y);
  std::uint64_t significand = 0;
  std::memcpy(&significand, &y, sizeof significand);  // the low eight of its ten bytes
  constexpr std::uint64_t midpoint = 0x400, margin = 16;
  return (significand & 0x7ff) - (midpoint - margin) > 2 * margin;
}

[[gnu::noinline]] inline double LibrarySin(double x) {
  return static_cast<double>(std::sin(TExtended{x}));
}

[[gnu::noinline]] inline double LibraryCos(double x) {
  return static_cast<double>(std::cos(TExtended{x}));
}

// sin x for quadrant 0 to 3: sin w, cos w, -sin w, -cos w; cos x is sin of
// the next quadrant.
inline TExtended SinOfQuadrant(TExtended w, double wd, unsigned quadrant) {
  const TExtended value = (quadrant & 1u) != 0 ? CosPolynomial(w, wd) : SinPolynomial(w, wd);
  return (quadrant & 2u) != 0 ? -value : value;
}

// sin x and cos x in extended, within a few extended units of the library's
// extended values, wherever the reduction applies (false elsewhere). A
// product of them rounds to the double the library's would round to when
// RoundsSafely says so: its margin covers both errors.
[[gnu::always_inline]] inline bool SinCosExtended(double x, TExtended& sine, TExtended& cosine) {
  TExtended w = 0;
  double wd = 0;
  unsigned quadrant = 0;
  if (!ReduceByHalfPi(x, w, wd, quadrant)) return false;
  sine = SinOfQuadrant(w, wd, quadrant);
  cosine = SinOfQuadrant(w, wd, quadrant + 1);
  return true;
}

// sin x alone, the same value as SinCosExtended's.
inline bool SinExtended(double x, TExtended& sine) {
  TExtended w = 0;
  double wd = 0;
  unsigned quadrant = 0;
  if (!ReduceByHalfPi(x, w, wd, quadrant)) return false;
  sine = SinOfQuadrant(w, wd, quadrant);
  return true;
}

inline double SinOf(double x) {
  TExtended w = 0;
  double wd = 0;
  unsigned quadrant = 0;
  double result = 0;
  if (ReduceByHalfPi(x, w, wd, quadrant) && RoundsSafely(SinOfQuadrant(w, wd, quadrant), result))
    return result;
  return LibrarySin(x);
}

inline double CosOf(double x) {
  TExtended w = 0;
  double wd = 0;
  unsigned quadrant = 0;
  double result = 0;
  if (ReduceByHalfPi(x, w, wd, quadrant) && RoundsSafely(SinOfQuadrant(w, wd, quadrant + 1), result))
    return result;
  return LibraryCos(x);
}

// The exponential for |x| below ExpOnlyBelow: e^x = 2^m 2^(j/32) e^r, where
// N = 32 m + j is the integer nearest 32 x / ln 2 and r = x - N ln 2 / 32 is
// at most about 0.0109 in magnitude. ln 2 / 32 is split so that N times its
// leading 40 bits is exact and r keeps its low bits; the next 64 bits follow.
// e^r - 1 = r + r^2 (1/2! + r/3! + ... + r^5/7!) leaves less than 2^-66.
//
// All but the leading 1 + r runs in double. r is rHigh + rLow: rHigh =
// x - N times the leading part is exact in double (N has 11 bits, and the two
// lie within a factor of 2 of each other for every N from 1 on); rLow, N
// times the next part, within 2^-89 of its value, at most 2^-36.4. Then
// e^r = 1 + rHigh + (rHigh^2 (1/2! + ...) + rLow e^rHigh) to within 2^-72,
// and the bracket, at most 2^-14 and taken in double (eight roundings, each
// at most 2^-67), to within 2^-64. With the table's error, 2^-65, and two
// roundings in extended, the value lies within 2^-62.2 of e^x.
inline constexpr double ExpOnlyBelow = 32;
inline constexpr double ExpScale = 46.16624130844683;  // 32 / ln 2; picks N, any nearby value will do
inline constexpr double Ln2By32High = 0xb17217f7d2p-45;
inline constexpr double Ln2By32Low = -0x1.8432a1b0e2634p-48;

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
  // N is the low bits of the sum itself: 1.5 * 2^52 puts the units in its
  // last bit, and |N| stays far below 2^31.
  const double shifted = x * ExpScale + 0x1.8p52;
  const double count = shifted - 0x1.8p52;
  const int n = static_cast<int>(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(shifted)));
  const double rHigh = x - count * Ln2By32High;
  const double rLow = -(count * Ln2By32Low);
  // rHigh^2 (1/2! + ... + rHigh^5/7!) with its three pairs of terms on
  // rHigh^2, ^4 and ^6 side by side, the powers ready as the pairs are.
  const double r2 = rHigh * rHigh, r4 = r2 * r2, r6 = r4 * r2;
  const double square = (r2 * (0.5 + rHigh * 0x1.5555555555555p-3) +
                         r4 * (0x1.5555555555555p-5 + rHigh * 0x1.1111111111111p-7)) +
                        r6 * (0x1.6c16c16c16c17p-10 + rHigh * 0x1.a01a01a01a01ap-13);
  // rLow e^rHigh as rLow (1 + rHigh), ready before the series, and rLow
  // square, both below 2^-36: their roundings lie far below the tail's.
  const double lowTerm = rLow + rLow * rHigh;
  const double tail = (square + lowTerm) + rLow * square;
  // The scale 2^m 2^(j/32), and scale (1 + rHigh) in extended, are ready
  // while the tail is summed.
  const TExtended scale = TwoPowerThirtySeconds[n & 31] * TwoPower(n >> 5);
  const TExtended y = (scale + scale * rHigh) + scale * tail;
  double result = 0;
  if (RoundsSafelyInRange(y, result)) return result;
  return LibraryExp(x);
}

// The logarithm of a positive, normal x = 2^e m with m in [0.75, 1.5):
// ln x = e ln 2 - ln c + ln(1 + r), where c, a multiple of 1/1024 nearest
// 1 / (0.75 + j/128) for the j nearest m, makes r = m c - 1 exact (m c fits
// 64 bits) and at most about 0.0055 in magnitude. Near 1, where the result
// vanishes, c is 1 and the sum is r + ... alone. ln(1 + r) = r - r^2/2 +
// r^3 (1/3 - r/4 + ... + r^6/9) leaves less than 2^-67 of the value.
//
// r is rHigh + rLow, both exact in double: m splits into its leading 42 bits
// and the rest, each of whose products with c (11 bits at most) fits a
// double, and the leading one lies so close to 1 that taking 1 away is
// exact. r itself is exact in extended, where r - r^2/2 is taken; the rest,
// at most 2^-24, is summed in double from rHigh + rLow rounded, within
// 2^-50 of itself: 2^-66.8 of the value, whose magnitude is at least that
// of r (c = 1) or 2^-7.5.
inline constexpr TExtended Ln2 = 0xb17217f7d1cf79acp-64L;

inline constexpr double LnFactor[97] = {
    1.3330078125, 1.3193359375, 1.3056640625, 1.29296875, 1.2802734375, 1.267578125,
    1.2548828125, 1.2431640625, 1.23046875, 1.21875, 1.2080078125, 1.1962890625,
    1.185546875, 1.173828125, 1.1640625, 1.1533203125, 1.142578125, 1.1328125,
    1.123046875, 1.11328125, 1.103515625, 1.09375, 1.0849609375, 1.0751953125,
    1.06640625, 1.0576171875, 1.048828125, 1.041015625, 1.0322265625, 1.0244140625,
    1.015625, 1.0078125, 1.0, 0.9921875, 0.984375, 0.9775390625,
    0.9697265625, 0.962890625, 0.955078125, 0.9482421875, 0.94140625, 0.9345703125,
    0.927734375, 0.9208984375, 0.9140625, 0.908203125, 0.9013671875, 0.8955078125,
    0.888671875, 0.8828125, 0.876953125, 0.87109375, 0.865234375, 0.859375,
    0.853515625, 0.84765625, 0.841796875, 0.8369140625, 0.8310546875, 0.826171875,
    0.8203125, 0.8154296875, 0.810546875, 0.8046875, 0.7998046875, 0.794921875,
    0.7900390625, 0.78515625, 0.7802734375, 0.775390625, 0.771484375, 0.7666015625,
    0.76171875, 0.7578125, 0.7529296875, 0.7490234375, 0.744140625, 0.740234375,
    0.7353515625, 0.7314453125, 0.7275390625, 0.7236328125, 0.71875, 0.71484375,
    0.7109375, 0.70703125, 0.703125, 0.69921875, 0.6953125, 0.69140625,
    0.6884765625, 0.6845703125, 0.6806640625, 0.677734375, 0.673828125, 0.669921875,
    0.6669921875,
};

// -ln of each factor, each the extended value nearest.
inline constexpr TExtended LnOfFactor[97] = {
    -0x932b0f899c316911p-65L, -0x8de3ca7e8e4661e7p-65L, -0x888e72001f7266e4p-65L,
    -0x838dc2fe6ac868e9p-65L, -0xfd00e1ddabe5e08ep-66L, -0xf2cc76ad43f1765ap-66L,
    -0xe87dbf912af2856ap-66L, -0xdee23571a25896d0p-66L, -0xd45f67e44178c617p-66L,
    -0xca92d4e7a2b5a3b2p-66L, -0xc1820648de796dc7p-66L, -0xb78694572b5a5cdfp-66L,
    -0xae4a003acb95c9aep-66L, -0xa41de667371eea52p-66L, -0x9b8fe100f47ba1dep-66L,
    -0x9211889dd28717fep-66L, -0x887c721129cd898fp-66L, -0xff64898edf55d551p-67L,
    -0xeda9380c3ec93bc3p-67L, -0xdbc6415d876d0842p-67L, -0xc9baf2aacaf6ee1cp-67L,
    -0xb78694572b5a5cdfp-67L, -0xa70088451ad72e7fp-67L, -0x947c1a2876d46badp-67L,
    -0x83acc1acc7238981p-67L, -0xe57397dcae10540ep-68L, -0xc34541841fb67718p-68L,
    -0xa4a5661a6c88e3c5p-68L, -0x81eaec2f39f77896p-68L, -0xc598fd654d8070ebp-69L,
    -0xfe054587e01f1e7dp-70L, -0xff015358833c47e2p-71L, 0.0L,
    0x8080abac46f38946p-70L, 0x8102b2c49ac23a50p-69L, 0xba190e9e803694d2p-69L,
    0xfbd4d8b3c142ad92p-69L, 0x9ae45fd5098357d6p-68L, 0xbc42cad1abbdd3ccp-68L,
    0xd9aeecdac5d5674dp-68L, 0xf7518e0035c3dd83p-68L, 0x8a95bccdd9e644d7p-67L,
    0x999ebfc0c1fa5b52p-67L, 0xa8c43a11309850edp-67L, 0xb8069857560707a3p-67L,
    0xc5323bd48ee14605p-67L, 0xd4ab69f656f31bcap-67L, 0xe206b212d2e58891p-67L,
    0xf1b83f718243da14p-67L, 0xff4489cedeab2ca7p-67L, 0x8673f66e6614652ep-66L,
    0x8d515bf11fb94f1dp-66L, 0x943a9de08d5d2539p-66L, 0x9b2fe580ac80b17dp-66L,
    0xa2315cee4d9ede9dp-66L, 0xa93f2f250dac67d2p-66L, 0xb059880584a3aea5p-66L,
    0xb64e83e901fe38c0p-66L, 0xbd8048b28a946281p-66L, 0xc38909ba874ca3adp-66L,
    0xcad2d6e7b80bf914p-66L, 0xd0efe2078dbf87c4p-66L, 0xd716537b395ea357p-66L,
    0xde8439c1dec56877p-66L, 0xe4bfc03cea2762c3p-66L, 0xeb050bfc81a8a47ep-66L,
    0xf1543bd359608e06p-66L, 0xf7ad6f26e7ff2ef7p-66L, 0xfe10c5f31052ee92p-66L,
    0x823f3066f41dbdf1p-65L, 0x84d52b973636a144p-65L, 0x88156051ae60e042p-65L,
    0x8b5ae65d67db9acep-65L, 0x8dfccb1ad35ca6edp-65L, 0x914c0fdf7bcbd7bdp-65L,
    0x93f5d7ac6c64e678p-65L, 0x974f15e70914300cp-65L, 0x9a00f095765d0719p-65L,
    0x9d64651c72e2f410p-65L, 0xa01e8436753cddebp-65L, 0xa2dc6050bef89bb8p-65L,
    0xa59e03b933f4d25dp-65L, 0xa9157039c51ebe71p-65L, 0xabdfba9e468fd6f7p-65L,
    0xaeadeefacaf97d35p-65L, 0xb1801859d56249dcp-65L, 0xb45641f4e350a0d3p-65L,
    0xb730773578cb90b3p-65L, 0xba0ec3b633dd8b09p-65L, 0xbcf13343e7d9ec7dp-65L,
    0xbf1dc524d6002abcp-65L, 0xc2078f09333f8078p-65L, 0xc4f59d7a1943a2c1p-65L,
    0xc72afcd9a4dc1bc5p-65L, 0xca20a1a50192cb82p-65L, 0xcd1aae19deb5ce6ap-65L,
    0xcf592365a7750974p-65L,
};

[[gnu::noinline]] inline double LibraryLn(double x) {
  return static_cast<double>(std::log(TExtended{x}));
}

inline double LnOf(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t biased = bits >> 52;  // with the sign: a negative x is beyond 0x7ff
  // Zero, subnormal, infinite, not a number or negative: the library's case.
  if (biased - 1 >= 0x7fe) return LibraryLn(x);
  constexpr std::uint64_t fractionBits = (std::uint64_t{1} << 52) - 1;
  const std::uint64_t fraction = bits & fractionBits;
  const bool upper = fraction >= std::uint64_t{1} << 51;  // m >= 1.5 is halved
  const double m = std::bit_cast<double>(fraction | (upper ? std::uint64_t{1022} : 1023) << 52);
  const double e = static_cast<double>(static_cast<int>(biased) - 1023 + (upper ? 1 : 0));
  const int j = static_cast<int>((m - 0.75) * 128 + 0.5);
  const double factor = LnFactor[j];
  const double mHigh = std::bit_cast<double>((fraction & ~std::uint64_t{0x7ff}) | (upper ? std::uint64_t{1022} : 1023) << 52);
  const double rHigh = mHigh * factor - 1;
  const double rLow = (m - mHigh) * factor;
  const double rd = rHigh + rLow, rd2 = rd * rd, rd4 = rd2 * rd2;
  const double series = ((0x1.5555555555555p-2 + rd * -0.25) + rd2 * (0x1.999999999999ap-3 + rd * -0x1.5555555555555p-3)) +
                        rd4 * ((0x1.2492492492492p-3 + rd * -0.125) + rd2 * 0x1.c71c71c71c71cp-4);
  const double tail = (rd2 * rd) * series;
  const TExtended r = TExtended{rHigh} + rLow;
  const TExtended y = (e * Ln2 + LnOfFactor[j]) + (r + ((r * r) * -0.5L + tail));
  double result = 0;
  if (RoundsSafely(y, result)) return result;
  return LibraryLn(x);
}

// The arctangent of y / x for doubles whose exponents lie at most 28 apart
// (both normal), so that the quotient lies between 2^-29 and 2^29, from the
// operands rather than the quotient, which costs a division. With u = n / d,
// the smaller magnitude over the larger, atan u = atan c + atan t, c = j/64
// the multiple of 1/64 nearest u and t = (u - c) / (1 + u c) = (n - c d) /
// (d + c n), at most 2^-7 in magnitude; c d and c n are exact (c has 7 bits,
// the operands 53), so t is within 3 extended units of its value, 2^-62.4 of
// the result. atan t = t + t^3 (-1/3 + t^2/5 - ... + t^8/9) leaves less than
// 2^-73 of t; the tail, at most 2^-15.6 of t, runs in double from t rounded.
// Where |y| > |x| the result is pi/2 less that of x / y. With the table's
// error and the roundings in extended the value lies within 2^-61.4 of atan
// y/x, within 2^-61.2 of the arctangent of the library's quotient (one
// rounding from y / x), and the library's result, an extended unit from
// that, within 2^-60.8 of ours: inside the margin of RoundsSafely. False
// outside the range (and for a NaN or an infinity), where the library's
// serves.
inline constexpr TExtended ArcTanSixtyFourths[65] = {
    0.0L, 0xfffaaadddb94d5bcp-70L, 0xffeaaddd4bb12542p-69L,
    0xbfdc0c2186d14fcfp-68L, 0xffaaddb967ef4e37p-68L, 0x9facf873e2aceb59p-67L,
    0xbf70c13017887461p-67L, 0xdf1cf5f3783e1befp-67L, 0xfeadd4d5617b6e33p-67L,
    0x8f0fd7d821b93726p-66L, 0x9eb77746331362c3p-66L, 0xae4c08f1f6134efbp-66L,
    0xbdcbda5e72d81134p-66L, 0xcd35474b643130e8p-66L, 0xdc86ba9493051023p-66L,
    0xebbeaef902b9b38dp-66L, 0xfadbafc96406eb15p-66L, 0x84ee2cbec31b12c6p-65L,
    0x8c5fad185f8bc131p-65L, 0x93c1b902bf7a2df1p-65L, 0x9b13b9b83f5e5e6ap-65L,
    0xa25521b615784d45p-65L, 0xa9856cca8e6a4edbp-65L, 0xb0a420184e7f0cb2p-65L,
    0xb7b0ca0f26f78474p-65L, 0xbeab025b1d9fbad4p-65L, 0xc59269ca50d92b6ep-65L,
    0xcc66aa2a6b58c33dp-65L, 0xd327761e611fe5b6p-65L, 0xd9d488ed32e3635cp-65L,
    0xe06da64a764f7c68p-65L, 0xe6f29a19609a84bap-65L, 0xed63382b0dda7b45p-65L,
    0xf3bf5bf8bad1a21dp-65L, 0xfa06e85aa0a0be5cp-65L, 0x801ce39e0d205c9ap-64L,
    0x832bf4a6d9867e2ap-64L, 0x8630a2dada1ed066p-64L, 0x892aecdfde9547b5p-64L,
    0x8c1ad445f3e09b8cp-64L, 0x8f005d5ef7f59f9bp-64L, 0x91db8f1664f350e2p-64L,
    0x94ac72c9847186f6p-64L, 0x97731420365e538cp-64L, 0x9a2f80e671bdda20p-64L,
    0x9ce1c8e6a0b8cdbap-64L, 0x9f89fdc4f4b7a1edp-64L, 0xa22832dbcadaae09p-64L,
    0xa4bc7d1934f70924p-64L, 0xa746f2ddb7602294p-64L, 0xa9c7abdc4830f5c9p-64L,
    0xac3ec0fb997dd6a2p-64L, 0xaeac4c38b4d8c080p-64L, 0xb110688aebdc6f6ap-64L,
    0xb36b31c91f043691p-64L, 0xb5bcc49059ecc4b0p-64L, 0xb8053e2bc2319e74p-64L,
    0xba44bc7dd470782fp-64L, 0xbc7b5deae98af281p-64L, 0xbea94144fd049aacp-64L,
    0xc0ce85b8ac526641p-64L, 0xc2eb4abb661628b6p-64L, 0xc4ffaffabf8fbd55p-64L,
    0xc70bd54ce602ee14p-64L, 0xc90fdaa22168c235p-64L,
};

inline bool ArcTanOfQuotient(double y, double x, TExtended& result) {
  constexpr std::uint64_t magnitudeBits = ~(std::uint64_t{1} << 63);
  const auto exponent = [](double v) {
    return static_cast<std::int64_t>((std::bit_cast<std::uint64_t>(v) & magnitudeBits) >> 52);
  };
  const std::int64_t ey = exponent(y), ex = exponent(x);
  if (ey == 0 || ex == 0 || ey == 0x7ff || ex == 0x7ff || ey - ex > 28 || ex - ey > 28) return false;
  const double ay = std::fabs(y), ax = std::fabs(x);
  const bool inverted = ay > ax;
  const double n = inverted ? ax : ay, d = inverted ? ay : ax;
  // j from the quotient in double, which neither overflows nor underflows
  // here: any j within about 1/128 of u 64 serves.
  const int j = static_cast<int>(n / d * 64 + 0.5);
  const TExtended c = j * 0x1p-6L;
  const TExtended t = (n - c * d) / (d + c * n);
  const double td = static_cast<double>(t), z = td * td;
  const double tail = (td * z) * ((-0x1.5555555555555p-2 + z * 0x1.999999999999ap-3) +
                                  (z * z) * (-0x1.2492492492492p-3 + z * 0x1.c71c71c71c71cp-4));
  const TExtended v = ArcTanSixtyFourths[j] + (t + tail);
  // pi/2 is twice the table's pi/4, the extended value nearest to it.
  const TExtended angle = inverted ? 2 * ArcTanSixtyFourths[64] - v : v;
  result = (y < 0) != (x < 0) ? -angle : angle;
  return true;
}

// The square root and the quotient as the x87 unit computes them: the
// extended result of one instruction, rounded to double where it is stored.
// That is the extended result rounded to double under any rounding, in six
// to nine instructions and without a branch. Written as the instructions,
// so that the compiler folds neither on constant operands: a quotient that
// overflows on its store must raise the flag when it runs.
inline double SqrtOf(double x) {
  TExtended v = x;
  asm("fsqrt" : "+t"(v));
  return static_cast<double>(v);
}

inline double QuotientOf(double x, double y) {
  TExtended v = x;
  asm("fdivl %1" : "+t"(v) : "m"(y));
  return static_cast<double>(v);
}

}  // namespace veltrix::fast
