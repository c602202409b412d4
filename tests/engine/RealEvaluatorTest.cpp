#include "Program.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "EvaluationSupport.h"

namespace veltrix {
namespace {

using TOutcome = TOutcomeOf<double>;

TOutcome Evaluate(const std::string& text, const std::string& letters = "xyz",
                  const std::array<double, 3>& values = {0, 0, 0}) {
  return EvaluateText<double>(text, letters, values);
}

struct TRealCase {
  const char* text;
  double expected;
  const char* message = nullptr;    // the last message, nullptr for none
  std::array<double, 3> values = {0, 0, 0};
  const char* letters = "xyz";
  double within = 0;                // 0: exactly, sign of zero included
};

void PrintTo(const TRealCase& c, std::ostream* os) {
  *os << c.text;
  if (c.values != std::array<double, 3>{0, 0, 0})
    *os << " at " << ShownNumber(c.values[0]) << ", " << ShownNumber(c.values[1]) << ", "
        << ShownNumber(c.values[2]);
}

class RealCases : public ::testing::TestWithParam<TRealCase> {};

TEST_P(RealCases, YieldValueAndLastMessage) {
  const TRealCase& c = GetParam();
  const TOutcome out = Evaluate(c.text, c.letters, c.values);
  if (c.within == 0)
    EXPECT_TRUE(SameDouble(out.value, c.expected)) << std::hexfloat << out.value << " vs " << c.expected;
  else
    EXPECT_NEAR(out.value, c.expected, c.within);
  if (c.message)
    EXPECT_STREQ(out.message, c.message);
  else
    EXPECT_EQ(out.message, nullptr) << out.message;
  EXPECT_EQ(out.fault, TFpFault::fpNone);
}

const double Above1 = 1 + 1e-11;

// Every node code, with its guarded faults.
INSTANTIATE_TEST_SUITE_P(NodeCodes, RealCases, ::testing::Values(
    TRealCase{"abs(-2.5)", 2.5},
    TRealCase{"sqrt(16)", 4},
    TRealCase{"sqrt(-1)", 0, "Negative Argument"},
    TRealCase{"int(-2.7)", -2},
    TRealCase{"int(5000000000.5)", 5e9},  // no 32-bit limit
    TRealCase{"u1(0)+u1(2)*10", 10},
    TRealCase{"u2(-3)+u2(2.5)", 2.5},
    TRealCase{"sgn(-4)", -1},
    TRealCase{"round(2.5)", 2}, TRealCase{"round(3.5)", 4}, TRealCase{"round(-2.5)", -2},
    TRealCase{"trunc(-2.7)", -2},
    TRealCase{"frac(-2.7)", -2.7 + 2},
    TRealCase{"sin(pi/6)", 0.5, nullptr, {}, "", 1e-15},
    TRealCase{"cos(pi)", -1},
    TRealCase{"tan(pi/4)", 1, nullptr, {}, "", 1e-15},
    TRealCase{"tan(pi/2)", 0, "Too small denominator"},
    TRealCase{"asin(1)", PiD / 2}, TRealCase{"acos(-1)", PiD},
    TRealCase{"asin(2)", 0, "Argument bigger than 1"},
    TRealCase{"atan(1)*4", PiD},
    TRealCase{"sinh(1)", 1.1752011936438014, nullptr, {}, "", 1e-15},
    TRealCase{"cosh(30)", 0, "Too big number"},
    TRealCase{"tanh(0)+asinh(0)+atanh(0)", 0},
    TRealCase{"acosh(0.5)", 0, "Argument smaller than 1"},
    TRealCase{"exp(1)", 2.718281828459045, nullptr, {}, "", 1e-15},
    TRealCase{"ln(0)", 0, "Infinite Result"},
    TRealCase{"log(-1)", 0, "Overflow (Ln)"},
    TRealCase{"min(3,2)*10+max(3,2)", 23},
    TRealCase{"logx(8,2)", 3},
    TRealCase{"logx(2,8)", 1.0 / 3, nullptr, {}, "", 1e-15},
    TRealCase{"logx(8,1)", 0, "Invalid Base : b=1"},
    TRealCase{"e-exp(1)", 9.5e-13, nullptr, {}, "", 0.1e-13},
    TRealCase{"pi", PiD},
    TRealCase{"x*100+y*10+z", 123, nullptr, {1, 2, 3}},
    TRealCase{"-x", -0.0, nullptr, {0, 0, 0}},
    TRealCase{"6/4-(2-3)", 2.5},
    TRealCase{"1/0", 0, "Division by zero"},
    TRealCase{"2^3^2", 512},
    TRealCase{"(-2)^0.5", 0, "Negative Power"}));

// Truth values, tolerance in comparisons and the operators that stop early.
INSTANTIATE_TEST_SUITE_P(Truth, RealCases, ::testing::Values(
    TRealCase{"x>1", 1, nullptr, {Above1}}, TRealCase{"x=1", 1, nullptr, {Above1}},
    TRealCase{"1>=x", 1, nullptr, {Above1}}, TRealCase{"1>x", 0, nullptr, {Above1}},
    TRealCase{"x<=1", 1, nullptr, {Above1}}, TRealCase{"x<1", 0, nullptr, {Above1}},
    TRealCase{"1=x", 0, nullptr, {1 + 2e-10}}, TRealCase{"1<x", 1, nullptr, {1 + 2e-10}},
    TRealCase{"1<=x", 1, nullptr, {1 + 2e-10}}, TRealCase{"x>=2", 0, nullptr, {1 + 2e-10}},
    TRealCase{"not(x)", 1, nullptr, {1e-11}}, TRealCase{"not(x)", 0, nullptr, {1e-10}},
    TRealCase{"not(-3)", 0},
    TRealCase{"2&-3", 1}, TRealCase{"2&x", 0, nullptr, {1e-11}},
    TRealCase{"0|x", 0, nullptr, {1e-11}}, TRealCase{"0|x", 1, nullptr, {1e-10}},
    TRealCase{"0&(1/0)", 0}, TRealCase{"1|(1/0)", 1},
    TRealCase{"if(0, 1/0, 2)", 2}, TRealCase{"if(x, 1, 2)", 2, nullptr, {1e-11}},
    TRealCase{"if(x, 1, ln(0))", 1, nullptr, {1e-10}}));

// Only the last message survives: operands are evaluated left to right.
INSTANTIATE_TEST_SUITE_P(Order, RealCases, ::testing::Values(
    TRealCase{"ln(0)+sqrt(-1)", 0, "Negative Argument"},
    TRealCase{"ln(0)+1/0", 0, "Division by zero"},
    TRealCase{"sqrt(-1)*ln(0)", 0, "Infinite Result"},
    TRealCase{"min(1/0, ln(-1))", 0, "Overflow (Ln)"},
    TRealCase{"logx(ln(0), 1)", 0, "Infinite Result"},  // the operands before the function
    TRealCase{"if(1/0, 1, ln(0))", 0, "Infinite Result"},
    TRealCase{"0|ln(0)", 0, "Infinite Result"},
    // a, b and n in this order, then the integrand
    TRealCase{"simpson(1, 1/0, ln(0), sqrt(-1)+1, x)", 0, "Negative Argument"},
    TRealCase{"simpson(1/x, 1/0, ln(0), 1, x)", 0, "Division by zero"}));

// The rule: 2N subintervals, the weights and the final factor, the sampling.
INSTANTIATE_TEST_SUITE_P(Simpson, RealCases, ::testing::Values(
    TRealCase{"simpson(x*x, 0, 1, 1, x)", 1.0 / 3},
    TRealCase{"simpson(x*x*x, 0, 2, 1, x)", 4},
    TRealCase{"simpson(sin(x), 0, pi, 1, x)", 2 * PiD / 3, nullptr, {}, "x", 1e-15},
    TRealCase{"simpson(sin(x), 0, pi, 10, x)", 2 + 6.78e-6, nullptr, {}, "x", 1e-8},
    TRealCase{"simpson(x, 1, 0, 1, x)", -0.5},
    TRealCase{"simpson(k*x, 0, 1, 1, x)", 1.5, nullptr, {0, 3}, "xk"},
    TRealCase{"simpson(simpson(x*y, 0, 1, 1, y), 0, 1, 1, x)", 0.25, nullptr, {}, "xy"},
    TRealCase{"simpson(x, 0, 1, 2.5, x)", 0, "Non Integer Argument"},
    TRealCase{"simpson(x, 0, 1, 2.00000000001, x)", 0.5, nullptr, {}, "x", 1e-10},
    TRealCase{"simpson(x, 0, 1, 2.99999999999, x)", 0, "Non Integer Argument"},
    TRealCase{"simpson(ln(x), 0, 1, 2.5, x)", 0, "Non Integer Argument"},
    TRealCase{"simpson(x, 0, 1, -1, x)", -1.0 / 6},
    // the interior samples' faults do not stop the loop: f(0.5) is 0
    TRealCase{"simpson(1/(x-0.5), 0, 1, 1, x)", 0, "Division by zero"},
    // a constant in the variable's place: the integrand sees x = 5 throughout
    TRealCase{"simpson(x, 0, 1, 1, pi)", 5, nullptr, {5}, "x"}));

// Each interior point is a + k*h, formed anew: with h = 0.1 the ninth point
// is exactly 0.9, where nine additions of h would stop at 0.8999999999999999
// and add one more sample of weight 4.
TEST(RealSimpson, FormsEachPointFromItsIndex) {
  const TOutcome out = Evaluate("simpson(x<0.9, 0, 1, 5, x)", "x");
  EXPECT_NEAR(out.value, 25 * 0.1 / 3, 1e-15);  // 1 + 4*4 + 2*4 from the weights
  EXPECT_EQ(out.message, nullptr);
}

// The end points are sampled before n is checked: their unguarded faults show.
TEST(RealSimpson, SamplesEndPointsBeforeTheCountTest) {
  const TOutcome out = Evaluate("simpson(trunc(x), 0, 5000000000, 2.5, x)", "x");
  EXPECT_STREQ(out.message, "Non Integer Argument");
  EXPECT_EQ(out.fault, TFpFault::fpInvalid);
}

// The rounding functions refuse values outside the 32-bit range as an invalid
// operation yielding 0, never as an undefined conversion.
TEST(RealRounding, OutOfRangeIsAnInvalidOperation) {
  struct TRangeCase {
    const char* text;
    TFpFault fault;
  };
  const TRangeCase cases[] = {
      {"round(2147483647.4)", TFpFault::fpNone}, {"round(2147483647.5)", TFpFault::fpInvalid},
      {"trunc(-2147483648.9)", TFpFault::fpNone}, {"trunc(-2147483649)", TFpFault::fpInvalid},
      {"trunc(3000000000)", TFpFault::fpInvalid}, {"int(3000000000)", TFpFault::fpNone},
  };
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TOutcome out = Evaluate(c.text);
    EXPECT_EQ(out.fault, c.fault);
    if (c.fault != TFpFault::fpNone) {
      EXPECT_EQ(out.value, 0);
    }
  }
  EXPECT_EQ(Evaluate("round(2147483647.4)").value, 2147483647);
  EXPECT_EQ(Evaluate("trunc(-2147483648.9)").value, -2147483648.0);
}

}  // namespace
}  // namespace veltrix
