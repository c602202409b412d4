#include "Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "EvaluationSupport.h"

namespace veltrix {
namespace {

constexpr double Largest = std::numeric_limits<double>::max();
constexpr double SmallestNormal = std::numeric_limits<double>::min();
constexpr double SmallestSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double TwoTo60 = 0x1p60;    // 1152921504606846976: 19 digits
constexpr double TwoTo100 = 0x1p100;  // 1267650600228229401496703205376: 31 digits
constexpr double TwoTo120 = 0x1p120;
const double BelowTwoTo120 = std::nextafter(TwoTo120, 0.0);
// 123456789.0009765625 and 123456789.0029296875: 19 significant digits
// ending in 5, so each lies exactly halfway at the 18th.
constexpr double TieEvenBelow = 123456789.0 + 1.0 / 1024;
constexpr double TieEvenAbove = 123456789.0 + 3.0 / 1024;
const double Nan = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

struct RealCase {
  double x;
  int decimals;
  const char* want;
};

void PrintTo(const RealCase& c, std::ostream* os) {
  *os << ShownNumber(c.x) << " with " << c.decimals << " decimals";
}

class FormatRealTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(FormatRealTest, WritesTheAnswerText) {
  const RealCase& c = GetParam();
  EXPECT_EQ(FormatReal(c.x, c.decimals), c.want);
}

INSTANTIATE_TEST_SUITE_P(Examples, FormatRealTest,
                         ::testing::Values(RealCase{3.14, 1, "3.1"}, RealCase{2.5, 0, "3"},
                                           RealCase{-2.5, 0, "-3"}, RealCase{0.25, 1, "0.3"},
                                           RealCase{-0.01, 1, "-0.0"}, RealCase{0, 2, "0.00"},
                                           RealCase{9.96, 1, "10.0"}, RealCase{-7, 0, "-7"},
                                           RealCase{1e40, 3, " 1.0E+0040"}));

// Pi never carries; -0.9999999999 carries into a new leading digit at every count.
INSTANTIATE_TEST_SUITE_P(
    EveryDecimalsCount, FormatRealTest,
    ::testing::Values(RealCase{PiD, 0, "3"}, RealCase{PiD, 1, "3.1"}, RealCase{PiD, 2, "3.14"},
                      RealCase{PiD, 3, "3.142"}, RealCase{PiD, 4, "3.1416"},
                      RealCase{PiD, 5, "3.14159"}, RealCase{PiD, 6, "3.141593"},
                      RealCase{PiD, 7, "3.1415927"}, RealCase{PiD, 8, "3.14159265"},
                      RealCase{PiD, 9, "3.141592654"}, RealCase{-0.9999999999, 0, "-1"},
                      RealCase{-0.9999999999, 1, "-1.0"}, RealCase{-0.9999999999, 2, "-1.00"},
                      RealCase{-0.9999999999, 3, "-1.000"},
                      RealCase{-0.9999999999, 4, "-1.0000"},
                      RealCase{-0.9999999999, 5, "-1.00000"},
                      RealCase{-0.9999999999, 6, "-1.000000"},
                      RealCase{-0.9999999999, 7, "-1.0000000"},
                      RealCase{-0.9999999999, 8, "-1.00000000"},
                      RealCase{-0.9999999999, 9, "-1.000000000"}));

// First to 18 significant digits (ties to even), then half away from zero.
INSTANTIATE_TEST_SUITE_P(
    TwoRoundings, FormatRealTest,
    ::testing::Values(
        // 0.12449999999999999955… is 0.124500000000000000 at 18 digits.
        RealCase{0.1245, 3, "0.125"}, RealCase{0.0195, 3, "0.020"},
        // 1.00499999999999989… stays below the half even at 18 digits.
        RealCase{1.005, 2, "1.00"},
        // 0.49999999999999994 is 0.499999999999999994 at 18 digits: never 1.
        RealCase{0.49999999999999994, 0, "0"},
        // Exact halves are second-rounding ties: away from zero.
        RealCase{0.125, 2, "0.13"}, RealCase{-0.125, 2, "-0.13"},
        RealCase{1e15 + 0.5, 0, "1000000000000001"},
        // Exact ties at the 18th digit go to the even digit.
        RealCase{TieEvenBelow, 9, "123456789.000976562"},
        RealCase{TieEvenAbove, 9, "123456789.002929688"},
        RealCase{-TieEvenAbove, 9, "-123456789.002929688"},
        RealCase{TieEvenAbove, 8, "123456789.00292969"}));

INSTANTIATE_TEST_SUITE_P(
    SignAndTinyValues, FormatRealTest,
    ::testing::Values(RealCase{-0.0, 0, "-0"}, RealCase{-0.0, 2, "-0.00"},
                      RealCase{0.00005, 4, "0.0001"}, RealCase{-0.00004, 4, "-0.0000"},
                      RealCase{SmallestNormal, 0, "0"},
                      RealCase{-SmallestNormal, 5, "-0.00000"},
                      RealCase{SmallestSubnormal, 9, "0.000000000"},
                      RealCase{-SmallestSubnormal, 9, "-0.000000000"}));

// Past the 18th significant digit every position shows 0; from 2^120 up the
// scientific form with two digits.
INSTANTIATE_TEST_SUITE_P(
    LargeValues, FormatRealTest,
    ::testing::Values(RealCase{123456789012345678.0, 0, "123456789012345680"},
                      RealCase{TwoTo60, 2, "1152921504606846980.00"},
                      RealCase{TwoTo100, 3, "1267650600228229400000000000000.000"},
                      RealCase{1e20, 2, "100000000000000000000.00"},
                      RealCase{1e36, 1, "1000000000000000040000000000000000000.0"},
                      RealCase{BelowTwoTo120, 0, "1329227995784915730000000000000000000"},
                      RealCase{-BelowTwoTo120, 1, "-1329227995784915730000000000000000000.0"},
                      RealCase{TwoTo120, 3, " 1.3E+0036"}, RealCase{-TwoTo120, 0, "-1.3E+0036"},
                      RealCase{Largest, 2, " 1.8E+0308"}, RealCase{-Largest, 9, "-1.8E+0308"}));

// Beside each half of every decimals count (2.5 and 1234.5 times 10^-d), the
// double nearest and its two neighbours; values whose 18th significant
// digit decides the digit after the last shown (from 10^9 up, 9 decimals);
// values just below a power of ten.
INSTANTIATE_TEST_SUITE_P(
    NearRoundingBoundaries, FormatRealTest,
    ::testing::Values(
        RealCase{0x1.4000000000000p+1, 0, "3"},
        RealCase{0x1.3ffffffffffffp+1, 0, "2"},
        RealCase{0x1.4000000000001p+1, 0, "3"},
        RealCase{0x1.34a0000000000p+10, 0, "1235"},
        RealCase{0x1.349ffffffffffp+10, 0, "1234"},
        RealCase{0x1.34a0000000001p+10, 0, "1235"},
        RealCase{0x1.0000000000000p-2, 1, "0.3"},
        RealCase{0x1.fffffffffffffp-3, 1, "0.2"},
        RealCase{0x1.0000000000001p-2, 1, "0.3"},
        RealCase{0x1.edccccccccccdp+6, 1, "123.5"},
        RealCase{0x1.edcccccccccccp+6, 1, "123.4"},
        RealCase{0x1.edccccccccccep+6, 1, "123.5"},
        RealCase{0x1.999999999999ap-6, 2, "0.03"},
        RealCase{0x1.9999999999999p-6, 2, "0.02"},
        RealCase{0x1.999999999999bp-6, 2, "0.03"},
        RealCase{0x1.8b0a3d70a3d71p+3, 2, "12.35"},
        RealCase{0x1.8b0a3d70a3d70p+3, 2, "12.34"},
        RealCase{0x1.8b0a3d70a3d72p+3, 2, "12.35"},
        RealCase{0x1.47ae147ae147bp-9, 3, "0.003"},
        RealCase{0x1.47ae147ae147ap-9, 3, "0.002"},
        RealCase{0x1.47ae147ae147cp-9, 3, "0.003"},
        RealCase{0x1.3c083126e978dp+0, 3, "1.234"},
        RealCase{0x1.3c083126e978cp+0, 3, "1.234"},
        RealCase{0x1.3c083126e978ep+0, 3, "1.235"},
        RealCase{0x1.0624dd2f1a9fcp-12, 4, "0.0003"},
        RealCase{0x1.0624dd2f1a9fbp-12, 4, "0.0002"},
        RealCase{0x1.0624dd2f1a9fdp-12, 4, "0.0003"},
        RealCase{0x1.f9a6b50b0f27cp-4, 4, "0.1235"},
        RealCase{0x1.f9a6b50b0f27bp-4, 4, "0.1234"},
        RealCase{0x1.f9a6b50b0f27dp-4, 4, "0.1235"},
        RealCase{0x1.a36e2eb1c432dp-16, 5, "0.00003"},
        RealCase{0x1.a36e2eb1c432cp-16, 5, "0.00002"},
        RealCase{0x1.a36e2eb1c432ep-16, 5, "0.00003"},
        RealCase{0x1.94855da272863p-7, 5, "0.01235"},
        RealCase{0x1.94855da272862p-7, 5, "0.01234"},
        RealCase{0x1.94855da272864p-7, 5, "0.01235"},
        RealCase{0x1.4f8b588e368f1p-19, 6, "0.000003"},
        RealCase{0x1.4f8b588e368f0p-19, 6, "0.000002"},
        RealCase{0x1.4f8b588e368f2p-19, 6, "0.000003"},
        RealCase{0x1.439de481f5382p-10, 6, "0.001234"},
        RealCase{0x1.439de481f5381p-10, 6, "0.001234"},
        RealCase{0x1.439de481f5383p-10, 6, "0.001235"},
        RealCase{0x1.0c6f7a0b5ed8dp-22, 7, "0.0000002"},
        RealCase{0x1.0c6f7a0b5ed8cp-22, 7, "0.0000002"},
        RealCase{0x1.0c6f7a0b5ed8ep-22, 7, "0.0000003"},
        RealCase{0x1.02e4b6ce5dc68p-13, 7, "0.0001234"},
        RealCase{0x1.02e4b6ce5dc67p-13, 7, "0.0001234"},
        RealCase{0x1.02e4b6ce5dc69p-13, 7, "0.0001235"},
        RealCase{0x1.ad7f29abcaf48p-26, 8, "0.00000002"},
        RealCase{0x1.ad7f29abcaf47p-26, 8, "0.00000002"},
        RealCase{0x1.ad7f29abcaf49p-26, 8, "0.00000003"},
        RealCase{0x1.9e3abe16fc70dp-17, 8, "0.00001234"},
        RealCase{0x1.9e3abe16fc70cp-17, 8, "0.00001234"},
        RealCase{0x1.9e3abe16fc70ep-17, 8, "0.00001235"},
        RealCase{0x1.5798ee2308c3ap-29, 9, "0.000000003"},
        RealCase{0x1.5798ee2308c39p-29, 9, "0.000000002"},
        RealCase{0x1.5798ee2308c3bp-29, 9, "0.000000003"},
        RealCase{0x1.4b6231abfd271p-20, 9, "0.000001235"},
        RealCase{0x1.4b6231abfd270p-20, 9, "0.000001234"},
        RealCase{0x1.4b6231abfd272p-20, 9, "0.000001235"},
        RealCase{0x1.d6f3454000000p+26, 9, "123456789.000000000"},
        RealCase{0x1.dcd6500000000p+29, 9, "1000000000.000000000"},
        RealCase{0x1.6fee0e202c3f3p+33, 9, "12345678912.345678300"},
        RealCase{0x1.ffffffff920c8p-1, 9, "1.000000000"},
        RealCase{-0x1.9999999999999p-5, 1, "-0.0"},
        RealCase{0x1.6bcc41e8fffffp+46, 1, "100000000000000.0"},
        RealCase{0x1.6345785d89fffp+56, 0, "99999999999999984"}));

// The fixed form by its definition, on the exact decimal expansion of the
// double (std::to_chars writes it whole with 1100 decimals): to nearest at
// the 18th significant digit, ties to even, then half away from zero at the
// p-th decimal, by digit strings.
std::string FixedByDefinition(double x, int p) {
  std::string digits(1500, '0');
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(x),
                                 std::chars_format::fixed, 1100)
                       .ptr;
  digits.resize(static_cast<std::size_t>(end - digits.data()));
  std::size_t point = digits.find('.');
  digits.erase(point, 1);
  const auto increment = [&](std::size_t length) {
    std::size_t k = length;
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k > 0) {
      ++digits[k - 1];
    } else {
      digits.insert(0, 1, '1');
      ++point;
    }
  };
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead != std::string::npos && lead + 18 < digits.size()) {
    const std::size_t cut = lead + 18;
    const bool rest = digits.find_first_not_of('0', cut + 1) != std::string::npos;
    const bool up = digits[cut] > '5' || (digits[cut] == '5' && (rest || (digits[cut - 1] - '0') % 2 == 1));
    std::fill(digits.begin() + static_cast<std::ptrdiff_t>(cut), digits.end(), '0');
    if (up) increment(cut);
  }
  if (digits[point + static_cast<std::size_t>(p)] >= '5') increment(point + static_cast<std::size_t>(p));
  std::string integer = digits.substr(0, point);
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
  std::string text = (std::signbit(x) ? "-" : "") + integer;
  if (p > 0) text += "." + digits.substr(point, static_cast<std::size_t>(p));
  return text;
}

