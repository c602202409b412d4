// The fast paths of the numeric library against plain reference computations:
// the power accumulator against a rounding that takes the value apart with
// frexp and ldexp, over random values, ties and carries at the 41st bit and
// both ends of the range; sine and cosine against the library's extended
// results rounded to double, around multiples of pi/2, at large and at
// random arguments; the complex exponential, sine, cosine, tangent,
// logarithm and square root against their compositions of the library's
// extended functions, and the angle against the library's arctangent.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ComplexArith.h"
#include "ComplexFunctions.h"
#include "EvalError.h"
#include "FastFunctions.h"
#include "FpFaults.h"
#include "RealFunctions.h"

namespace veltrix {
namespace {

// The accumulator rounding done the slow, obvious way: the top 40 bits, the
// 41st bit deciding (ties away from zero), held from 2^-128 up to 2^127.
// Returns false where the value cannot be held.
bool ReferenceAccumulator(TExtended v, TExtended& acc) {
  constexpr TExtended Two40 = 0x1p40L;
  if (!(std::fabs(v) < 0x1p127L)) return false;
  if (v == 0) {
    acc = 0;
    return true;
  }
  int exponent = 0;
  const TExtended scaled = std::frexp(std::fabs(v), &exponent) * Two40;
  TExtended top = std::trunc(scaled);
  if (scaled - top >= 0.5L) top += 1;
  if (top == Two40) {
    top = Two40 / 2;
    ++exponent;
  }
  if (exponent > 127) return false;
  if (exponent <= -128) {
    acc = 0;
    return true;
  }
  const TExtended magnitude = std::ldexp(top, exponent - 40);
  acc = v < 0 ? -magnitude : magnitude;
  return true;
}

// Significand (64 bits, top bit set) times 2^(exponent - 63).
TExtended Make(std::uint64_t significand, int exponent) {
  return std::ldexp(static_cast<TExtended>(significand), exponent - 63);
}

std::vector<TExtended> AccumulatorSample() {
  std::vector<TExtended> sample = {0,        -0.0L,         0x1p-16400L,   1,          -1,
                                   0x1p127L, -0x1p127L,     0x1p-128L,     0x1p-129L,  0x1p-130L,
                                   HUGE_VALL, -HUGE_VALL,   std::nanl("")};
  std::mt19937_64 random(20261222);
  for (int k = 0; k < 20000; ++k) {
    const std::uint64_t significand = random() | (std::uint64_t{1} << 63);
    const int exponent = static_cast<int>(random() % 280) - 140;
    sample.push_back(Make(significand, exponent));
    // The 41st bit set and nothing below it is a tie; one unit either side is not.
    const std::uint64_t tie = (significand & ~((std::uint64_t{1} << 24) - 1)) | (std::uint64_t{1} << 23);
    for (int d = -1; d <= 1; ++d) sample.push_back(-Make(tie + d, exponent));
    // All of the top 40 bits set: rounding up carries out of the significand.
    sample.push_back(Make(~std::uint64_t{0} - (random() % (std::uint64_t{1} << 24)), exponent));
  }
  // Around the ends of the range, where a carry decides whether the value is held.
  for (const TExtended edge : {0x1p127L, 0x1p-128L})
    for (int k = -3; k <= 3; ++k)
      for (const TExtended step : {std::ldexp(edge, -41), std::ldexp(edge, -42), std::ldexp(edge, -64)})
        sample.push_back(edge + k * step);
  return sample;
}

TEST(PowerAccumulator, RoundsAsTheReferenceDoes) {
  for (const TExtended v : AccumulatorSample()) {
    TExtended expected = 0;
    const bool held = ReferenceAccumulator(v, expected);
    ClearFpFaults();
    const TExtended actual = Round48(v);
    if (held) {
      EXPECT_EQ(RaisedFpFault(), TFpFault::fpNone) << std::hexfloat << v;
      EXPECT_EQ(actual, expected) << std::hexfloat << v;
      EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << std::hexfloat << v;
    } else {
      EXPECT_EQ(RaisedFpFault(), TFpFault::fpOverflow) << std::hexfloat << v;
      EXPECT_EQ(actual, 0) << std::hexfloat << v;
    }
  }
}

// The inverse of an odd a modulo 2^64, by Newton's iteration.
std::uint64_t OddInverse(std::uint64_t a) {
  std::uint64_t inverse = a;  // right to 3 bits
  for (int k = 0; k < 5; ++k) inverse *= 2 - a * inverse;
  return inverse;
}

// The step of an integer power against the extended product rounded by the
// reference. The low 53 bits of the 92- or 93-bit product of the
// significands are chosen (the significand of b solved for them): the bits
// below the extended product's last one at, just below and just above half
// of it, or none, and the 24 bits below the accumulator's last one at, just
// below and just above half, all ones or none, so that the extended
// rounding and then the accumulator's meet at ties and carry; exponents up
// to both ends of the range.
TEST(PowerAccumulator, StepRoundsTheExtendedProductAsTheReferenceDoes) {
  constexpr std::uint64_t Bit53 = std::uint64_t{1} << 53;
  std::mt19937_64 random(20261224);
  int checked = 0;
  for (int k = 0; k < 200000; ++k) {
    const std::uint64_t a = (random() >> 24 | std::uint64_t{1} << 39 | 1);  // 40 bits, odd
    const int cut = 28 + static_cast<int>(random() & 1);              // the extended product's
    const std::uint64_t lows[] = {0, 1, std::uint64_t{1} << (cut - 1), (std::uint64_t{1} << (cut - 1)) - 1,
                                  (std::uint64_t{1} << (cut - 1)) + 1, (std::uint64_t{1} << cut) - 1,
                                  random() & ((std::uint64_t{1} << cut) - 1)};
    const std::uint64_t middles[] = {0, 0x7fffff, 0x800000, 0x7ffffe, 0x800001, 0xffffff, random() & 0xffffff};
    const std::uint64_t low = lows[random() % std::size(lows)];
    const std::uint64_t middle = middles[random() % std::size(middles)];
    const std::uint64_t wanted = (middle << cut | low | (random() << (cut + 24))) & (Bit53 - 1);
    const std::uint64_t b = (wanted * OddInverse(a)) & (Bit53 - 1);
    if (b < Bit53 / 2) continue;  // not 53 bits wide
    const int accExponent = static_cast<int>(random() % 255) - 128;
    const int bExponent = k % 3 == 0 ? static_cast<int>(random() % 255) - 128 : static_cast<int>(random() % 9) - 4;
    const double acc = std::ldexp(static_cast<double>(a), accExponent - 39) * (random() & 1 ? -1 : 1);
    const double factor = std::ldexp(static_cast<double>(b), bExponent - 52) * (random() & 1 ? -1 : 1);
    TExtended expected = 0;
    const bool held = ReferenceAccumulator(TExtended{acc} * factor, expected);
    double actual = 0;
    ASSERT_EQ(AccumulatorTimes(acc, factor, actual), held) << std::hexfloat << acc << " * " << factor;
    if (held) {
      ASSERT_EQ(actual, expected) << std::hexfloat << acc << " * " << factor;
      ASSERT_FALSE(std::signbit(actual) && actual == 0) << std::hexfloat << acc << " * " << factor;
    }
    ++checked;
  }
  EXPECT_GT(checked, 50000);
}

// The integer power the plain way: b rounded in, then each partial product.
double ReferenceIntegerPower(double b, int n) {
  TExtended acc = 0;
  bool held = ReferenceAccumulator(b, acc);
  for (int k = 1; held && k < (n < 0 ? -n : n); ++k) held = ReferenceAccumulator(acc * b, acc);
  if (!held) {
    RaiseFpFault(TFpFault::fpOverflow);
    return 0;
  }
  return static_cast<double>(n > 0 ? acc : 1.0L / acc);
}

// Bases with few significant bits take a shortcut; near 2^(+-127/n) the range
// decides, at the last partial product or earlier.
std::vector<double> PowerBases() {
  std::vector<double> bases = {1, -1, 2, -2, 3, 0.5, 10, 0.1, 1.1, 0.7, 5e-324, 1e-300, 1e300,
                               0x1p14, -0x1p14, 0x1p15, 0x1p-14, 0x1p-15, 0x1.8p13, 0x1.fffp13,
                               0x1.fffffffffffffp13, 0x1p-126, 0x1p126, 0x1p127, 0x1p-128};
  std::mt19937_64 random(7);
  for (int k = 0; k < 3000; ++k) {
    const int exponent = static_cast<int>(random() % 40) - 20;
    bases.push_back(std::ldexp(static_cast<double>(random() % 8192 + 1), exponent - 13));
    bases.push_back(-std::ldexp(static_cast<double>(random() % 64 + 1), exponent));
    bases.push_back(std::ldexp(static_cast<double>(random() >> 11), exponent - 53));
    // Odd significands of each width up to 24 bits: their powers have just
    // below or just above 40 bits.
    const int width = k % 24 + 1;
    const std::uint64_t odd = (random() | 1 | std::uint64_t{1} << (width - 1)) & ((std::uint64_t{1} << width) - 1);
    bases.push_back(std::ldexp(static_cast<double>(odd), exponent));
    // 53-bit significands with the 41st bit set and nothing below (a tie),
    // one unit either side of it, and all bits set (a carry).
    const std::uint64_t tie = (((random() >> 11) | std::uint64_t{1} << 52) & ~std::uint64_t{0x1fff}) | 0x1000;
    for (const std::uint64_t significand : {tie - 1, tie, tie + 1, (std::uint64_t{1} << 53) - 1 - (random() & 0xfff)})
      bases.push_back((k & 1 ? -1 : 1) * std::ldexp(static_cast<double>(significand), exponent - 52));
  }
  return bases;
}

TEST(PowerAccumulator, IntegerPowersAsTheReferenceComputesThem) {
  for (const double b : PowerBases())
    for (int n = -9; n <= 9; ++n) {
      if (n == 0) continue;
      ClearFpFaults();
      const double expected = ReferenceIntegerPower(b, n);
      KeepValue(expected);
      const TFpFault expectedFault = RaisedFpFault();
      ClearFpFaults();
      const double actual = RealPower(b, n);
      KeepValue(actual);
      ASSERT_EQ(RaisedFpFault(), expectedFault) << std::hexfloat << b << " ^ " << n;
      ASSERT_EQ(actual, expected) << std::hexfloat << b << " ^ " << n;
    }
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The doubles nearest k pi/2 and k pi, three either side of each, both signs:
// there the reduction cancels most of the argument.
void AddNearMultiples(std::vector<double>& sample, TExtended unit, std::int64_t k) {
  double x = static_cast<double>(k * unit);
  for (int step = 0; step < 3; ++step) x = std::nextafter(x, 0.0);
  for (int step = 0; step < 7; ++step) {
    sample.push_back(x);
    sample.push_back(-x);
    x = std::nextafter(x, HUGE_VAL);
  }
}

std::vector<double> TrigSample() {
  std::vector<double> sample = {0.0, -0.0, 5e-324, 1e-300, 1e-20, 0.7, 355, 1e6, 1e22, 0x1p20,
                                0x1p20 + 1, -0x1p20, 0x1p63, 1e300, HUGE_VAL, -HUGE_VAL, NAN};
  for (std::int64_t k = 1; k < 600000; k += k < 3000 ? 1 : 997) {
    AddNearMultiples(sample, HalfPi, k);
    AddNearMultiples(sample, Pi, k);
  }
  std::mt19937_64 random(1222);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int k = 0; k < 100000; ++k) {
    sample.push_back(10 * unit(random));
    sample.push_back(1.1e6 * unit(random));
    sample.push_back(std::ldexp(unit(random), static_cast<int>(random() % 120) - 100));
  }
  return sample;
}

// Around every multiple of ln 2 in the range, where the power of two
// changes; random and tiny arguments; the ends of the range of RealExp.
std::vector<double> ExpSample() {
  std::vector<double> sample = {0.0, -0.0, 5e-324, 1e-300, 1e-20, 23.0258509299, -23.0258509299,
                                31.9, 32, -32, 700, HUGE_VAL, -HUGE_VAL, NAN};
  for (int k = -34; k <= 34; ++k) AddNearMultiples(sample, 0.693147180559945309417232121458176568L, k);
  // Half-way between the multiples of ln 2 / 32, where the reduction's N
  // goes either way.
  for (int k = -2953; k <= 2953; k += 2) AddNearMultiples(sample, 0.0108304246962491454596442518977839L, k);
  std::mt19937_64 random(2212);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int k = 0; k < 100000; ++k) {
    sample.push_back(23.1 * unit(random));
    sample.push_back(std::ldexp(unit(random), static_cast<int>(random() % 80) - 75));
  }
  // Arguments whose exponential lies within 64 extended units of a
  // midpoint between two doubles: the fast path's margin decides there,
  // on both sides of its edge.
  std::uniform_real_distribution<double> range(-31.9, 31.9);
  for (int found = 0; found < 20000;) {
    const double x = range(random);
    const TExtended value = std::exp(TExtended{x});
    std::uint64_t significand = 0;
    std::memcpy(&significand, &value, sizeof significand);
    if ((significand & 0x7ff) - (0x400 - 64) > 128) continue;
    sample.push_back(x);
    ++found;
  }
  return sample;
}

// Around 1, where the logarithm vanishes, around 1.5 and 0.75, where the
// argument's significand is halved or not, and over the whole double range.
std::vector<double> LnSample() {
  std::vector<double> sample = {5e-324, 1e-300, 1e-10, 1, 2, 10, 1e300, 0x1.fffffffffffffp1023,
                                0.0, -0.0, -1, HUGE_VAL, -HUGE_VAL, NAN, 0x1p-1022};
  for (const double edge : {1.5, 0.75, 3.0, 0x1.8p-600, 0x1.8p600}) {
    double below = edge, above = edge;
    for (int k = 0; k < 3; ++k) {
      sample.push_back(below = std::nextafter(below, 0.0));
      sample.push_back(above);
      above = std::nextafter(above, HUGE_VAL);
    }
  }
  double up = 1, down = 1;
  for (int k = 0; k < 20000; ++k) {
    sample.push_back(up = std::nextafter(up, 2.0));
    sample.push_back(down = std::nextafter(down, 0.0));
  }
  std::mt19937_64 random(1220);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int k = 0; k < 100000; ++k) {
    sample.push_back(10 * unit(random));
    sample.push_back(std::ldexp(0.5 + unit(random), static_cast<int>(random() % 2000) - 1000));
    sample.push_back(1 + std::ldexp(unit(random) - 0.5, -static_cast<int>(random() % 50)));
  }
  return sample;
}

