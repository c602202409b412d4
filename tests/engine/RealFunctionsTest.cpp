#include "RealFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <iterator>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "EvalError.h"
#include "EvaluationSupport.h"
#include "FpFaults.h"

namespace veltrix {
namespace {

// The call as text and as code, so that a failure names the call.
#define CALL(expr) #expr, [] { return expr; }

const double Below1em10 = std::nextafter(1e-10, 0.0);  // the largest double inside Tolerance
const double HalfPiD = 0x1.921fb54442d18p+0;

// One call of a guarded function: its result and the message it leaves, if any.
struct TGuardedCase {
  const char* what;
  std::function<double()> call;
  double expected;
  const char* message;  // nullptr: no fault raised
  bool near = false;    // a libm value: within a few units in the last place
};

void PrintTo(const TGuardedCase& c, std::ostream* os) { *os << c.what; }

class GuardedCall : public ::testing::TestWithParam<TGuardedCase> {};

TEST_P(GuardedCall, YieldsItsValueAndRaisesOnlyItsCode) {
  const TGuardedCase& c = GetParam();
  ResetChannels();
  const double result = c.call();
  KeepValue(result);
  const TFpFault fault = RaisedFpFault();
  if (c.near)
    EXPECT_DOUBLE_EQ(result, c.expected);
  else
    EXPECT_TRUE(SameDouble(result, c.expected)) << std::hexfloat << result << " vs " << c.expected;
  if (c.message) {
    EXPECT_TRUE(EvalError.Flag);
    EXPECT_STREQ(EvalError.Message, c.message);
  } else {
    EXPECT_FALSE(EvalError.Flag) << EvalError.Message;
  }
  // A guard stops the fault before the floating-point unit sees it.
  EXPECT_EQ(fault, TFpFault::fpNone) << FpFaultMessage(fault);
}

INSTANTIATE_TEST_SUITE_P(RealDiv, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealDiv(1, 0)), 0, "Division by zero"},
    TGuardedCase{CALL(RealDiv(1, -0.0)), 0, "Division by zero"},
    TGuardedCase{CALL(RealDiv(1, 1e-11)), 0, "Too small denominator"},
    TGuardedCase{CALL(RealDiv(1, -Below1em10)), 0, "Too small denominator"},
    TGuardedCase{CALL(RealDiv(1, -1e-10)), -1e10, nullptr},
    TGuardedCase{CALL(RealDiv(-6, 3)), -2, nullptr},
    // The quotient is rounded from the extended format: a double division gives ...687.
    TGuardedCase{CALL(RealDiv(0x1.e10ae9f91d162p+0, 0x1.109faaf98b319p+0)), 1.764493065080369,
                 nullptr}));

INSTANTIATE_TEST_SUITE_P(RealExp, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealExp(23.0258509299)), 0x1.2a05f1ffcc36cp+33, nullptr},
    TGuardedCase{CALL(RealExp(std::nextafter(23.0258509299, 30.0))), 0, "Too big number"},
    TGuardedCase{CALL(RealExp(-23.0258509299)), 0x1.b7cdfd9dc847fp-34, nullptr},
    TGuardedCase{CALL(RealExp(std::nextafter(-23.0258509299, -30.0))), 0, "Too big number"},
    TGuardedCase{CALL(RealExp(-30)), 0, "Too big number"},
    TGuardedCase{CALL(RealExp(0)), 1, nullptr},
    TGuardedCase{CALL(RealExp(1)), 2.718281828459045, nullptr, true}));

INSTANTIATE_TEST_SUITE_P(RealLn, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealLn(0)), 0, "Infinite Result"},
    TGuardedCase{CALL(RealLn(-0.0)), 0, "Infinite Result"},
    TGuardedCase{CALL(RealLn(-1)), 0, "Overflow (Ln)"},
    TGuardedCase{CALL(RealLn(1e-11)), 0, "Overflow (Ln)"},
    TGuardedCase{CALL(RealLn(Below1em10)), 0, "Overflow (Ln)"},
    TGuardedCase{CALL(RealLn(1e-10)), -23.025850929940457, nullptr, true},
    TGuardedCase{CALL(RealLn(1)), 0, nullptr}));