// FormatReal's text, and WriteReal's from x and from its shortest digits.
void ExpectAnswerTexts(double x, int d, const std::string& want) {
  char text[WriteRealRoom];
  ASSERT_EQ(FormatReal(x, d), want) << std::hexfloat << x << " " << d;
  ASSERT_EQ(std::string(text, WriteReal(x, d, text)), want) << std::hexfloat << x << " " << d;
  ASSERT_EQ(std::string(text, WriteReal(TShortestDigits(x), d, text)), want) << std::hexfloat << x << " " << d;
}

// Random doubles of every magnitude an answer has, at every decimals count,
// and the doubles beside the halves of each count, against the definition.
TEST(FormatRealTest, AgreesWithTheDefinitionOnRandomValuesAndHalves) {
  std::mt19937_64 random(20261225);
  std::vector<double> sample;
  for (int k = 0; k < 20000; ++k) {
    const double m = 1 + static_cast<double>(random() >> 11) * 0x1p-53;
    sample.push_back(std::ldexp(m, static_cast<int>(random() % 110) - 50) * (k % 2 == 0 ? 1 : -1));
  }
  for (int d = 0; d <= 9; ++d) {
    for (int k = 0; k < 500; ++k) {
      const double half = (static_cast<double>(random() % 100000) + 0.5) * std::pow(10.0, -d);
      for (const double x : {std::nextafter(half, 0.0), half, std::nextafter(half, 1e300)}) sample.push_back(x);
    }
  }
  for (const double x : sample)
    for (int d = 0; d <= 9; ++d) ExpectAnswerTexts(x, d, FixedByDefinition(x, d));
}