// Random doubles over the whole range, whose extended roots are midpoints
// between doubles about once in 2000; integers and their squares; the
// doubles beside powers of two and of four; the special values.
std::vector<double> SqrtSample() {
  std::vector<double> sample = {0.0, -0.0, 5e-324, 0x1p-1022, 0x1.fffffffffffffp1023, -1, -5e-324,
                                HUGE_VAL, -HUGE_VAL, NAN, 2, 3, 0.5};
  std::mt19937_64 random(1224);
  for (int k = 0; k < 200000; ++k) {
    sample.push_back(std::bit_cast<double>((random() >> 1) % 0x7ff0000000000000));
    sample.push_back(std::ldexp(1 + (random() >> 12) * 0x1p-52, static_cast<int>(random() % 200) - 100));
  }
  for (std::uint64_t n = 1; n < 5000; ++n) {
    sample.push_back(static_cast<double>(n));
    sample.push_back(static_cast<double>(n * n));
    sample.push_back(static_cast<double>(n * n) * 0x1p-40);
  }
  for (int e = -1074; e < 1024; e += 7) {
    const double power = std::ldexp(1.0, e);
    sample.push_back(std::nextafter(power, 0.0));
    sample.push_back(power);
    sample.push_back(std::nextafter(power, HUGE_VAL));
  }
  return sample;
}

