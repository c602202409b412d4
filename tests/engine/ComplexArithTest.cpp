/*
 * Checks complex arithmetic part by part: guarded division, minimum and maximum by modulus, the
 * argument, the parts and the modulus, and the rounding of the operators. Faults show in two
 * separate places, the message in EvalError and the floating-point fault from RaisedFpFault. The
 * fixture resets these channels before a test, and the table-driven suites inherit that from it.
 * Comparisons are exact where the last bit matters and use EXPECT_DOUBLE_EQ where a few units in
 * the last place are allowed.
 */
#include "ComplexArith.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>

#include "EvalError.h"
#include "EvaluationSupport.h"
#include "FpFaults.h"

namespace veltrix {
namespace {

// Doubles near 1e10 lie 2^-19, about 0.0000019, apart, so this is the smallest double that exceeds
// the bound.
const double Above1e10 = std::nextafter(1e10, 2e10);
// The neighbour of 1e-10 on the side of zero.
const double Below1e10 = std::nextafter(1e-10, 0.0);  // inside the tolerance

class ComplexArithTest : public ::testing::Test {
 protected:
  // EvalError outlives a test, and several tests expect its flag to be down without clearing it
  // themselves.
  void SetUp() override { ResetChannels(); }

  // Call it right after the operation under test. It covers refused divisions too: they must
  // report through EvalError and raise no floating-point fault.
  static void ExpectNoFpFault(TComplex z) {
    KeepValue(z);
    EXPECT_EQ(RaisedFpFault(), TFpFault::fpNone);
  }
};

struct DivCase {
  TComplex a, b;
  // A refused division yields 0 in both parts, so the rows with a message want {0, 0}.
  TComplex want;
  const char* message;  // nullptr: no fault
};

std::string Shown(TComplex z) { return ::testing::PrintToString(z); }

void PrintTo(const DivCase& c, std::ostream* os) { *os << Shown(c.a) << " over " << Shown(c.b); }

// The parameter comes from WithParamInterface because TestWithParam has ::testing::Test as a base
// of its own, which would then be inherited twice.
class ComplexDivTest : public ComplexArithTest,
                       public ::testing::WithParamInterface<DivCase> {};

// For (1 + 2i) / (3 + 4i) the squared modulus of the divisor is 25, the real part (3 + 8) / 25 =
// 0.44 and the imaginary part (6 - 4) / 25 = 0.08.
TEST_P(ComplexDivTest, TestsTheBoundsInOrderAndDividesOtherwise) {
  const DivCase& c = GetParam();
  const TComplex q = ComplexDiv(c.a, c.b);
  ExpectNoFpFault(q);
  EXPECT_DOUBLE_EQ(q.re, c.want.re);
  EXPECT_DOUBLE_EQ(q.im, c.want.im);
  if (c.message) {
    EXPECT_TRUE(EvalError.Flag);
    EXPECT_STREQ(EvalError.Message, c.message);
  } else {
    EXPECT_FALSE(EvalError.Flag) << EvalError.Message;
  }
}

// The bounds hold for each part, not for the modulus: {1e10, 1e10} passes although its modulus is
// about 1.41e10. A denominator is too small only when both parts are within the tolerance, so {0,
// 1e-10} divides. Negative zeros count as zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComplexDivTest,
    ::testing::Values(
        DivCase{{1, 2}, {3, 4}, {0.44, 0.08}, nullptr},
        DivCase{{3, 4}, {3, 4}, {1, 0}, nullptr},
        DivCase{{1, 0}, {0, 0}, {0, 0}, "Division by zero"},
        DivCase{{1, 0}, {-0.0, -0.0}, {0, 0}, "Division by zero"},
        DivCase{{1, 0}, {1e-11, 0}, {0, 0}, "Too small denominator"},
        DivCase{{1, 0}, {1e-11, -1e-11}, {0, 0}, "Too small denominator"},
        // The double nearest 1e-10 lies just above Tolerance, the next one below inside it.
        DivCase{{1, 0}, {0, 1e-10}, {0, -1e10}, nullptr},
        DivCase{{1, 0}, {-1e-10, 0}, {-1e10, 0}, nullptr},
        DivCase{{1, 0}, {Below1e10, 0}, {0, 0}, "Too small denominator"},
        DivCase{{1, 0}, {0, -Below1e10}, {0, 0}, "Too small denominator"},
        // A part of exactly 1e10 passes, the next double up does not.
        DivCase{{1e10, 0}, {1, 0}, {1e10, 0}, nullptr},
        DivCase{{0, -1e10}, {1, 0}, {0, -1e10}, nullptr},
        DivCase{{1, 0}, {1e10, 0}, {1e-10, 0}, nullptr},
        DivCase{{1e10, 1e10}, {0, 1e-10}, {1e20, -1e20}, nullptr},
        DivCase{{Above1e10, 0}, {1, 0}, {0, 0}, "Too big Numerator"},
        DivCase{{0, -Above1e10}, {1, 0}, {0, 0}, "Too big Numerator"},
        DivCase{{1, 0}, {0, Above1e10}, {0, 0}, "Too big Denominator"},
        DivCase{{1, 0}, {-2e10, 0}, {0, 0}, "Too big Denominator"},
        // The numerator is tested first, then the denominator's size, then zero.
        DivCase{{2e10, 0}, {0, 0}, {0, 0}, "Too big Numerator"},
        DivCase{{2e10, 0}, {3e10, 0}, {0, 0}, "Too big Numerator"},
        DivCase{{0, 0}, {3e10, 0}, {0, 0}, "Too big Denominator"}));

// The latest fault wins, and success does not lower the flag, so code that judges a single
// evaluation has to reset the channel first.
TEST_F(ComplexArithTest, DivisionFaultReplacesAnEarlierMessage) {
  RaiseEvalError(ecNegativeArgument);
  ComplexDiv({1, 0}, {0, 0});
  EXPECT_STREQ(EvalError.Message, "Division by zero");
  ComplexDiv({1, 2}, {3, 4});  // a sound division leaves the channel alone
  EXPECT_TRUE(EvalError.Flag);
  EXPECT_STREQ(EvalError.Message, "Division by zero");
}

struct MinMaxCase {
  TComplex a, b;
  TComplex min, max;
};

void PrintTo(const MinMaxCase& c, std::ostream* os) { *os << Shown(c.a) << " and " << Shown(c.b); }

class ComplexMinMaxTest : public ComplexArithTest,
                          public ::testing::WithParamInterface<MinMaxCase> {};

// The result is one of the operands, not a computed value, hence the exact comparison. On a tie
// both functions return the first operand: {3, 4} and {5, 0} both have modulus 5, and {3, 4} is
// the minimum as well as the maximum.
TEST_P(ComplexMinMaxTest, ComparesModuliAndKeepsTheFirstOnATie) {
  const MinMaxCase& c = GetParam();
  const TComplex lo = ComplexMin(c.a, c.b);
  const TComplex hi = ComplexMax(c.a, c.b);
  EXPECT_EQ(lo.re, c.min.re);
  EXPECT_EQ(lo.im, c.min.im);
  EXPECT_EQ(hi.re, c.max.re);
  EXPECT_EQ(hi.im, c.max.im);
  EXPECT_FALSE(EvalError.Flag);
}

// The ties are listed in both orders, so a choice that depended on the parts instead of the
// position would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComplexMinMaxTest,
    ::testing::Values(
        MinMaxCase{{1, 0}, {0, 1}, {1, 0}, {1, 0}},
        MinMaxCase{{0, 1}, {1, 0}, {0, 1}, {0, 1}},
        MinMaxCase{{3, 4}, {5, 0}, {3, 4}, {3, 4}},
        MinMaxCase{{5, 0}, {3, 4}, {5, 0}, {5, 0}},
        MinMaxCase{{3, 4}, {0, 6}, {3, 4}, {0, 6}},
        MinMaxCase{{0, 6}, {3, 4}, {3, 4}, {0, 6}},
        // By modulus, not by value: -7 is the larger.
        MinMaxCase{{-7, 0}, {2, 0}, {2, 0}, {-7, 0}},
        // The moduli 1 and sqrt(1 + 1e-18) differ in extended but tie as doubles.
        MinMaxCase{{1, 0}, {1, 1e-9}, {1, 0}, {1, 0}},
        MinMaxCase{{1, 1e-9}, {1, 0}, {1, 1e-9}, {1, 1e-9}}));