// The doubles a few to a thousand steps from the halves of each count, of
// every length up to 17 digits, where the first rounding may or may not
// reach the second; and those beside 10^(17 - p), where the eighteen digits
// stop reaching below the shown decimals.
TEST(FormatRealTest, AgreesWithTheDefinitionBesideTheHalves) {
  std::mt19937_64 random(20261226);
  for (int d = 0; d <= 9; ++d) {
    std::vector<double> sample;
    for (int k = 0; k < 300; ++k) {
      const int digits = 1 + static_cast<int>(random() % static_cast<unsigned>(17 - d));
      const double whole = static_cast<double>(random() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
      const double half = (whole + 0.5) * std::pow(10.0, -d);
      for (int steps = 1; steps <= 1024; steps *= 2) {
        double below = half, above = half;
        for (int i = 0; i < steps; ++i) {
          below = std::nextafter(below, 0.0);
          above = std::nextafter(above, 1e300);
        }
        sample.push_back(below);
        sample.push_back(above);
      }
    }
    double below = std::pow(10.0, 17 - d), above = below;
    for (int i = 0; i < 50; ++i) {
      sample.push_back(below = std::nextafter(below, 0.0));
      sample.push_back(above = std::nextafter(above, 1e300));
    }
    for (const double x : sample) {
      ExpectAnswerTexts(x, d, FixedByDefinition(x, d));
      ExpectAnswerTexts(-x, d, FixedByDefinition(-x, d));
    }
  }
}

// WriteReal writes FormatReal's text in place, for every way to it: the
// answers of most magnitudes, those with short digits (0.0625 is a half at
// 3 decimals, 0.1 has one digit), tiny and huge ones, and those that are not
// finite.
TEST(FormatRealTest, WriteRealWritesTheSameText) {
  std::mt19937_64 random(5);
  std::vector<double> sample = {0.0, 0.5, 2.5, 0.0625, 0.1, 0.0005, 0.00049999999999999999, 9.9995, 99999.99995,
                                1e-30, 1e12, 1e13, 1e17, 1e30, 0x1p120, 1e300, Largest, SmallestNormal,
                                SmallestSubnormal, Nan, Inf};
  for (int k = 0; k < 20000; ++k) {
    sample.push_back(std::ldexp(1 + static_cast<double>(random() >> 11) * 0x1p-53,
                                static_cast<int>(random() % 200) - 100));
    sample.push_back(static_cast<double>(random() % 100000) / 10000);
  }
  for (const double value : sample)
    for (const double x : {value, -value})
      for (int d = 0; d <= 9; ++d) ExpectAnswerTexts(x, d, FormatReal(x, d));
}

struct FixedCase {
  double x;
  int w, p;
  const char* want;
};

void PrintTo(const FixedCase& c, std::ostream* os) {
  *os << ShownNumber(c.x) << " width " << c.w << " decimals " << c.p;
}

class FixedTextTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextTest, AlignsRightAndNeverCuts) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(FixedText(c.x, c.w, c.p), c.want) << c.x << " in " << c.w << " with " << c.p;
}

