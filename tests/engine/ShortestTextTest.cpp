#include "ShortestText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DecimalDigits.h"

namespace veltrix {
namespace {

std::string ByToChars(double x) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

// Every value and its negation, against std::to_chars; stops at the first
// few differences.
void ExpectSameTexts(const std::vector<double>& values) {
  int differences = 0;
  for (const double value : values)
    for (const double x : {value, -value}) {
      const std::string want = ByToChars(x);
      if (ShortestText(x) != want && ++differences <= 5)
        ADD_FAILURE() << std::hexfloat << x << ": " << ShortestText(x) << " for " << want;
    }
}

double PowerOfTen(int k) { return std::strtod(("1e" + std::to_string(k)).c_str(), nullptr); }

// The values beside x: up to `steps` doubles on each side.
void AddBeside(std::vector<double>& values, double x, int steps) {
  double below = x, above = x;
  values.push_back(x);
  for (int k = 0; k < steps; ++k) {
    below = std::nextafter(below, 0.0);
    above = std::nextafter(above, std::numeric_limits<double>::infinity());
    values.push_back(below);
    if (std::isfinite(above)) values.push_back(above);
  }
}

TEST(ShortestTextTest, AgreesWithToCharsOnRandomBitPatterns) {
  std::mt19937_64 random(20261226);
  std::vector<double> values;
  while (values.size() < 2'000'000) {
    const double x = std::bit_cast<double>(random() >> 1);
    if (std::isfinite(x)) values.push_back(x);
  }
  ExpectSameTexts(values);
}

struct Family {
  const char* name;
  std::function<std::vector<double>()> values;
};
void PrintTo(const Family& family, std::ostream* os) { *os << family.name; }

std::vector<double> Special() {
  using Limits = std::numeric_limits<double>;
  return {0.0, Limits::max(), Limits::min(), Limits::denorm_min(), Limits::epsilon(), Limits::infinity(),
          Limits::quiet_NaN()};
}

// 10^k and its neighbours over the whole range: where the digit count, the
// exponent's length and the choice between the two forms change.
std::vector<double> NearPowersOfTen() {
  std::vector<double> values;
  for (int k = -323; k <= 308; ++k) AddBeside(values, PowerOfTen(k), 12);
  return values;
}

// The first and last significands of every binade, where the interval of
// the values that read back is lopsided (at a power of two) or ties fall
// between two shortest candidates (2^49 + 1/4 lies midway between ...312.2
// and ...312.3).
std::vector<double> BinadeEdges() {
  std::vector<double> values;
  for (int e = -1074; e <= 971; ++e)
    for (std::uint64_t j = 0; j < 24; ++j) {
      values.push_back(std::ldexp(static_cast<double>((std::uint64_t{1} << 52) + j), e));
      values.push_back(std::ldexp(static_cast<double>((std::uint64_t{1} << 53) - 1 - j), e));
    }
  for (int e = -8; e <= 0; ++e)
    for (std::uint64_t j = 0; j < 20000; ++j)
      values.push_back(std::ldexp(static_cast<double>((std::uint64_t{1} << 52) + j * 12345), e));
  return values;
}

std::vector<double> Subnormals() {
  std::mt19937_64 random(7);
  std::vector<double> values;
  for (std::uint64_t bits = 1; bits <= 20000; ++bits) values.push_back(std::bit_cast<double>(bits));
  for (int k = 0; k < 200000; ++k) values.push_back(std::bit_cast<double>(random() >> 12));
  return values;
}

// Whole numbers written in full: small ones, random ones of every length up
// to 2^64, and powers of two up to 2^80 with their neighbours (from 2^53
// their exact digits go past the shortest ones).
std::vector<double> WholeNumbers() {
  std::mt19937_64 random(11);
  std::vector<double> values;
  for (int k = 0; k <= 100000; ++k) values.push_back(k);
  for (int k = 0; k < 200000; ++k) values.push_back(static_cast<double>(random() >> (random() % 64)));
  for (int e = 40; e <= 80; ++e) AddBeside(values, std::ldexp(1.0, e), 40);
  for (int k = 15; k <= 23; ++k)
    for (int d = 1; d <= 9; ++d) AddBeside(values, d * PowerOfTen(k), 20);
  return values;
}

// Short decimals as a user types them, and the points of sweeps: k/n of a
// range, decimals steps and the long fractions of steps like 4/19999.
std::vector<double> DecimalsAndSweeps() {
  std::mt19937_64 random(13);
  std::vector<double> values;
  for (int k = 0; k < 200000; ++k) {
    const std::string text = std::to_string(random() % 100000) + "e" + std::to_string(static_cast<int>(random() % 40) - 25);
    values.push_back(std::stod(text));
  }
  for (int k = 0; k <= 19999; ++k) {
    values.push_back(-2 + 4.0 * k / 19999);
    values.push_back(k / 1000.0);
    values.push_back(0.1 * k);
    values.push_back(-5 + k * 0.0005);
  }
  return values;
}

class ShortestFamilyTest : public ::testing::TestWithParam<Family> {};

TEST_P(ShortestFamilyTest, AgreesWithToChars) { ExpectSameTexts(GetParam().values()); }

INSTANTIATE_TEST_SUITE_P(Values, ShortestFamilyTest,
                         ::testing::Values(Family{"Special", Special}, Family{"NearPowersOfTen", NearPowersOfTen},
                                           Family{"BinadeEdges", BinadeEdges}, Family{"Subnormals", Subnormals},
                                           Family{"WholeNumbers", WholeNumbers},
                                           Family{"DecimalsAndSweeps", DecimalsAndSweeps}));

// The digits made eight at a time in a word: those of every number below
// 10^6 and of a stride across the rest up to 10^8, and the field's digits
// of numbers of every length up to 17.
TEST(DecimalDigitsTest, WritesEveryDigit) {
  char want[32], got[16];
  for (std::uint32_t v = 0; v < 100'000'000; v += v < 1'000'000 ? 1 : 997) {
    std::snprintf(want, sizeof want, "%08u", v);
    decimal::WriteEight(got, v);
    ASSERT_EQ(std::string(got, 8), std::string(want, 8)) << v;
  }
  std::mt19937_64 random(17);
  for (int count = 1; count <= 17; ++count)
    for (int k = 0; k < 1000; ++k) {
      const std::uint64_t v = random() % decimal::PowersOfTen[static_cast<std::size_t>(count)];
      std::snprintf(want, sizeof want, "%0*llu", count, static_cast<unsigned long long>(v));
      ASSERT_EQ(std::string(decimal::TDigitField(v).Last(count), static_cast<std::size_t>(count)), want) << v;
    }
}

TEST(ShortestTextTest, WritesTheFormsOfToChars) {
  EXPECT_EQ(ShortestText(0.0), "0");
  EXPECT_EQ(ShortestText(-0.0), "-0");
  EXPECT_EQ(ShortestText(1e-4), "1e-04");
  EXPECT_EQ(ShortestText(1.5e-4), "0.00015");
  EXPECT_EQ(ShortestText(1e15), "1e+15");
  EXPECT_EQ(ShortestText(123456), "123456");
  EXPECT_EQ(ShortestText(0x1p55), "36028797018963968");
  EXPECT_EQ(ShortestText(1.5e300), "1.5e+300");
  EXPECT_EQ(ShortestText(-(0.1 + 0.2)), "-0.30000000000000004");
  EXPECT_EQ(ShortestText(5e-324), "5e-324");
}

}  // namespace
}  // namespace veltrix
