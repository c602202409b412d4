// The evaluator suites that hold for both number modes, each run once per
// mode: the first unguarded fault, the unguarded faults of an integral's count
// and step, the variables around an integral, and the deepest trees on a
// small stack.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "EvaluationSupport.h"
#include "ExprTree.h"
#include "Program.h"

namespace veltrix {
namespace {

bool IsReal(TNumberMode mode) { return mode == TNumberMode::nmReal; }

// The tree compiled and evaluated once; x, y and z are real, the value is
// returned as a complex one.
TComplex EvaluateIn(TNumberMode mode, const TExprNode* root, std::array<double, 3> v) {
  if (IsReal(mode)) {
    TRealProgram program = CompileReal(root);
    return {EvaluateReal(program, v[0], v[1], v[2]), 0};
  }
  TComplexProgram program = CompileComplex(root);
  return EvaluateComplex(program, {v[0], 0}, {v[1], 0}, {v[2], 0});
}

TFpFault FirstFaultIn(TNumberMode mode, const TExprNode* root, double x) {
  if (IsReal(mode)) {
    TRealProgram program = CompileReal(root);
    return FirstFaultReal(program, x, 0, 0);
  }
  TComplexProgram program = CompileComplex(root);
  return FirstFaultComplex(program, {x, 0}, {}, {});
}

class BothModes : public ::testing::TestWithParam<TNumberMode> {
 protected:
  TExprTree Parse(const std::string& text, const std::string& letters) const {
    return ParseInMode(GetParam(), text, letters);
  }
};

// A case with what each mode yields; nullopt where the case belongs to the
// other mode only.
struct TModeCase {
  const char* text;
  std::optional<TFpFault> real;
  std::optional<TFpFault> complex;
};

using F = TFpFault;

// The checked re-evaluation names the fault that came first, where the flags
// alone cannot tell: x is 1e300, so x*x overflows. Real mode evaluates every
// operand left to right, complex mode the right operand of an operator first.
TEST_P(BothModes, FirstFaultIsNamedAmongSeveral) {
  const TModeCase cases[] = {
      {"trunc(3000000000)+x*x", F::fpInvalid, F::fpOverflow},
      {"x*x+trunc(3000000000)", F::fpOverflow, F::fpInvalid},
      {"trunc(3000000000)=x*x", F::fpInvalid, F::fpInvalid},  // equality: left to right
      {"(x*x)-(x*x)", F::fpOverflow, F::fpOverflow},  // inf - inf follows from the overflow
      {"tanh(30)", F::fpInvalid, std::nullopt},
      {"atanh(1)", F::fpDivisionByZero, std::nullopt},
      {"asinh(-10000000000)+x*x", F::fpDivisionByZero, std::nullopt},
      // inside the integral
      {"simpson(trunc(t*5000000000), 0, 1, 1, t)+x*x", F::fpInvalid, F::fpOverflow},
      {"x*x+simpson(trunc(t*5000000000), 0, 1, 1, t)", F::fpOverflow, F::fpInvalid},
      {"simpson(t, 0, 1, 0, t)", F::fpDivisionByZero, F::fpDivisionByZero},
      {"if(0, x*x, 1)+x", F::fpNone, F::fpNone},
  };
  for (const TModeCase& c : cases) {
    const std::optional<TFpFault> first = IsReal(GetParam()) ? c.real : c.complex;
    if (!first) continue;
    SCOPED_TRACE(c.text);
    const TExprTree tree = Parse(c.text, "xt");
    if (tree.Root == nullptr) continue;
    ResetChannels();
    KeepValue(EvaluateIn(GetParam(), tree.Root, {1e300, 0, 0}));
    EXPECT_EQ(RaisedFpFault() == TFpFault::fpNone, *first == TFpFault::fpNone);
    EXPECT_EQ(FirstFaultIn(GetParam(), tree.Root, 1e300), *first);
  }
}

// A count beyond 32 bits is an invalid operation; a count of zero divides by
// zero as the step is formed. Real mode forms the step from the count as
// written, complex mode from the whole number it rounds to.
TEST_P(BothModes, SimpsonCountAndStepFaultsAreUnguarded) {
  const TModeCase cases[] = {
      {"simpson(x, 0, 1, 3000000000, x)", F::fpInvalid, F::fpInvalid},
      {"simpson(x, 0, 1, 0, x)", F::fpDivisionByZero, F::fpDivisionByZero},
      {"simpson(x, 0, 1, 0.00000000001, x)", F::fpNone, F::fpDivisionByZero},
  };
  for (const TModeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TExprTree tree = Parse(c.text, "x");
    ASSERT_NE(tree.Root, nullptr);
    ResetChannels();
    const TComplex value = EvaluateIn(GetParam(), tree.Root, {0, 0, 0});
    KeepValue(value);
    EXPECT_EQ(RaisedFpFault(), IsReal(GetParam()) ? *c.real : *c.complex);
    EXPECT_FALSE(EvalError.Flag) << EvalError.Message;
    if (RaisedFpFault() == TFpFault::fpInvalid) {
      EXPECT_EQ(value.re, 0);  // the count that cannot be held yields 0
    }
  }
}

// The integrand sees the other variables' values; the integration variable
// has its own value again once the integral is done, also after nested ones.
// A constant in the variable's place integrates with the values unchanged.
TEST_P(BothModes, VariablesAroundAnIntegral) {
  struct TCase {
    const char* text;
    std::array<double, 3> values;
    double expected;
  };
  const TCase cases[] = {
      {"simpson(x*y, 0, 2, 1, x)", {0, 3, 0}, 6},
      {"simpson(x*y, 0, 2, 1, y)", {5, 0, 0}, 10},
      {"simpson(x*y, 0, 2, 1, x)+x", {5, 3, 0}, 11},
      {"x*simpson(simpson(x*y, 0, 1, 1, y), 0, 1, 1, x)+y", {4, 7, 0}, 8},
      {"simpson(2*x, 0, 3, 1, pi)", {1, 0, 0}, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TExprTree tree = Parse(c.text, "xy");
    ASSERT_NE(tree.Root, nullptr);
    ResetChannels();
    const TComplex value = EvaluateIn(GetParam(), tree.Root, c.values);
    EXPECT_DOUBLE_EQ(value.re, c.expected);
    EXPECT_EQ(value.im, 0);
    EXPECT_FALSE(EvalError.Flag);
  }
}

// Nothing recurses: the deepest nesting the parser allows (499 calls, the
// integral, 499 calls and the variable) and flat chains of up to a million terms,
// whose right operands complex mode computes first, all of them before the
// first sum, compile and evaluate on a stack of 256 KiB.
TEST_P(BothModes, DeepTreesRunOnASmallStack) {
  const std::string inner = IsReal(GetParam()) ? "abs(" : "re(";
  std::string nested;
  for (int k = 0; k < 499; ++k) nested += "abs(";
  nested += "simpson(";
  for (int k = 0; k < 499; ++k) nested += inner;
  nested += "x" + std::string(499, ')') + ", 0, 1, 1, x)" + std::string(499, ')');
  struct TDeepCase {
    std::string text;
    double expected;
  };
  const TDeepCase cases[] = {
      {nested, 0.5},
      {Chain("x", "+", 1000000), 1000000 * 0.5},
      {Chain("x", "*", 200000), 0},  // below the double range long before the end
      {Chain("x*x", "-", 200000), 0.25 - 199999 * 0.25},
      // Over 1.5 again and again: down to the least subnormal, which stays.
      {Chain("(x+1)", "/", 200000), std::numeric_limits<double>::denorm_min()},
      {"if(x>0," + Chain("1", "+", 200000) + "," + Chain("2", "/", 200000) + ")", 200000},
  };
  for (const TDeepCase& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const TExprTree tree = Parse(c.text, "x");
    ASSERT_NE(tree.Root, nullptr);
    TComplex value{-1, -1};
    RunOnSmallStack(256 * 1024, [&] {
      ResetChannels();
      value = EvaluateIn(GetParam(), tree.Root, {0.5, 0, 0});
    });
    EXPECT_EQ(value.re, c.expected);
    EXPECT_EQ(value.im, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Evaluators, BothModes,
                         ::testing::Values(TNumberMode::nmReal, TNumberMode::nmComplex));

}  // namespace
}  // namespace veltrix