INSTANTIATE_TEST_SUITE_P(Fields, FixedTextTest,
                         ::testing::Values(FixedCase{3.14159, 10, 2, "      3.14"},
                                           FixedCase{-0.0, 6, 2, " -0.00"},
                                           FixedCase{0.5, 2, 0, " 1"},
                                           FixedCase{-1234.5, 3, 1, "-1234.5"},
                                           FixedCase{-1234.5, 0, 1, "-1234.5"},
                                           FixedCase{1.5, 1, -3, "2"},
                                           FixedCase{0.1, 0, 20, "0.10000000000000000600"},
                                           // The scientific form takes its digits from w, not p.
                                           FixedCase{TwoTo120, 12, 2, " 1.329E+0036"}));

struct ScientificCase {
  double x;
  int w;
  const char* want;
};

void PrintTo(const ScientificCase& c, std::ostream* os) {
  *os << ShownNumber(c.x) << " width " << c.w;
}

class ScientificTextTest : public ::testing::TestWithParam<ScientificCase> {};

TEST_P(ScientificTextTest, WritesMantissaAndFourDigitExponent) {
  const ScientificCase& c = GetParam();
  EXPECT_EQ(ScientificText(c.x, c.w), c.want) << c.x << " in " << c.w;
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, ScientificTextTest,
    ::testing::Values(
        ScientificCase{2.25, 6, " 2.3E+0000"}, ScientificCase{-1.5, 6, "-1.5E+0000"},
        // Carries that turn the mantissa into 10.
        ScientificCase{9.96, 6, " 1.0E+0001"}, ScientificCase{99.5, 6, " 1.0E+0002"},
        ScientificCase{999999.5, 14, " 1.00000E+0006"},
        // The double nearest 9.95 lies below it, and so does the one nearest
        // 0.0195: one rounding of the exact value, no 18-digit step.
        ScientificCase{9.95, 6, " 9.9E+0000"}, ScientificCase{0.0195, 6, " 1.9E-0002"},
        // An exact tie at the 18th digit goes away from zero here.
        ScientificCase{TieEvenBelow, 26, " 1.23456789000976563E+0008"},
        ScientificCase{0.000123456789, 14, " 1.23457E-0004"}));