INSTANTIATE_TEST_SUITE_P(RealLog10, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealLog10(0)), 0, "Infinite Result"},
    TGuardedCase{CALL(RealLog10(-1)), 0, "Overflow (Ln)"},
    TGuardedCase{CALL(RealLog10(1e-11)), 0, "Overflow (Ln)"},
    // The twelve-digit factor shows: about 5.2e-12 above 3 and 1.7e-12 above 1.
    TGuardedCase{CALL(RealLog10(1000)), 0x1.8000000002d76p+1, nullptr},
    TGuardedCase{CALL(RealLog10(10)), 0x1.0000000001e4ep+0, nullptr},
    TGuardedCase{CALL(RealLog10(1)), 0, nullptr}));

INSTANTIATE_TEST_SUITE_P(RealLogX, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealLogX(8, 2)), 3, nullptr},
    TGuardedCase{CALL(RealLogX(2, 8)), 1.0 / 3, nullptr, true},
    TGuardedCase{CALL(RealLogX(8, 0.5)), -3, nullptr},
    TGuardedCase{CALL(RealLogX(1e-10, 1e-10)), 1, nullptr},
    TGuardedCase{CALL(RealLogX(8, 1)), 0, "Invalid Base : b=1"},
    TGuardedCase{CALL(RealLogX(8, 1 + 5e-11)), 0, "Invalid Base : b=1"},
    TGuardedCase{CALL(RealLogX(8, -2)), 0, "Invalid Base : b<=0"},
    TGuardedCase{CALL(RealLogX(8, Below1em10)), 0, "Invalid Base : b<=0"},
    TGuardedCase{CALL(RealLogX(Below1em10, 2)), 0, "Infinite Result"},
    // The number is tested first, then the base's sign, then the base near 1.
    TGuardedCase{CALL(RealLogX(-8, -2)), 0, "Infinite Result"},
    TGuardedCase{CALL(RealLogX(0, 1)), 0, "Infinite Result"},
    TGuardedCase{CALL(RealLogX(8, 0)), 0, "Invalid Base : b<=0"}));

INSTANTIATE_TEST_SUITE_P(RealSqrt, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealSqrt(-1e-20)), 0, "Negative Argument"},
    TGuardedCase{CALL(RealSqrt(-0.0)), -0.0, nullptr},
    TGuardedCase{CALL(RealSqrt(0)), 0, nullptr},
    TGuardedCase{CALL(RealSqrt(2)), 0x1.6a09e667f3bcdp+0, nullptr}));