// Quotients against the extended quotient rounded to double: random
// operands over the whole range and near 1, whose extended quotients are
// midpoints between doubles about once in 2000; powers of two, exact and
// near-exact quotients; quotients that overflow, underflow or are not
// numbers.
TEST(FastQuotient, EqualsTheExtendedQuotientRoundedToDouble) {
  std::vector<std::pair<double, double>> sample = {
      {1, 3}, {2, 2}, {1, 0x1p-1022}, {0x1p1000, 0x1p-100}, {0x1p-1000, 0x1p100}, {5e-324, 3}, {3, 5e-324},
      {HUGE_VAL, 2}, {2, HUGE_VAL}, {HUGE_VAL, HUGE_VAL}, {NAN, 2}, {2, NAN}, {0.0, 3}, {-0.0, 3}, {-1, 3}};
  std::mt19937_64 random(12241);
  const auto anyDouble = [&] { return std::bit_cast<double>(random() % 0xfff0000000000000); };  // both signs
  const auto nearOne = [&] { return 1 + (random() >> 12) * 0x1p-52; };
  for (int k = 0; k < 200000; ++k) {
    sample.push_back({anyDouble(), anyDouble()});
    sample.push_back({nearOne(), nearOne()});
    sample.push_back({std::ldexp(nearOne(), static_cast<int>(random() % 40) - 20), std::ldexp(1.0, static_cast<int>(random() % 40) - 20)});
    const double y = nearOne();
    sample.push_back({std::nextafter(y * static_cast<double>(random() % 1000 + 1), 0.0), y});
  }
  for (const auto& [x, y] : sample) {
    ClearFpFaults();
    const double expected = static_cast<double>(TExtended{x} / y);
    KeepValue(expected);
    const TFpFault expectedFault = RaisedFpFault();
    ClearFpFaults();
    const double actual = fast::QuotientOf(x, y);
    KeepValue(actual);
    ASSERT_EQ(RaisedFpFault(), expectedFault) << std::hexfloat << x << " / " << y;
    ASSERT_TRUE(SameBits(actual, expected) || (std::isnan(actual) && std::isnan(expected)))
        << std::hexfloat << x << " / " << y << ": " << actual << " for " << expected;
  }
}