INSTANTIATE_TEST_SUITE_P(
    WidthsAndExtremes, ScientificTextTest,
    ::testing::Values(ScientificCase{0.0, 6, " 0.0E+0000"}, ScientificCase{-0.0, 6, "-0.0E+0000"},
                      // Fewer than two digits are never written; more than 18 are padded.
                      ScientificCase{1.0, -5, " 1.0E+0000"}, ScientificCase{1e40, 0, " 1.0E+0040"},
                      ScientificCase{TieEvenBelow, 30, "     1.23456789000976563E+0008"},
                      ScientificCase{Largest, 12, " 1.798E+0308"},
                      ScientificCase{-Largest, 10, "-1.8E+0308"},
                      ScientificCase{SmallestNormal, 6, " 2.2E-0308"},
                      ScientificCase{SmallestSubnormal, 10, " 4.9E-0324"},
                      ScientificCase{-SmallestSubnormal, 26, "-4.94065645841246544E-0324"}));

struct ComplexCase {
  TComplex z;
  int decimals;
  const char* want;
};

void PrintTo(const ComplexCase& c, std::ostream* os) {
  *os << "(" << c.z.re << ", " << c.z.im << ") with " << c.decimals << " decimals";
}

class FormatComplexTest : public ::testing::TestWithParam<ComplexCase> {};