struct ArgCase {
  TComplex z;
  double want;
};

void PrintTo(const ArgCase& c, std::ostream* os) { *os << Shown(c.z); }

class ComplexArgTest : public ComplexArithTest,
                       public ::testing::WithParamInterface<ArgCase> {};

TEST_P(ComplexArgTest, IsTheAngleWithAZeroImaginaryPart) {
  const TComplex a = ComplexArg(GetParam().z);
  EXPECT_DOUBLE_EQ(a.re, GetParam().want);
  EXPECT_EQ(a.im, 0);
}

// The sign of a zero imaginary part is ignored: {-1, -0.0} gives +pi, where std::atan2 gives -pi.
// A real part of 1e-11 counts as zero: the plain arctangent would be off from -pi/2 by about
// 1e-11, far more than EXPECT_DOUBLE_EQ allows. The argument of zero is 0.
INSTANTIATE_TEST_SUITE_P(Cases, ComplexArgTest,
                         ::testing::Values(ArgCase{{-1, 0}, PiD}, ArgCase{{-1, -0.0}, PiD},
                                           ArgCase{{0, 0}, 0}, ArgCase{{1e-11, -1}, -PiD / 2},
                                           ArgCase{{0, 3}, PiD / 2}, ArgCase{{1, 1}, PiD / 4},
                                           ArgCase{{-1, -1}, -3 * PiD / 4}));