// A thread may run under a directed rounding: the quotient and the square
// root are then still the extended result rounded to double, and their
// tests stay within their integers (a sanitizer build finds an overflow).
struct TRounding {
  const char* name;
  int mode;
};

void PrintTo(const TRounding& r, std::ostream* os) { *os << r.name; }

class DirectedRounding : public ::testing::TestWithParam<TRounding> {
 protected:
  void SetUp() override { std::fesetround(GetParam().mode); }
  void TearDown() override { std::fesetround(FE_TONEAREST); }
};

TEST_P(DirectedRounding, QuotientAndRootStayTheExtendedResultRounded) {
  std::mt19937_64 random(20261224);
  const auto nearOne = [&] { return 1 + (random() >> 12) * 0x1p-52; };
  for (int k = 0; k < 200000; ++k) {
    // Divisors near 2 give quotients far below theirs, where a unit off
    // matters most; the last pair are just off an exact quotient.
    const double y = k % 2 == 0 ? nearOne() : 2 - (random() >> 12) * 0x1p-53;
    const double x = k % 3 == 0 ? std::nextafter(y * static_cast<double>(random() % 1000 + 1), 0.0) : nearOne();
    const double quotient = fast::QuotientOf(x, y);
    const double expectedQuotient = static_cast<double>(TExtended{x} / y);
    ASSERT_TRUE(SameBits(quotient, expectedQuotient)) << std::hexfloat << x << " / " << y;
    const double root = fast::SqrtOf(x * y);
    const double expectedRoot = static_cast<double>(std::sqrt(TExtended{x * y}));
    ASSERT_TRUE(SameBits(root, expectedRoot)) << std::hexfloat << "sqrt " << x * y;
  }
}