INSTANTIATE_TEST_SUITE_P(RealPower, GuardedCall, ::testing::Values(
    // A zero base: 1 or 0 and never a fault, whatever the exponent.
    TGuardedCase{CALL(RealPower(0, 0)), 1, nullptr},
    TGuardedCase{CALL(RealPower(-0.0, 1e-11)), 1, nullptr},
    TGuardedCase{CALL(RealPower(0, 1e-10)), 0, nullptr},
    TGuardedCase{CALL(RealPower(0, -1)), 0, nullptr},
    TGuardedCase{CALL(RealPower(0, -0.5)), 0, nullptr},
    // Integer exponents below 10, within Tolerance of the integer toward zero.
    TGuardedCase{CALL(RealPower(5, 0)), 1, nullptr},
    TGuardedCase{CALL(RealPower(5, 1e-11)), 1, nullptr},
    TGuardedCase{CALL(RealPower(-2, 3)), -8, nullptr},
    TGuardedCase{CALL(RealPower(-2, -3)), -0.125, nullptr},
    TGuardedCase{CALL(RealPower(2, 3 + 1e-11)), 8, nullptr},
    TGuardedCase{CALL(RealPower(2, -3 - 1e-11)), 0.125, nullptr},
    TGuardedCase{CALL(RealPower(2, 9 + 1e-11)), 512, nullptr},
    // The accumulator's 40 bits show, even in b^1.
    TGuardedCase{CALL(RealPower(1.1, 2)), 0x1.35c28f5c2a000p+0, nullptr},
    TGuardedCase{CALL(RealPower(0.1, 1)), 0x1.999999999a000p-4, nullptr},
    TGuardedCase{CALL(RealPower(1.1, 9)), 0x1.2dd13add46000p+1, nullptr},
    TGuardedCase{CALL(RealPower(3, -1)), 0x1.5555555555555p-2, nullptr},
    TGuardedCase{CALL(RealPower(-1e-20, -1)), -0x1.5af1d78b58e37p+66, nullptr},
    // Below 2^-128 the accumulator holds 0, without a fault.
    TGuardedCase{CALL(RealPower(1e-20, 2)), 0, nullptr},
    TGuardedCase{CALL(RealPower(-1e-20, 3)), 0, nullptr},
    // Not within Tolerance of an integer toward zero, or 10 and beyond: through
    // e * ln b, rounded to double, and RealExp.
    TGuardedCase{CALL(RealPower(2, 3 - 1e-11)), 0x1.fffffffff0c1ep+2, nullptr},
    TGuardedCase{CALL(RealPower(2, 3 + 1e-10)), 0x1.000000004c365p+3, nullptr},
    TGuardedCase{CALL(RealPower(2, 0.5)), 0x1.6a09e667f3bccp+0, nullptr},
    TGuardedCase{CALL(RealPower(2, 10)), 1024, nullptr},
    TGuardedCase{CALL(RealPower(1, 1e300)), 1, nullptr},
    TGuardedCase{CALL(RealPower(10, 10)), 0, "Too big number"},
    TGuardedCase{CALL(RealPower(3, 21)), 0, "Too big number"},
    TGuardedCase{CALL(RealPower(0.5, 40)), 0, "Too big number"},
    TGuardedCase{CALL(RealPower(-2, 0.5)), 0, "Negative Power"},
    TGuardedCase{CALL(RealPower(-2, 10)), 0, "Negative Power"},
    TGuardedCase{CALL(RealPower(-2, 3 - 1e-11)), 0, "Negative Power"}));

INSTANTIATE_TEST_SUITE_P(RealArcSin, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealArcSin(0)), 0, nullptr},
    TGuardedCase{CALL(RealArcSin(0.5)), 0.5235987755982989, nullptr, true},
    TGuardedCase{CALL(RealArcSin(0.9999999999)), 0x1.921ec8003f9d6p+0, nullptr, true},
    // From ArcLimit on, within Tolerance of 1 counts as 1.
    TGuardedCase{CALL(RealArcSin(std::nextafter(0.9999999999, 1.0))), HalfPiD, nullptr},
    TGuardedCase{CALL(RealArcSin(1)), HalfPiD, nullptr},
    TGuardedCase{CALL(RealArcSin(-1)), -HalfPiD, nullptr},
    TGuardedCase{CALL(RealArcSin(1 + 5e-11)), HalfPiD, nullptr},
    TGuardedCase{CALL(RealArcSin(1 + 1e-10)), 0, "Argument bigger than 1"},
    TGuardedCase{CALL(RealArcSin(-1 - 2e-10)), 0, "Argument bigger than 1"},
    TGuardedCase{CALL(RealArcSin(2)), 0, "Argument bigger than 1"}));

INSTANTIATE_TEST_SUITE_P(RealArcCos, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealArcCos(0)), HalfPiD, nullptr},
    TGuardedCase{CALL(RealArcCos(0.5)), 1.0471975511965979, nullptr, true},
    TGuardedCase{CALL(RealArcCos(-1)), PiD, nullptr},
    TGuardedCase{CALL(RealArcCos(-1 - 5e-11)), PiD, nullptr},
    TGuardedCase{CALL(RealArcCos(1)), 0, nullptr},
    TGuardedCase{CALL(RealArcCos(1 + 2e-10)), 0, "Argument bigger than 1"},
    TGuardedCase{CALL(RealArcCos(-2)), 0, "Argument bigger than 1"}));

