#include "Evaluator.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "EvaluationSupport.h"

namespace veltrix {
namespace {

const double PiD = 3.141592653589793;

using TOutcome = TOutcomeOf<double>;

TExprTree Parse(const std::string& text, const std::string& letters) {
  return ParseInMode(TNumberMode::nmReal, text, letters);
}

TOutcome Evaluate(const std::string& text, const std::string& letters = "xyz",
                  const std::array<double, 3>& values = {0, 0, 0}) {
  return EvaluateText<double>(text, letters, values);
}

bool SameDouble(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

struct TRealCase {
  const char* text;
  double expected;
  const char* message = nullptr;    // the last message, nullptr for none
  std::array<double, 3> values = {0, 0, 0};
  const char* letters = "xyz";
  double within = 0;                // 0: exactly, sign of zero included
};

void PrintTo(const TRealCase& c, std::ostream* os) { *os << c.text; }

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

TEST(RealSimpson, UnguardedFaultsOfTheCountAndTheStep) {
  struct TCountCase {
    const char* text;
    TFpFault fault;
  };
  const TCountCase cases[] = {
      {"simpson(x, 0, 1, 3000000000, x)", TFpFault::fpInvalid},  // N beyond 32 bits
      {"simpson(x, 0, 1, 0, x)", TFpFault::fpDivisionByZero},    // the step divides by 2n
  };
  for (const TCountCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TOutcome out = Evaluate(c.text, "x");
    EXPECT_EQ(out.fault, c.fault);
    EXPECT_EQ(out.message, nullptr);
  }
  EXPECT_EQ(Evaluate("simpson(x, 0, 1, 3000000000, x)", "x").value, 0);
}

TEST(RealSimpson, SimpsonRealIsTheRuleOfTheNode) {
  const TExprTree tree = Parse("x*y", "xy");
  ResetChannels();
  EXPECT_DOUBLE_EQ(SimpsonReal(tree.Root, rcVar1, 0, 2, 1, 0, 3, 0), 6);
  EXPECT_DOUBLE_EQ(SimpsonReal(tree.Root, rcVar2, 0, 2, 1, 5, 0, 0), 10);
  EXPECT_FALSE(EvalError.Flag);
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

// The checked re-evaluation names the fault that came first, where the flags
// alone cannot tell: x is 1e300, so x*x overflows.
TEST(RealFirstFault, NamesTheFirstOfSeveralFaults) {
  struct TFaultCase {
    const char* text;
    TFpFault first;
  };
  const TFaultCase cases[] = {
      {"trunc(3000000000)+x*x", TFpFault::fpInvalid},
      {"x*x+trunc(3000000000)", TFpFault::fpOverflow},
      {"(x*x)-(x*x)", TFpFault::fpOverflow},  // inf - inf follows from the overflow
      {"tanh(30)", TFpFault::fpInvalid},
      {"atanh(1)", TFpFault::fpDivisionByZero},
      {"asinh(-10000000000)+x*x", TFpFault::fpDivisionByZero},
      {"simpson(trunc(t*5000000000), 0, 1, 1, t)+x*x", TFpFault::fpInvalid},  // inside the integral
      {"x*x+simpson(trunc(t*5000000000), 0, 1, 1, t)", TFpFault::fpOverflow},
      {"simpson(t, 0, 1, 0, t)", TFpFault::fpDivisionByZero},
      {"if(0, x*x, 1)+x", TFpFault::fpNone},
  };
  for (const TFaultCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TExprTree tree = Parse(c.text, "xt");
    if (tree.Root == nullptr) continue;
    ResetChannels();
    const double value = EvaluateReal(tree.Root, 1e300, 0, 0);
    KeepValue(value);
    EXPECT_EQ(RaisedFpFault() == TFpFault::fpNone, c.first == TFpFault::fpNone);
    EXPECT_EQ(FirstFaultReal(tree.Root, 1e300, 0, 0), c.first);
  }
}

// A tree as high as the parser allows, walked on a stack of 1 MiB: an eighth
// of the default, so the walk's frames leave a wide margin.
TEST(RealDepth, DeepestTreeFitsASmallStack) {
  // 499 calls, the integral, 499 calls and the variable: 1000 nodes high.
  std::string text;
  for (int k = 0; k < 499; ++k) text += "abs(";
  text += "simpson(";
  for (int k = 0; k < 499; ++k) text += "abs(";
  text += "x" + std::string(499, ')') + ", 0, 1, 1, x)" + std::string(499, ')');
  const TExprTree tree = Parse(text, "x");
  struct TJob {
    const TExprNode* root;
    double value;
  } job{tree.Root, 0};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  auto* j = static_cast<TJob*>(arg);
                  j->value = EvaluateReal(j->root, 0, 0, 0);
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_DOUBLE_EQ(job.value, 0.5);
}

}  // namespace
}  // namespace veltrix