TEST_P(FormatComplexTest, JoinsTheTwoParts) {
  const ComplexCase& c = GetParam();
  EXPECT_EQ(FormatComplex(c.z, c.decimals), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FormatComplexTest,
    ::testing::Values(ComplexCase{{1.5, 2.25}, 2, "1.50 + 2.25 * i"},
                      ComplexCase{{1.5, -2.25}, 2, "1.50-2.25 * i"},
                      ComplexCase{{1.5, 2.25}, 0, " 1.5E+0000 +  2.3E+0000 * i"},
                      ComplexCase{{1.5, -2.25}, 0, " 1.5E+0000-2.3E+0000 * i"},
                      ComplexCase{{0, 0}, 2, "0.00 + 0.00 * i"},
                      ComplexCase{{0, 0}, 0, " 0.0E+0000 +  0.0E+0000 * i"},
                      ComplexCase{{-0.5, 0.25}, 1, "-0.5 + 0.3 * i"},
                      ComplexCase{{1, -0.001}, 2, "1.00-0.00 * i"}));

INSTANTIATE_TEST_SUITE_P(
    Joins, FormatComplexTest,
    ::testing::Values(
        // A negative zero is not below zero: " + " and then its own "-".
        ComplexCase{{-1, -0.0}, 2, "-1.00 + -0.00 * i"},
        ComplexCase{{-1, -0.0}, 0, "-1.0E+0000 + -0.0E+0000 * i"},
        ComplexCase{{2, -SmallestSubnormal}, 1, "2.0-0.0 * i"},
        ComplexCase{{PiD, -PiD}, 9, "3.141592654-3.141592654 * i"},
        ComplexCase{{0.1245, 0.0195}, 3, "0.125 + 0.020 * i"},
        // The fixed form still turns scientific from 2^120 up, with two digits.
        ComplexCase{{TwoTo120, -Largest}, 4, " 1.3E+0036-1.8E+0308 * i"},
        ComplexCase{{-TwoTo60, 9.96}, 0, "-1.2E+0018 +  1.0E+0001 * i"}));

// No infinity or not-a-number reaches these from the Evaluate command; should
// one come, the text names no number and nothing loops or crashes.
TEST(FormatNotFiniteTest, WritesErrorInPlaceOfTheNumber) {
  EXPECT_EQ(FormatReal(Inf, 2), "Error");
  EXPECT_EQ(FormatReal(-Inf, 0), "Error");
  EXPECT_EQ(FormatReal(Nan, 9), "Error");
  EXPECT_EQ(FixedText(Nan, 8, 1), "   Error");
  EXPECT_EQ(ScientificText(-Inf, 10), "     Error");
  EXPECT_EQ(FormatComplex({1, Nan}, 2), "Error");
  EXPECT_EQ(FormatComplex({Inf, 1}, 0), "Error");
}

// The window's toolkit sets the user's locale at start; a decimal comma or
// group separators must never reach the answer.
TEST(FormatLocaleTest, IgnoresTheUsersLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  bool found = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_ALL, name) != nullptr) {
      found = true;
      break;
    }
  ASSERT_TRUE(found) << "no locale with a decimal comma is installed (scripts/setup.sh makes one)";
  const std::string real = FormatReal(1234567.5, 2);
  const std::string scientific = ScientificText(-2.25, 6);
  const std::string complex = FormatComplex({1.5, -2.25}, 1);
  std::setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(real, "1234567.50");
  EXPECT_EQ(scientific, "-2.3E+0000");
  EXPECT_EQ(complex, "1.5-2.3 * i");
}

}  // namespace
}  // namespace veltrix