INSTANTIATE_TEST_SUITE_P(Hyperbolic, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealSinh(1)), 1.1752011936438014, nullptr, true},
    TGuardedCase{CALL(RealCosh(1)), 1.5430806348152437, nullptr, true},
    TGuardedCase{CALL(RealTanh(1)), 0.7615941559557649, nullptr, true},
    TGuardedCase{CALL(RealCosh(0)), 1, nullptr},
    TGuardedCase{CALL(RealTanh(0)), 0, nullptr},
    // The exponentials are doubles before they are combined.
    TGuardedCase{CALL(RealSinh(1e-20)), 0, nullptr},
    TGuardedCase{CALL(RealTanh(1e-20)), 0, nullptr},
    TGuardedCase{CALL(RealSinh(30)), 0, "Too big number"},
    TGuardedCase{CALL(RealSinh(-30)), 0, "Too big number"},
    TGuardedCase{CALL(RealCosh(30)), 0, "Too big number"},
    TGuardedCase{CALL(RealCosh(std::nextafter(23.0258509299, 30.0))), 0, "Too big number"},
    TGuardedCase{CALL(RealCosh(23.0258509299)), 0x1.2a05f1ffcc36cp+32, nullptr, true},
    TGuardedCase{CALL(RealArcSinh(0)), 0, nullptr},
    TGuardedCase{CALL(RealArcSinh(1)), 0.881373587019543, nullptr, true},
    TGuardedCase{CALL(RealArcSinh(1e10)), 23.718998110500402, nullptr, true},
    TGuardedCase{CALL(RealArcCosh(1)), 0, nullptr},
    TGuardedCase{CALL(RealArcCosh(2)), 1.3169578969248166, nullptr, true},
    // An exact comparison with 1, no tolerance.
    TGuardedCase{CALL(RealArcCosh(std::nextafter(1.0, 0.0))), 0, "Argument smaller than 1"},
    TGuardedCase{CALL(RealArcCosh(1 - 1e-11)), 0, "Argument smaller than 1"},
    TGuardedCase{CALL(RealArcCosh(-5)), 0, "Argument smaller than 1"},
    TGuardedCase{CALL(RealArcTanh(0.5)), 0.5493061443340549, nullptr, true},
    TGuardedCase{CALL(RealArcTanh(0)), 0, nullptr}));

// The exact comparisons: equal arguments give the second, which a zero's sign shows.
INSTANTIATE_TEST_SUITE_P(Comparing, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealMin(1, 2)), 1, nullptr},
    TGuardedCase{CALL(RealMin(2, 1)), 1, nullptr},
    TGuardedCase{CALL(RealMin(0.0, -0.0)), -0.0, nullptr},
    TGuardedCase{CALL(RealMin(-0.0, 0.0)), 0.0, nullptr},
    TGuardedCase{CALL(RealMax(1, 2)), 2, nullptr},
    TGuardedCase{CALL(RealMax(2, 1)), 2, nullptr},
    TGuardedCase{CALL(RealMax(0.0, -0.0)), -0.0, nullptr},
    TGuardedCase{CALL(RealMax(-0.0, 0.0)), 0.0, nullptr},
    TGuardedCase{CALL(RealStep(0)), 0, nullptr},
    TGuardedCase{CALL(RealStep(1e-300)), 1, nullptr},
    TGuardedCase{CALL(RealStep(-1)), 0, nullptr},
    TGuardedCase{CALL(RealRamp(-3)), 0, nullptr},
    TGuardedCase{CALL(RealRamp(-0.0)), 0.0, nullptr},
    TGuardedCase{CALL(RealRamp(1e-300)), 1e-300, nullptr},
    TGuardedCase{CALL(RealSign(1e-300)), 1, nullptr},
    TGuardedCase{CALL(RealSign(-1e-300)), -1, nullptr},
    TGuardedCase{CALL(RealSign(-0.0)), 0.0, nullptr}));

