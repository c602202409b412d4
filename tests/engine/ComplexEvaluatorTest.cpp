#include "Program.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "ComplexArith.h"
#include "ComplexFunctions.h"
#include "EvaluationSupport.h"

namespace veltrix {
namespace {

const double Inside = std::nextafter(1e-10, 0.0);  // the largest double within Tolerance
const double Outside = 1e-10;                      // the double lies just above Tolerance

using TValues = std::array<TComplex, 3>;
using TOutcome = TOutcomeOf<TComplex>;

TOutcome Evaluate(const std::string& text, const std::string& letters = "xyz", const TValues& values = {}) {
  return EvaluateText<TComplex>(text, letters, values);
}

struct TComplexCase {
  const char* text;
  TComplex expected;
  const char* message = nullptr;  // the last message, nullptr for none
  TValues values = {};
  const char* letters = "xyz";
  double within = 0;  // 0: exactly
};

void PrintTo(const TComplexCase& c, std::ostream* os) {
  *os << c.text;
  const auto isZero = [](TComplex z) { return z.re == 0 && z.im == 0; };
  if (!isZero(c.values[0]) || !isZero(c.values[1]) || !isZero(c.values[2]))
    *os << " at " << ::testing::PrintToString(c.values[0]) << ", "
        << ::testing::PrintToString(c.values[1]) << ", " << ::testing::PrintToString(c.values[2]);
}

class ComplexCases : public ::testing::TestWithParam<TComplexCase> {};

TEST_P(ComplexCases, YieldValueAndLastMessage) {
  const TComplexCase& c = GetParam();
  const TOutcome out = Evaluate(c.text, c.letters, c.values);
  EXPECT_NEAR(out.value.re, c.expected.re, c.within);
  EXPECT_NEAR(out.value.im, c.expected.im, c.within);
  if (c.message)
    EXPECT_STREQ(out.message, c.message);
  else
    EXPECT_EQ(out.message, nullptr) << out.message;
  EXPECT_EQ(out.fault, TFpFault::fpNone);
}

// The evaluator's own nodes: signs, constants, variables, the real-only
// functions and their Tolerance test on the imaginary part.
INSTANTIATE_TEST_SUITE_P(NodeCodes, ComplexCases, ::testing::Values(
    TComplexCase{"i*i", {-1, 0}},
    TComplexCase{"2-3", {-1, 0}},
    TComplexCase{"-(1+2*i)", {-1, -2}},
    TComplexCase{"pi+e*i", {PiD, 2.71828182846}},
    TComplexCase{"x+y*z", {1, 6}, nullptr, {{{1, 0}, {0, 2}, {3, 0}}}},
    TComplexCase{"int(2.7)", {2, 0}}, TComplexCase{"round(2.5)", {2, 0}},
    TComplexCase{"round(-3.5)+trunc(-2.7)*10", {-24, 0}},
    TComplexCase{"u1(0.5)+u2(2)*10+sgn(-3)*100", {-79, 0}},
    TComplexCase{"int(2.5+i)", {0, 0}, "Complex Argument"},
    TComplexCase{"frac(x)", {0, 0}, nullptr, {{{3, 1e-11}}}},
    TComplexCase{"frac(x)", {0.5, 0}, nullptr, {{{2.5, Inside}}}},
    TComplexCase{"frac(x)", {0, 0}, "Complex Argument", {{{2.5, Outside}}}},
    TComplexCase{"sgn(x)", {0, 0}, "Complex Argument", {{{2, -Outside}}}},
    TComplexCase{"not(x)", {1, 0}, nullptr, {{{0, 1e-11}}}},
    TComplexCase{"not(i)", {0, 0}},
    TComplexCase{"not(x)", {0, 0}, nullptr, {{{0, Outside}}}},
    TComplexCase{"logx(2, 8)", {3, 0}, nullptr, {}, "", 1e-15},
    TComplexCase{"logx(8, 2)", {1.0 / 3, 0}, nullptr, {}, "", 1e-15}));

// Comparisons: equality by the magnitudes of the parts, ordering of real parts
// with the imaginary parts checked first.
INSTANTIATE_TEST_SUITE_P(Comparisons, ComplexCases, ::testing::Values(
    TComplexCase{"-2 = 2", {1, 0}},
    TComplexCase{"2*i = -2*i", {1, 0}},
    TComplexCase{"(3+4*i) = (-3-4*i)", {1, 0}},
    TComplexCase{"(3+4*i) = (4+3*i)", {0, 0}},
    TComplexCase{"x = 1", {1, 0}, nullptr, {{{1 + 1e-11, -1e-11}}}},
    TComplexCase{"2 > 1", {1, 0}}, TComplexCase{"1 >= 2", {0, 0}},
    TComplexCase{"x >= 1", {1, 0}, nullptr, {{{1 - 1e-11}}}},
    TComplexCase{"x > 1", {0, 0}, nullptr, {{{1 - 1e-11}}}},
    TComplexCase{"x <= 1", {1, 0}, nullptr, {{{1 + 1e-11}}}},
    TComplexCase{"(1+i) > 0", {0, 0}, "Complex Argument"},
    TComplexCase{"(1-i) > 0", {0, 0}, "Complex Argument"},
    TComplexCase{"0 < x", {1, 0}, nullptr, {{{1, 1e-11}}}},
    TComplexCase{"0 < x", {1, 0}, nullptr, {{{1, Inside}}}},
    TComplexCase{"0 < x", {0, 0}, "Complex Argument", {{{1, Outside}}}}));

// Truth values and the nodes that evaluate only what they need.
INSTANTIATE_TEST_SUITE_P(Truth, ComplexCases, ::testing::Values(
    TComplexCase{"if(i, 1, 2)", {1, 0}},
    TComplexCase{"if(x, 1, 2)", {2, 0}, nullptr, {{{1e-11, -1e-11}}}},
    TComplexCase{"if(0, 1/0, 2)", {2, 0}},
    TComplexCase{"0 & (1/0)", {0, 0}},
    TComplexCase{"i & 2", {1, 0}},
    TComplexCase{"i | (1/0)", {1, 0}},
    TComplexCase{"0 | x", {0, 0}, nullptr, {{{1e-11, 1e-11}}}},
    TComplexCase{"0 | x", {1, 0}, nullptr, {{{0, Outside}}}}));

// Only the last message survives; the arithmetic takes its right operand first.
INSTANTIATE_TEST_SUITE_P(Order, ComplexCases, ::testing::Values(
    TComplexCase{"ln(0) + 1/0", {0, 0}, "Overflow (Ln)"},
    TComplexCase{"1/0 - ln(0)", {0, 0}, "Division by zero"},
    TComplexCase{"min(ln(0), 1/0)", {0, 0}, "Overflow (Ln)"},
    TComplexCase{"ln(0) = 1/0", {1, 0}, "Division by zero"},
    TComplexCase{"if(1/0, 1, ln(0))", {0, 0}, "Overflow (Ln)"},
    // n, b, a, then the integrand
    TComplexCase{"simpson(1, 1/0, ln(0), 1+1/0.00000000001, x)", {0, 0}, "Division by zero"},
    TComplexCase{"simpson(1/x, ln(0), 0, 1, x)", {0, 0}, "Division by zero"}));

// The Simpson rule for real integrands, and where it differs from real mode.
INSTANTIATE_TEST_SUITE_P(Simpson, ComplexCases, ::testing::Values(
    TComplexCase{"simpson(x*x, 0, 1, 1, x)", {1.0 / 3, 0}},
    TComplexCase{"simpson(simpson(x*y, 0, 1, 1, y), 0, 1, 1, x)", {0.25, 0}, nullptr, {}, "xy"},
    TComplexCase{"simpson(k*x, 0, 1, 1, x)", {1.5, 0}, nullptr, {{{}, {3, 0}}}, "xk"},
    TComplexCase{"simpson(x, 0, 1, 2.5, x)", {0, 0}, "Non Integer Argument"},
    TComplexCase{"simpson(x*i, 0, 1, 1, x)", {0, 0}, "Complex Argument"},
    TComplexCase{"simpson(x, 0, 1-i, 1, x)", {0, 0}, "Complex Argument"},
    TComplexCase{"simpson(x, 0, 1+i, 1, x)", {0, 0}, "Complex Argument"},
    TComplexCase{"simpson(x, 0, 1, 1+i, x)", {0, 0}, "Complex Argument"},
    TComplexCase{"simpson(x, 0, 1, -1, x)", {-1.0 / 6, 0}},
    // the step comes from N, not from n: exactly 0.5
    TComplexCase{"simpson(x, 0, 1, 2.00000000001, x)", {0.5, 0}},
    // the end point a goes in with its imaginary part; interior points are real
    TComplexCase{"simpson(im(x)*3, a, 1, 1, x)", {1e-11 / 2, 0}, nullptr, {{{}, {0, 1e-11}}}, "xa",
                 1e-26},
    // a non-real sample at 0.5 ends the loop: the ln(0) of the next point never comes
    TComplexCase{"simpson(if(x<0.3, 1, if(x<0.6, i, ln(0))), 0, 1, 2, x)", {0, 0},
                 "Complex Argument"},
    // a constant in the variable's place: the integrand sees x = 5 throughout
    TComplexCase{"simpson(x, 0, 1, 1, i)", {5, 0}, nullptr, {{{5, 0}}}, "x"}));

// Each node reaches its function with the operands in their places.
TEST(ComplexNodes, CallTheirFunctions) {
  const TComplex z{0.3, -0.7};
  const TComplex w{-1.2, 0.4};
  struct TUnaryCase {
    const char* name;
    TComplex (*f)(TComplex);
  };
  const TUnaryCase unary[] = {
      {"abs", ComplexAbs},     {"re", ComplexRe},       {"im", ComplexIm},       {"arg", ComplexArg},
      {"sqrt", ComplexSqrt},   {"sin", ComplexSin},     {"cos", ComplexCos},     {"tan", ComplexTan},
      {"asin", ComplexArcSin}, {"acos", ComplexArcCos}, {"atan", ComplexArcTan}, {"sinh", ComplexSinh},
      {"cosh", ComplexCosh},   {"tanh", ComplexTanh},   {"asinh", ComplexArcSinh},
      {"acosh", ComplexArcCosh}, {"atanh", ComplexArcTanh}, {"exp", ComplexExp},
      {"ln", ComplexLn},       {"log", ComplexLog10},
  };
  for (const TUnaryCase& c : unary) {
    SCOPED_TRACE(c.name);
    ResetChannels();
    const TComplex expected = c.f(z);
    const TComplex got = Evaluate(std::string(c.name) + "(z)", "z", {z}).value;
    EXPECT_EQ(got.re, expected.re);
    EXPECT_EQ(got.im, expected.im);
  }
  struct TBinaryCase {
    const char* text;
    TComplex (*f)(TComplex, TComplex);
  };
  const TBinaryCase binary[] = {
      {"z+w", ComplexAdd},     {"z*w", ComplexMul},     {"z/w", ComplexDiv},
      {"z^w", ComplexPower},   {"min(z,w)", ComplexMin}, {"max(z,w)", ComplexMax},
      {"logx(z,w)", ComplexLogX}, {"z-w", ComplexSub},
  };
  for (const TBinaryCase& c : binary) {
    SCOPED_TRACE(c.text);
    ResetChannels();
    const TComplex expected = c.f(z, w);
    const TComplex got = Evaluate(c.text, "zw", {z, w}).value;
    EXPECT_EQ(got.re, expected.re);
    EXPECT_EQ(got.im, expected.im);
  }
  EXPECT_EQ(Evaluate("max(1, i)").value.re, 1);  // equal moduli: the first argument
}

// Flags show what was evaluated where no message can: a complex left operand
// stops an ordering comparison, and the count is checked before any sample.
TEST(ComplexEvaluation, StopsBeforeWhatItDoesNotNeed) {
  struct TStopCase {
    const char* text;
    const char* message;
  };
  const TStopCase cases[] = {
      {"(1+i) > trunc(5000000000)", "Complex Argument"},
      {"simpson(trunc(x), 0, 5000000000, 2.5, x)", "Non Integer Argument"},
      {"simpson(trunc(x), 0, 5000000000, 1+i, x)", "Complex Argument"},
  };
  for (const TStopCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TOutcome out = Evaluate(c.text, "x");
    EXPECT_STREQ(out.message, c.message);
    EXPECT_EQ(out.fault, TFpFault::fpNone);
  }
  EXPECT_EQ(Evaluate("2 > trunc(5000000000)", "x").fault, TFpFault::fpInvalid);
}

}  // namespace
}  // namespace veltrix
