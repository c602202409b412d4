// The evaluator suites that hold for both number modes, each run once per
// mode: the first unguarded fault, the unguarded faults of an integral's count
// and step, the integration entry point, and the deepest tree on a small stack.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "EvaluationSupport.h"
#include "Evaluator.h"
#include "ExprTree.h"

namespace veltrix {
namespace {

bool IsReal(TNumberMode mode) { return mode == TNumberMode::nmReal; }

// x, y and z are real; the value is returned as a complex one.
TComplex EvaluateIn(TNumberMode mode, const TExprNode* root, std::array<double, 3> v) {
  if (IsReal(mode)) return {EvaluateReal(root, v[0], v[1], v[2]), 0};
  return EvaluateComplex(root, {v[0], 0}, {v[1], 0}, {v[2], 0});
}

TFpFault FirstFaultIn(TNumberMode mode, const TExprNode* root, double x) {
  if (IsReal(mode)) return FirstFaultReal(root, x, 0, 0);
  return FirstFaultComplex(root, {x, 0}, {}, {});
}

// The integral of the tree over the variable with the given index (0 to 2).
TComplex SimpsonIn(TNumberMode mode, const TExprNode* integrand, int variable, double a, double b,
                   double n, std::array<double, 3> v) {
  if (IsReal(mode))
    return {SimpsonReal(integrand, static_cast<std::uint8_t>(rcVar1 + variable), a, b, n, v[0],
                        v[1], v[2]),
            0};
  return SimpsonComplex(integrand, static_cast<std::uint8_t>(ccVar1 + variable), {a, 0}, {b, 0},
                        {n, 0}, {v[0], 0}, {v[1], 0}, {v[2], 0});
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

TEST_P(BothModes, SimpsonEntryIsTheRuleOfTheNode) {
  const TExprTree tree = Parse("x*y", "xy");
  ResetChannels();
  const TComplex overX = SimpsonIn(GetParam(), tree.Root, 0, 0, 2, 1, {0, 3, 0});
  EXPECT_DOUBLE_EQ(overX.re, 6);
  EXPECT_EQ(overX.im, 0);
  const TComplex overY = SimpsonIn(GetParam(), tree.Root, 1, 0, 2, 1, {5, 0, 0});
  EXPECT_DOUBLE_EQ(overY.re, 10);
  EXPECT_EQ(overY.im, 0);
  EXPECT_FALSE(EvalError.Flag);
}

// A tree as high as the parser allows, walked on a stack of 1 MiB: an eighth
// of the default, so the walk's frames leave a wide margin. 499 calls, the
// integral, 499 calls and the variable: 1000 nodes high.
TEST_P(BothModes, DeepestTreeFitsASmallStack) {
  const std::string inner = IsReal(GetParam()) ? "abs(" : "re(";
  std::string text;
  for (int k = 0; k < 499; ++k) text += "abs(";
  text += "simpson(";
  for (int k = 0; k < 499; ++k) text += inner;
  text += "x" + std::string(499, ')') + ", 0, 1, 1, x)" + std::string(499, ')');
  const TExprTree tree = Parse(text, "x");
  ASSERT_NE(tree.Root, nullptr);
  TComplex value{};
  RunOnSmallStack(1 << 20, [&] { value = EvaluateIn(GetParam(), tree.Root, {0, 0, 0}); });
  EXPECT_DOUBLE_EQ(value.re, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Evaluators, BothModes,
                         ::testing::Values(TNumberMode::nmReal, TNumberMode::nmComplex));

}  // namespace
}  // namespace veltrix