INSTANTIATE_TEST_SUITE_P(RealAngle, GuardedCall, ::testing::Values(
    TGuardedCase{CALL(RealAngle(0, 0)), 0, nullptr},
    TGuardedCase{CALL(RealAngle(0, 3)), HalfPiD, nullptr},
    TGuardedCase{CALL(RealAngle(1e-11, -5)), -HalfPiD, nullptr},
    TGuardedCase{CALL(RealAngle(-Below1em10, 1)), HalfPiD, nullptr},
    // The double 1e-10 is outside Tolerance: the quotient's arctangent, just below pi/2.
    TGuardedCase{CALL(RealAngle(1e-10, 1)), 1.5707963266948965, nullptr, true},
    TGuardedCase{CALL(RealAngle(1, 0)), 0, nullptr},
    TGuardedCase{CALL(RealAngle(3, -3)), -0.7853981633974483, nullptr, true},
    TGuardedCase{CALL(RealAngle(-1, 0)), PiD, nullptr},
    TGuardedCase{CALL(RealAngle(-1, -0.0)), PiD, nullptr},
    TGuardedCase{CALL(RealAngle(-2, 2)), 0x1.2d97c7f3321d2p+1, nullptr},
    TGuardedCase{CALL(RealAngle(-1, -1)), -0x1.2d97c7f3321d2p+1, nullptr}));

// A fault that no guard catches, left to the floating-point flags: only that one
// fault is raised, and whatever EvalError message the guards on the way left.
struct TUnguardedCase {
  const char* what;
  std::function<double()> call;
  TFpFault fault;
  const char* message;  // nullptr: no guarded fault on the way
};

void PrintTo(const TUnguardedCase& c, std::ostream* os) { *os << c.what; }

class UnguardedFault : public ::testing::TestWithParam<TUnguardedCase> {};

TEST_P(UnguardedFault, RaisesExactlyThatFlag) {
  const TUnguardedCase& c = GetParam();
  ResetChannels();
  const double result = c.call();
  KeepValue(result);
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  const int expected = c.fault == TFpFault::fpDivisionByZero ? FE_DIVBYZERO
                       : c.fault == TFpFault::fpInvalid      ? FE_INVALID
                                                             : FE_OVERFLOW;
  EXPECT_EQ(raised, expected) << FpFaultMessage(RaisedFpFault());
  if (c.message) {
    EXPECT_TRUE(EvalError.Flag);
    EXPECT_STREQ(EvalError.Message, c.message);
  } else {
    EXPECT_FALSE(EvalError.Flag) << EvalError.Message;
  }
}

INSTANTIATE_TEST_SUITE_P(RealFunctions, UnguardedFault, ::testing::Values(
    TUnguardedCase{CALL(RealDiv(1e300, 1e-10)), TFpFault::fpOverflow, nullptr},
    TUnguardedCase{CALL(RealDiv(-1e300, 1e-9)), TFpFault::fpOverflow, nullptr},
    // All three exponentials raise "Too big number"; then 0/0.
    TUnguardedCase{CALL(RealTanh(24)), TFpFault::fpInvalid, "Too big number"},
    TUnguardedCase{CALL(RealTanh(-30)), TFpFault::fpInvalid, "Too big number"},
    // x + sqrt(x^2 + 1) cancels to 0 in the extended format.
    TUnguardedCase{CALL(RealArcSinh(-1e10)), TFpFault::fpDivisionByZero, nullptr},
    TUnguardedCase{CALL(RealArcTanh(1)), TFpFault::fpDivisionByZero, nullptr},
    TUnguardedCase{CALL(RealArcTanh(-1)), TFpFault::fpDivisionByZero, nullptr},
    TUnguardedCase{CALL(RealArcTanh(2)), TFpFault::fpInvalid, nullptr},
    TUnguardedCase{CALL(RealArcTanh(-1.5)), TFpFault::fpInvalid, nullptr},
    // The accumulator holds nothing from 2^127 up, though a double could.
    TUnguardedCase{CALL(RealPower(1e20, 2)), TFpFault::fpOverflow, nullptr},
    TUnguardedCase{CALL(RealPower(0x1p127, 1)), TFpFault::fpOverflow, nullptr},
    TUnguardedCase{CALL(RealPower(0x1.fffffffffffffp126, 1)), TFpFault::fpOverflow, nullptr},
    TUnguardedCase{CALL(RealPower(-0x1p127, 3)), TFpFault::fpOverflow, nullptr},
    // The overflow ends the power: no division by zero follows it.
    TUnguardedCase{CALL(RealPower(0x1p127, -1)), TFpFault::fpOverflow, nullptr},
    TUnguardedCase{CALL(RealPower(1e20, -2)), TFpFault::fpOverflow, nullptr},
    // An accumulator that fell to 0 under a negative exponent.
    TUnguardedCase{CALL(RealPower(1e-20, -2)), TFpFault::fpDivisionByZero, nullptr},
    // e * ln b beyond the double range overflows where it is rounded; RealExp
    // then refuses the infinity, but the command ends on the overflow.
    TUnguardedCase{CALL(RealPower(10, 1e308)), TFpFault::fpOverflow, "Too big number"}));