INSTANTIATE_TEST_SUITE_P(FastPaths, DirectedRounding, ::testing::Values(TRounding{"upward", FE_UPWARD}, TRounding{"downward", FE_DOWNWARD},
                                           TRounding{"toward zero", FE_TOWARDZERO}));

struct TLibraryCase {
  const char* name;
  double (*fast)(double);
  TExtended (*library)(TExtended);
  std::vector<double> (*sample)();
};

void PrintTo(const TLibraryCase& c, std::ostream* os) { *os << c.name; }

class FastFunction : public ::testing::TestWithParam<TLibraryCase> {};

// Equal bits, and the same fault flag raised (an infinity is invalid for the
// sine, a large argument overflows the exponential, 0 divides by zero in the
// logarithm).
TEST_P(FastFunction, EqualsTheLibraryRoundedToDouble) {
  const TLibraryCase& f = GetParam();
  for (const double x : f.sample()) {
    ClearFpFaults();
    const double expected = static_cast<double>(f.library(x));
    KeepValue(expected);
    const TFpFault expectedFault = RaisedFpFault();
    ClearFpFaults();
    const double actual = f.fast(x);
    KeepValue(actual);
    ASSERT_EQ(RaisedFpFault(), expectedFault) << f.name << " " << std::hexfloat << x;
    ASSERT_TRUE(SameBits(actual, expected) || (std::isnan(actual) && std::isnan(expected)))
        << f.name << " " << std::hexfloat << x << ": " << actual << " for " << expected;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Library, FastFunction,
    ::testing::Values(TLibraryCase{"sin", fast::SinOf, [](TExtended v) { return std::sin(v); }, TrigSample},
                      TLibraryCase{"cos", fast::CosOf, [](TExtended v) { return std::cos(v); }, TrigSample},
                      TLibraryCase{"exp", fast::ExpOf, [](TExtended v) { return std::exp(v); }, ExpSample},
                      TLibraryCase{"ln", fast::LnOf, [](TExtended v) { return std::log(v); }, LnSample},
                      TLibraryCase{"sqrt", fast::SqrtOf, [](TExtended v) { return std::sqrt(v); }, SqrtSample}));

// The guarded exponential and logarithm as they read, their guards compared
// in extended and their values the library's.
double GuardedLibraryExp(double x) {
  const TExtended v = x;
  if (v <= -ExpLimit || v >= ExpLimit) return RealFault(ecTooBigNumber);
  return static_cast<double>(std::exp(v));
}

double GuardedLibraryLn(double x) {
  const TExtended v = x;
  if (v <= Tolerance) return RealFault(v == 0 ? ecInfiniteResult : ecOverflowLn);
  return static_cast<double>(std::log(v));
}

// The doubles either side of both ends of the guards, beside the samples.
std::vector<double> GuardSample(std::vector<double> sample) {
  for (const double edge : {0x1.7069e2aa27ddfp+4, -0x1.7069e2aa27ddfp+4, 0x1.b7cdfd9d7bdbap-34, 5e-324, 0.0}) {
    double x = std::nextafter(std::nextafter(edge, -HUGE_VAL), -HUGE_VAL);
    for (int k = 0; k < 5; ++k, x = std::nextafter(x, HUGE_VAL)) sample.push_back(x);
  }
  return sample;
}

struct TGuardedCase {
  const char* name;
  double (*guarded)(double);
  double (*library)(double);
  std::vector<double> (*sample)();
};

void PrintTo(const TGuardedCase& c, std::ostream* os) { *os << c.name; }

class GuardedFunction : public ::testing::TestWithParam<TGuardedCase> {};

// The same bits, message and fault flag (the ordered comparison of a NaN is invalid).
TEST_P(GuardedFunction, EqualsItsGuardsInExtendedAndTheLibrary) {
  const TGuardedCase& f = GetParam();
  for (const double x : GuardSample(f.sample())) {
    EvalError = {};
    ClearFpFaults();
    const double expected = f.library(x);
    KeepValue(expected);
    const TFpFault expectedFault = RaisedFpFault();
    const std::string expectedMessage = EvalError.Flag ? EvalError.Message : "";
    EvalError = {};
    ClearFpFaults();
    const double actual = f.guarded(x);
    KeepValue(actual);
    ASSERT_EQ(RaisedFpFault(), expectedFault) << f.name << " " << std::hexfloat << x;
    ASSERT_EQ(EvalError.Flag ? EvalError.Message : "", expectedMessage) << f.name << " " << std::hexfloat << x;
    ASSERT_TRUE(SameBits(actual, expected) || (std::isnan(actual) && std::isnan(expected)))
        << f.name << " " << std::hexfloat << x << ": " << actual << " for " << expected;
  }
}

INSTANTIATE_TEST_SUITE_P(Library, GuardedFunction,
                         ::testing::Values(TGuardedCase{"exp", RealExp, GuardedLibraryExp, ExpSample},
                                           TGuardedCase{"ln", RealLn, GuardedLibraryLn, LnSample}));

// The complex functions as they read, every sine, cosine and logarithm the
// library's in extended.
TComplex LibraryExp(TComplex z) {
  return StoreComplex(std::cos(static_cast<TExtended>(z.im)) * RealExp(z.re),
                      std::sin(static_cast<TExtended>(z.im)) * RealExp(z.re));
}

TComplex LibrarySin(TComplex z) {
  const TExtended a = z.re;
  return StoreComplex(std::sin(a) * 0.5L * (static_cast<TExtended>(RealExp(z.im)) + RealExp(-z.im)),
                      std::cos(a) * 0.5L * (static_cast<TExtended>(RealExp(z.im)) - RealExp(-z.im)));
}

TComplex LibraryCos(TComplex z) {
  const TExtended a = z.re;
  return StoreComplex(std::cos(a) * 0.5L * (static_cast<TExtended>(RealExp(z.im)) + RealExp(-z.im)),
                      std::sin(a) * 0.5L * (static_cast<TExtended>(RealExp(-z.im)) - RealExp(z.im)));
}

TComplex LibraryLn(TComplex z) {
  const double m = StoredModulus(z);
  if (m <= Tolerance) return ComplexFault(ecOverflowLn);
  return StoreComplex(std::log(static_cast<TExtended>(m)), RealAngle(z.re, z.im));
}

TComplex LibrarySqrt(TComplex z) {
  const TExtended modulus = ExtendedModulus(z);
  return StoreComplex(std::sqrt((modulus + z.re) * 0.5L),
                      std::sqrt(modulus) * std::sin(static_cast<TExtended>(RealAngle(z.re, z.im)) * 0.5L));
}

// The tangent as it reads: the library's sine and cosine, of a and of 2a.
TComplex LibraryTan(TComplex z) {
  const TExtended a = z.re;
  const TExtended ePlus = RealExp(static_cast<double>(2 * static_cast<TExtended>(z.im)));
  const TExtended eMinus = RealExp(static_cast<double>(-2 * static_cast<TExtended>(z.im)));
  const double d = static_cast<double>(ePlus + eMinus + 2 * std::cos(2 * a));
  if (Tolerance < d && d < 1e10L)
    return StoreComplex(4 * std::sin(a) * std::cos(a) / d, (ePlus - eMinus) / d);
  if (d >= 1e10L) return ComplexFault(ecOverflowTan);
  return StoreComplex(RealSign(static_cast<double>(std::sin(a) * std::cos(a))) * 1e10L,
                      RealSign(static_cast<double>(ePlus - eMinus)));
}

struct TComplexLibraryCase {
  const char* name;
  TComplex (*fast)(TComplex);
  TComplex (*library)(TComplex);
};

void PrintTo(const TComplexLibraryCase& c, std::ostream* os) { *os << c.name; }

class ComplexFastFunction : public ::testing::TestWithParam<TComplexLibraryCase> {};

// Real parts from the trigonometric sample, imaginary parts across and just
// beyond the exponential's range, tiny and zero; the other way round too.
std::vector<TComplex> ComplexSample() {
  const std::vector<double> trig = TrigSample();
  std::mt19937_64 random(3122);
  std::uniform_real_distribution<double> unit(-1, 1);
  const double edges[] = {0.0, -0.0, 1e-300, 1e-11, 1, 23.0258509299, -23.0258509299, 23.03, 1e10};
  std::vector<TComplex> sample;
  for (std::size_t k = 0; k < trig.size(); k += 3) {
    const double x = trig[k];
    if (!std::isfinite(x)) continue;
    const double y = k % 7 == 0 ? edges[k / 7 % std::size(edges)] : 25 * unit(random);
    sample.push_back({x, y});
    sample.push_back({y, x});
  }
  return sample;
}

// Equal bits, the same last message and the same fault flag.
TEST_P(ComplexFastFunction, EqualsTheCompositionOfTheLibrary) {
  const TComplexLibraryCase& f = GetParam();
  for (const TComplex z : ComplexSample()) {
    EvalError = {};
    ClearFpFaults();
    const TComplex expected = f.library(z);
    KeepValue(expected);
    const TFpFault expectedFault = RaisedFpFault();
    const std::string expectedMessage = EvalError.Flag ? EvalError.Message : "";
    EvalError = {};
    ClearFpFaults();
    const TComplex actual = f.fast(z);
    KeepValue(actual);
    ASSERT_EQ(RaisedFpFault(), expectedFault) << f.name << " " << std::hexfloat << z.re << " " << z.im;
    ASSERT_EQ(EvalError.Flag ? EvalError.Message : "", expectedMessage);
    ASSERT_TRUE(SameBits(actual.re, expected.re) && SameBits(actual.im, expected.im))
        << f.name << " " << std::hexfloat << z.re << " " << z.im << ": " << actual.re << " "
        << actual.im << " for " << expected.re << " " << expected.im;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Library, ComplexFastFunction,
    ::testing::Values(TComplexLibraryCase{"exp", ComplexExp, LibraryExp},
                      TComplexLibraryCase{"sin", ComplexSin, LibrarySin},
                      TComplexLibraryCase{"cos", ComplexCos, LibraryCos},
                      TComplexLibraryCase{"ln", ComplexLn, LibraryLn},
                      TComplexLibraryCase{"sqrt", ComplexSqrt, LibrarySqrt},
                      TComplexLibraryCase{"tan", ComplexTan, LibraryTan}));

// The angle as it reads, the library's arctangent of the extended quotient.
double LibraryAngle(double x, double y) {
  const TExtended abscissa = x;
  if (std::fabs(abscissa) < Tolerance) return static_cast<double>(RealSign(y) * Pi * 0.5L);
  const TExtended angle = std::atan(y / abscissa);
  if (abscissa >= 0) return static_cast<double>(angle);
  return static_cast<double>(y >= 0 ? angle + Pi : angle - Pi);
}

// Quotients beside the ends of the fast range (exponents 28 apart), beside 1,
// where the tangent is inverted, and beside every multiple of 1/64 and of
// 1/128, where the table's angle changes; every quadrant; abscissas beside
// the tolerance; random points of the plane and the special values.
TEST(FastPaths, AngleEqualsTheLibraryArcTangentRounded) {
  std::vector<std::pair<double, double>> sample;
  const auto around = [&](double q) {
    double below = q, above = q;
    for (int k = 0; k < 3; ++k) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, HUGE_VAL);
      for (const double v : {below, q, above})
        for (const double x : {1.0, -1.0, 3.0, -0.7}) {
          sample.push_back({x, x * v});
          sample.push_back({x, -x * v});
          sample.push_back({x * v, x});
        }
    }
  };
  for (const double q : {0x1p-29, 0x1p-28, 0x1p-27, 0x1p27, 0x1p28, 0x1p29, 1.0, 0.0}) around(q);
  for (int j = 1; j <= 128; ++j) around(j / 128.0);
  for (const double x : {1e-10, -1e-10, 0x1.b7cdfd9d7bdbap-34, 0x1.b7cdfd9d7bdbbp-34, 0.0, -0.0})
    for (const double y : {0.0, -0.0, 1.0, -1.0, 1e-300, 1e300, HUGE_VAL, double{NAN}})
      sample.push_back({x, y});
  for (const double x : {1.0, -1.0, HUGE_VAL, -HUGE_VAL, double{NAN}, 1e300, -1e-300})
    for (const double y : {HUGE_VAL, -HUGE_VAL, double{NAN}, 1e300, 5e-324, -0.0})
      sample.push_back({x, y});
  std::mt19937_64 random(2812);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int k = 0; k < 200000; ++k) {
    sample.push_back({10 * unit(random), 10 * unit(random)});
    sample.push_back({std::ldexp(unit(random), static_cast<int>(random() % 100) - 50),
                      std::ldexp(unit(random), static_cast<int>(random() % 100) - 50)});
  }
  for (const auto& [x, y] : sample) {
    ClearFpFaults();
    const double expected = LibraryAngle(x, y);
    KeepValue(expected);
    const TFpFault expectedFault = RaisedFpFault();
    ClearFpFaults();
    const double actual = RealAngle(x, y);
    KeepValue(actual);
    ASSERT_EQ(RaisedFpFault(), expectedFault) << std::hexfloat << x << " " << y;
    ASSERT_TRUE(SameBits(actual, expected) || (std::isnan(actual) && std::isnan(expected)))
        << std::hexfloat << x << " " << y << ": " << actual << " for " << expected;
  }
}

}  // namespace
}  // namespace veltrix