TEST_F(ComplexArithTest, PartsAndModulus) {
  const TComplex z = MakeComplex(2, 3);
  EXPECT_EQ(z.re, 2);
  EXPECT_EQ(z.im, 3);
  EXPECT_EQ(RealPart(z), 2);
  EXPECT_EQ(ImagPart(z), 3);
  EXPECT_EQ(ComplexRe(z).re, 2);
  EXPECT_EQ(ComplexRe(z).im, 0);
  // ComplexIm moves the imaginary part into the real one, so its result is a real number in
  // complex form.
  EXPECT_EQ(ComplexIm(z).re, 3);
  EXPECT_EQ(ComplexIm(z).im, 0);
  EXPECT_EQ(ComplexAbs({3, 4}).re, 5);
  EXPECT_EQ(ComplexAbs({-3, -4}).re, 5);
  EXPECT_EQ(ComplexAbs({3, 4}).im, 0);
  // The squares would leave the double range; in extended they do not.
  const TComplex big = ComplexAbs({3e200, -4e200});
  // The squares are near 1e401, while doubles end near 1.8e308. The modulus fits again, so no
  // overflow may remain.
  ExpectNoFpFault(big);
  EXPECT_DOUBLE_EQ(big.re, 5e200);
}

struct OpCase {
  TComplex (*op)(TComplex, TComplex);
  TComplex a, b;
  TComplex want;
};

void PrintTo(const OpCase& c, std::ostream* os) {
  // The operation is recognized by its address, and whatever is not one of the first three prints
  // as " over ". A further operation in the table needs its own branch here.
  const char* op = c.op == ComplexAdd ? " plus " : c.op == ComplexSub ? " minus "
                 : c.op == ComplexMul ? " times " : " over ";
  *os << std::setprecision(4) << "(" << c.a.re << ", " << c.a.im << ")" << op << "(" << c.b.re
      << ", " << c.b.im << ")";
}

class ComplexOpTest : public ComplexArithTest, public ::testing::WithParamInterface<OpCase> {};

// Unlike the division suite, this one compares exactly, so a change in where a value is rounded
// shows up.
TEST_P(ComplexOpTest, ComputesEachPartInExtended) {
  const OpCase& c = GetParam();
  const TComplex r = c.op(c.a, c.b);
  EXPECT_EQ(r.re, c.want.re);
  EXPECT_EQ(r.im, c.want.im);
  EXPECT_FALSE(EvalError.Flag);
}

// (1 + 2^-27)(1 - 2^-27) is 1 - 2^-54: a double product would round it to 1
// and the real part of the product below would cancel to 0.
constexpr double Up = 1 + 0x1p-27;
constexpr double Down = 1 - 0x1p-27;

// In the row with Up and Down the real part is Up * Down - 1 = -2^-54 and the imaginary part Up +
// Down = 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComplexOpTest,
    ::testing::Values(OpCase{ComplexAdd, {1, 2}, {3, -5}, {4, -3}},
                      OpCase{ComplexSub, {1, 2}, {3, -5}, {-2, 7}},
                      OpCase{ComplexSub, {2, 3}, {2, 3}, {0, 0}},
                      OpCase{ComplexMul, {1, 2}, {3, 4}, {-5, 10}},
                      OpCase{ComplexMul, {0, 1}, {0, 1}, {-1, 0}},
                      OpCase{ComplexMul, {Up, 1}, {Down, 1}, {-0x1p-54, 2}},
                      // The squared modulus of the divisor is stored before it divides:
                      // an extended one gives 0.82836680860414558 here.
                      OpCase{ComplexDiv,
                             {-7.3224671197493452, -7.2718592726760551},
                             {-0.97570192310923609, -9.5795154316654596},
                             {0.82836680860414569, -0.68001644530175154}}));

// Complex subtraction stands for adding the negated operand: the same bits
// in every part, the signs of zeros and the roundings of near ties included.
TEST_F(ComplexArithTest, SubtractionHasTheBitsOfAddingTheNegatedOperand) {
  // Signed zeros, the least subnormal and the least normal double, values whose sum leaves the
  // double range, and pairs that meet halfway between two doubles, such as 1 and 2^-53.
  const double parts[] = {0.0, -0.0, 1.0, -1.0, 0x1p-1074, 0x1p-1022, 1e308, -1e308,
                          1 + 0x1p-52, 0x1p-53, 3.0, 1e-10, -7.25e-300, 0.1};
  // Bits are compared because == holds 0.0 and -0.0 equal.
  const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
  for (double ar : parts)
    for (double br : parts) {
      // The parts are crossed so that one pair tests two subtractions: ar - br in the real part
      // and -br - ar in the imaginary part.
      const TComplex a{ar, -br}, b{br, ar};
      const TComplex sub = ComplexSub(a, b);
      const TComplex add = ComplexAdd(a, {-b.re, -b.im});
      // For 0.0 - 0.0 both ways give +0.0; computing it as the negated b - a would give -0.0 and
      // fail here.
      EXPECT_EQ(bits(sub.re), bits(add.re)) << ar << " - " << br;
      EXPECT_EQ(bits(sub.im), bits(add.im)) << -br << " - " << ar;
    }
}

}  // namespace
}  // namespace veltrix