TEST(Round48, RoundsToFortyBitsWithTiesAwayFromZero) {
  struct {
    TExtended v, expected;
  } const cases[] = {
      {1, 1},
      {0, 0},
      {1 + 0x1p-40L, 1 + 0x1p-39L},  // the 41st bit alone: a tie, away from zero
      {-(1 + 0x1p-40L), -(1 + 0x1p-39L)},
      {1 + 0x1p-40L - 0x1p-63L, 1},  // the 41st bit clear, everything below set
      {1 + 0x1p-39L + 0x1p-63L, 1 + 0x1p-39L},
      {2 - 0x1p-40L, 2},  // the carry renormalises
      {0x1p-128L, 0x1p-128L},
      {0x1p-128L - 0x1p-169L, 0x1p-128L},  // rounds up into the range
      {0x1p-128L - 0x1p-168L, 0},          // stays below it: zero
      {-0x1p-130L, 0},
      {0x1p127L - 0x1p87L, 0x1p127L - 0x1p87L},  // the largest magnitude held
      {-(0x1p127L - 0x1p87L), -(0x1p127L - 0x1p87L)},
  };
  for (const auto& c : cases) {
    ResetChannels();
    const TExtended acc = Round48(c.v);
    KeepValue(acc);
    EXPECT_EQ(acc, c.expected) << std::hexfloat << c.v;
    EXPECT_FALSE(std::signbit(acc) && c.expected == 0) << std::hexfloat << c.v;
    EXPECT_EQ(RaisedFpFault(), TFpFault::fpNone) << std::hexfloat << c.v;
  }
}

TEST(Round48, OverflowsFromTwoToThe127Up) {
  const TExtended cases[] = {0x1p127L, -0x1p127L, 0x1p127L - 0x1p86L, 0x1p200L,
                             static_cast<TExtended>(INFINITY)};
  for (const TExtended v : cases) {
    ResetChannels();
    const TExtended acc = Round48(v);
    KeepValue(acc);
    EXPECT_EQ(acc, 0) << std::hexfloat << v;
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), FE_OVERFLOW)
        << std::hexfloat << v;
  }
}

// Each constant is the extended value nearest to its decimal, so the doubles of
// those decimals lie on the inner side of the bound.
TEST(Constants, AreTheExtendedValuesNearestTheirDecimals) {
  EXPECT_EQ(Tolerance, 0x1.b7cdfd9d7bdbab7ep-34L);
  EXPECT_EQ(ArcLimit, 0x1.ffffffff24190132p-1L);
  EXPECT_EQ(ExpLimit, 0x1.7069e2aa27ddf4d0p+4L);
  EXPECT_EQ(Log10Factor, 0x1.bcb7b152719b412ap-2L);
  EXPECT_EQ(Pi, 0x1.921fb54442d1846ap+1L);
  EXPECT_EQ(HalfPi, 0x1.921fb54442d1846ap+0L);
  EXPECT_LT(Tolerance, TExtended{1e-10});
  EXPECT_LT(TExtended{0.9999999999}, ArcLimit);
  EXPECT_LT(TExtended{23.0258509299}, ExpLimit);
}

