// The fast paths of the numeric library against plain reference computations:
// the power accumulator against a rounding that takes the value apart with
// frexp and ldexp, over random values, ties and carries at the 41st bit and
// both ends of the range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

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

}  // namespace
}  // namespace veltrix