// Each message as the operation that raises it leaves it: an input per
// message, evaluated alone, with no unguarded fault beside it.
struct TMessageCase {
  TNumberMode mode;
  const char* text;  // over the variable x, which is 0
  const char* message;
};

constexpr TNumberMode R = TNumberMode::nmReal;
constexpr TNumberMode C = TNumberMode::nmComplex;

constexpr TMessageCase MessageCases[] = {
    {R, "exp(30)", "Too big number"},
    {C, "20000000000/1", "Too big Numerator"},
    {C, "1/20000000000", "Too big Denominator"},
    {R, "1/0", "Division by zero"},
    {C, "1/0.00000000001", "Too small denominator"},
    {R, "ln(-1)", "Overflow (Ln)"},
    {C, "log(0)", "Overflow (Log 10)"},
    {C, "logx(1, 8)", "Overflow (Log x)"},
    {C, "tan(11.5129254649*i)", "Overflow (Tan)"},
    {C, "int(i)", "Complex Argument"},
    {R, "simpson(x, 0, 1, 1.5, x)", "Non Integer Argument"},
    {R, "asin(2)", "Argument bigger than 1"},
    {R, "acosh(0.5)", "Argument smaller than 1"},
    {R, "sqrt(-1)", "Negative Argument"},
    {R, "ln(0)", "Infinite Result"},
    {R, "(-2)^0.5", "Negative Power"},
    {R, "logx(8, 1)", "Invalid Base : b=1"},
    {R, "logx(8, -2)", "Invalid Base : b<=0"},
};

TEST(EvalErrorChannel, EachOperationRaisesItsMessage) {
  for (const TMessageCase& c : MessageCases) {
    const char* message = nullptr;
    TFpFault fault = TFpFault::fpNone;
    if (c.mode == R) {
      const auto outcome = EvaluateText<double>(c.text, "x", {0, 0, 0});
      message = outcome.message;
      fault = outcome.fault;
    } else {
      const auto outcome = EvaluateText<TComplex>(c.text, "x", {});
      message = outcome.message;
      fault = outcome.fault;
    }
    ASSERT_NE(message, nullptr) << c.text;
    EXPECT_STREQ(message, c.message) << c.text;
    EXPECT_EQ(fault, TFpFault::fpNone) << c.text;
  }
}

// Every code but "Too small number", which no operation raises, has an input
// above; that one is raised as any other.
TEST(EvalErrorChannel, EveryCodesMessageHasAnOperation) {
  for (int code = 0; code < ecCodeCount; ++code) {
    const std::string message = EvalErrorMessages[code];
    const bool covered = std::any_of(std::begin(MessageCases), std::end(MessageCases),
                                     [&](const TMessageCase& c) { return c.message == message; });
    EXPECT_EQ(covered, code != ecTooSmallNumber) << message;
  }
  EvalError = {};
  RaiseEvalError(ecTooSmallNumber);
  EXPECT_TRUE(EvalError.Flag);
  EXPECT_STREQ(EvalError.Message, "Too small number");
}

TEST(EvalErrorChannel, TheLastFaultsMessageRemainsAndNothingClearsIt) {
  ResetChannels();
  EXPECT_EQ(RealDiv(1, 0), 0);
  EXPECT_EQ(RealLn(-1), 0);
  EXPECT_TRUE(EvalError.Flag);
  EXPECT_STREQ(EvalError.Message, "Overflow (Ln)");
  // Calls without a fault leave the channel as it is.
  EXPECT_EQ(RealDiv(1, 2), 0.5);
  EXPECT_EQ(RealLn(1), 0);
  EXPECT_TRUE(EvalError.Flag);
  EXPECT_STREQ(EvalError.Message, "Overflow (Ln)");
  // Clearing the flag keeps the message.
  EvalError.Flag = false;
  EXPECT_EQ(RealSqrt(4), 2);
  EXPECT_FALSE(EvalError.Flag);
  EXPECT_STREQ(EvalError.Message, "Overflow (Ln)");
}

}  // namespace
}  // namespace veltrix
