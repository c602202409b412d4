// The flat programs against the reference walks: random expressions of both
// modes over every node code, at value sets that reach the faults, must give
// the same value bits, answer text, last message, floating-point flags and
// first fault, evaluated once, checked, and once more on the same program;
// as machine code and on the interpreter alike.

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "EvalError.h"
#include "Format.h"
#include "FpFaults.h"
#include "ParseErrors.h"
#include "Parser.h"
#include "Program.h"
#include "ReferenceWalk.h"

namespace veltrix {
namespace {

constexpr int ExpressionsPerMode = 40000;

// Set for the interpreter's run of the tests: no program runs as machine code.
bool MachineCodeTurnedOff() {
  const char* setting = std::getenv("VELTRIX_JIT");
  return setting != nullptr && std::string(setting) == "0";
}

const char* const RealFunctions[] = {
    "abs", "sqrt", "int", "u1", "u2", "sgn", "round", "trunc", "frac", "sin", "cos", "tan", "asin",
    "acos", "atan", "sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "exp", "ln", "log", "not"};
const char* const ComplexFunctions[] = {
    "abs", "re", "im", "arg", "sqrt", "int", "u1", "u2", "sgn", "round", "trunc", "frac", "sin",
    "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "asinh", "acosh", "atanh", "exp",
    "ln", "log", "not"};
const char* const Operators[] = {"+", "-", "*", "/", "^", "=", "<", ">", "<=", ">=", "&", "|"};
// The language writes no exponents: 1e-11, 1e10, 1e20, 1e300 and a
// subnormal are spelt out.
const std::string Literals[] = {
    "0", "1", "2", "0.5", "3", "0.00000000001", "10000000000", "1" + std::string(300, '0'),
    "2.5", "2147483648", "0.1", "30", "0." + std::string(322, '0') + "5", "7", "100", "0.7",
    "1.0000000001", "100000000000000000000", "9", "25"};

// Random texts that parse: every binary operation in parentheses, so that
// signs and exponents never meet a sign.
class TExpressionMaker {
 public:
  TExpressionMaker(bool complex, std::uint32_t seed) : Complex_(complex), Random_(seed) {}

  std::string Make() { return Expression(0, 0); }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random_); }

  std::string Leaf() {
    switch (Pick(6)) {
      case 0: case 1: return std::string(1, "xyz"[Pick(3)]);
      case 2: return Complex_ ? (Pick(2) ? "i" : "pi") : (Pick(2) ? "pi" : "e");
      default: return Literals[Pick(static_cast<int>(std::size(Literals)))];
    }
  }

  std::string Expression(int depth, int integrals) {
    if (depth >= 5 || Pick(10) < 2 + depth) return Leaf();
    const int next = depth + 1;
    switch (Pick(14)) {
      case 0: case 1: case 2: {
        const char* name = Complex_ ? ComplexFunctions[Pick(std::size(ComplexFunctions))]
                                    : RealFunctions[Pick(std::size(RealFunctions))];
        return std::string(name) + "(" + Expression(next, integrals) + ")";
      }
      case 3: {
        const char* names[] = {"min", "max", "logx"};
        return std::string(names[Pick(3)]) + "(" + Expression(next, integrals) + ", " +
               Expression(next, integrals) + ")";
      }
      case 4:
        return "if(" + Expression(next, integrals) + ", " + Expression(next, integrals) + ", " +
               Expression(next, integrals) + ")";
      case 5: {
        if (integrals >= 2) return Leaf();
        const char* counts[] = {"1", "2", "3", "0", "2.5", "(-1)", "1.00000000001", "x"};
        const char* vars[] = {"x", "y", "z", "pi"};
        return "simpson(" + Expression(next, integrals + 1) + ", " + Expression(4, integrals) +
               ", " + Expression(4, integrals) + ", " + counts[Pick(std::size(counts))] + ", " +
               vars[Pick(4)] + ")";
      }
      case 6: return "(-" + Expression(next, integrals) + ")";
      case 7: {
        // A chain, whose operands the modes take in opposite orders.
        std::string text = "(" + Expression(next, integrals);
        for (int k = Pick(4) + 2; k > 0; --k)
          text += Operators[Pick(4)] + Expression(next, integrals);
        return text + ")";
      }
      default:
        return "(" + Expression(next, integrals) + Operators[Pick(std::size(Operators))] +
               Expression(next, integrals) + ")";
    }
  }

  bool Complex_;
  std::mt19937 Random_;
};

// Every flag, inexact and underflow included.
constexpr int FaultFlags = FE_ALL_EXCEPT;

template <typename TValue>
struct TOutcome {
  TValue value{};
  std::string answer;
  bool flag = false;
  const char* message = "";
  int flags = 0;
  TFpFault first = TFpFault::fpNone;
};

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

bool SameValue(double a, double b) { return Bits(a) == Bits(b); }
bool SameValue(TComplex a, TComplex b) { return SameValue(a.re, b.re) && SameValue(a.im, b.im); }

bool Finite(double v) { return std::isfinite(v); }
bool Finite(TComplex v) { return std::isfinite(v.re) && std::isfinite(v.im); }
std::string Answer(double v) { return Finite(v) ? FormatReal(v, 9) : "-"; }
std::string Answer(TComplex v) { return Finite(v) ? FormatComplex(v, 9) : "-"; }

// One evaluation with fresh channels and what it left, then the first fault.
template <typename TValue, typename FEvaluate, typename FFirst>
TOutcome<TValue> Observe(FEvaluate evaluate, FFirst firstFault) {
  TOutcome<TValue> out;
  EvalError = {};
  std::feclearexcept(FE_ALL_EXCEPT);
  out.value = evaluate();
  KeepValue(out.value);
  out.flags = std::fetestexcept(FaultFlags);
  out.flag = EvalError.Flag;
  out.message = EvalError.Message;
  out.answer = Answer(out.value);
  out.first = out.flags & (FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) ? firstFault() : TFpFault::fpNone;
  return out;
}

template <typename TValue>
::testing::AssertionResult Same(const TOutcome<TValue>& ours, const TOutcome<TValue>& theirs) {
  if (!SameValue(ours.value, theirs.value)) return ::testing::AssertionFailure() << "value";
  if (ours.answer != theirs.answer) return ::testing::AssertionFailure() << "answer " << ours.answer;
  if (ours.flag != theirs.flag || std::string(ours.message) != theirs.message)
    return ::testing::AssertionFailure() << "message " << ours.message << " / " << theirs.message;
  if (ours.flags != theirs.flags) return ::testing::AssertionFailure() << "flags " << ours.flags << " / " << theirs.flags;
  if (ours.first != theirs.first) return ::testing::AssertionFailure() << "first fault";
  return ::testing::AssertionSuccess();
}

const std::array<std::array<double, 3>, 7> RealValues = {{
    {0, 0, 0}, {1, 2, 3}, {-1, 0.5, 1e-11}, {1e300, -1e300, 2},
    {0.7, 1.3, 2.1}, {1.5707963267948966, -2.5, 1e10}, {1e-320, 31, -0.0},
}};

const std::array<std::array<TComplex, 3>, 7> ComplexValues = {{
    {{{0, 0}, {0, 0}, {0, 0}}}, {{{1, 0}, {2, 0}, {3, 0}}}, {{{0.7, 0.2}, {1.3, -0.4}, {2.1, 0}}},
    {{{1, 1e-11}, {0, 1}, {-1, 0}}}, {{{1e300, 0}, {0, -1e300}, {2, 2}}},
    {{{1.5707963267948966, 0}, {-2.5, 1e10}, {1e-320, 31}}}, {{{-0.0, -0.0}, {0.5, 0.5}, {30, -30}}},
}};

TEST(Differential, RealProgramsMatchTheReferenceWalk) {
  TExpressionMaker maker(false, 1234);
  int compared = 0;
  for (int n = 0; n < ExpressionsPerMode; ++n) {
    const std::string text = maker.Make();
    const TExprTree tree = ParseExpression(TNumberMode::nmReal, text, "xyz");
    if (ParseErrors.HasErrors || tree.Root == nullptr) continue;
    TRealProgram program = CompileReal(tree.Root);
    TRealProgram interpreted = CompileReal(tree.Root, TRunKind::Interpreter);
    ASSERT_EQ(program.RunsMachineCode(), !MachineCodeTurnedOff()) << text;
    for (const auto& v : RealValues) {
      const auto theirs = Observe<double>(
          [&] { return reference::EvaluateReal(tree.Root, v[0], v[1], v[2]); },
          [&] { return reference::FirstFaultReal(tree.Root, v[0], v[1], v[2]); });
      const auto ours = Observe<double>([&] { return EvaluateReal(program, v[0], v[1], v[2]); },
                                        [&] { return FirstFaultReal(program, v[0], v[1], v[2]); });
      const auto again = Observe<double>([&] { return EvaluateReal(program, v[0], v[1], v[2]); },
                                         [&] { return TFpFault::fpNone; });
      const auto interpreter = Observe<double>(
          [&] { return EvaluateReal(interpreted, v[0], v[1], v[2]); },
          [&] { return FirstFaultReal(interpreted, v[0], v[1], v[2]); });
      ASSERT_TRUE(Same(ours, theirs)) << text << " at x = " << v[0];
      ASSERT_TRUE(Same(ours, interpreter)) << text << " at x = " << v[0];
      ASSERT_TRUE(SameValue(again.value, ours.value) && again.flags == ours.flags) << text;
      ++compared;
    }
  }
  EXPECT_GT(compared, ExpressionsPerMode * 6);  // nearly every text parses
}

// Functions the program computes its own way, over many arguments each: tan
// from one reduction for its sine and cosine. The arguments reach the
// multiples of pi/2, where the rounding is least certain, the tiny ones and
// those beyond the reduction.
TEST(Differential, RealFunctionsOfOneArgumentMatchOverManyArguments) {
  std::mt19937 random(99);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<double> arguments;
  for (int k = -64; k <= 64; ++k) {
    const double multiple = k * 1.5707963267948966;
    for (double step = -8; step <= 8; ++step) arguments.push_back(std::nextafter(multiple, 0) + step * 1e-16 * (1 + std::fabs(multiple)));
  }
  for (int k = 0; k < 20000; ++k) arguments.push_back(unit(random) * std::pow(10.0, unit(random) * 12));
  for (double x : {0.0, -0.0, 1e-300, 1e-320, 1e22, -1e300, 3e9}) arguments.push_back(x);
  for (const char* text : {"tan(x)", "tan(x/10)", "if(x>0.5, x, -x)", "if(x<=y, x, y)", "if(x>=1, 1, 0)",
                           "if(x<y, 1, 2)", "if(x=y, 1, 2)"}) {
    const TExprTree tree = ParseExpression(TNumberMode::nmReal, text, "xyz");
    ASSERT_FALSE(ParseErrors.HasErrors) << text;
    TRealProgram program = CompileReal(tree.Root);
    TRealProgram interpreted = CompileReal(tree.Root, TRunKind::Interpreter);
    for (std::size_t k = 0; k < arguments.size(); ++k) {
      const double x = arguments[k], y = arguments[(k * 7 + 3) % arguments.size()];
      const auto theirs = Observe<double>([&] { return reference::EvaluateReal(tree.Root, x, y, 0); },
                                          [&] { return reference::FirstFaultReal(tree.Root, x, y, 0); });
      const auto ours = Observe<double>([&] { return EvaluateReal(program, x, y, 0); },
                                        [&] { return FirstFaultReal(program, x, y, 0); });
      const auto interpreter = Observe<double>([&] { return EvaluateReal(interpreted, x, y, 0); },
                                               [&] { return FirstFaultReal(interpreted, x, y, 0); });
      ASSERT_TRUE(Same(ours, theirs)) << text << " at x = " << x << ", y = " << y;
      ASSERT_TRUE(Same(ours, interpreter)) << text << " at x = " << x << ", y = " << y;
    }
  }
}

// Integrals of many samples, which the random texts (counts up to 3) do not
// reach: odd and even counts, limits either way round, an integrand that is
// the variable itself or names none, a guarded and an unguarded fault at one
// sample, points that are not numbers, integrals in turn, nested and under a
// condition, limits at the end of the range, where a point beyond them
// overflows, and counts whose samples run past the monitor's polls. Each is
// evaluated several times over, so that the polls fall elsewhere each time.
TEST(Differential, RealIntegralsOfManySamplesMatchTheReferenceWalk) {
  const std::string big = "1" + std::string(200, '0');
  const std::string largest = "17976931348623157" + std::string(292, '0');  // the largest double
  const std::string texts[] = {
      "simpson(sin(x)*x, 0, 1, 3000, x)",
      "simpson(x, 1, 0, 7, x)",
      "simpson(x*x-y, -2, 3, 8, x)",
      "simpson(1/(x-0.5), 0, 1, 4, x)",
      "simpson(if(x>0.9, " + big + "*" + big + ", x), 0, 1, 10, x)",
      "simpson(x, -(" + big + "*" + big + "), " + big + "*" + big + ", 3, x)",
      "simpson(y*z, 0, 2, 5, pi)",
      "simpson(y, 0, " + largest + ", 3, x)",
      "x + simpson(x*x, x, 2, 50, x) + x",
      "simpson(simpson(x*y, 0, 1, 30, y), 0, 1, 20, x)",
      "simpson(x, 0, 1, 2, x) + simpson(cos(x)/y, 0, 1, 2500, x)",
      "if(x > 0, simpson(exp(x), 0, x, 1001, x), y)",
      "simpson(ln(x), 0, 1, 6, x)",
  };
  const double values[][3] = {{0.25, 3, 2}, {-1, 0.5, -4}, {2, 1e-320, 0}};
  for (const std::string& text : texts) {
    const TExprTree tree = ParseExpression(TNumberMode::nmReal, text, "xyz");
    ASSERT_FALSE(ParseErrors.HasErrors) << text;
    TRealProgram program = CompileReal(tree.Root);
    TRealProgram interpreted = CompileReal(tree.Root, TRunKind::Interpreter);
    ASSERT_EQ(program.RunsMachineCode(), !MachineCodeTurnedOff()) << text;
    for (int round = 0; round < 3; ++round) {
      for (const auto& v : values) {
        const auto theirs = Observe<double>(
            [&] { return reference::EvaluateReal(tree.Root, v[0], v[1], v[2]); },
            [&] { return reference::FirstFaultReal(tree.Root, v[0], v[1], v[2]); });
        const auto ours = Observe<double>([&] { return EvaluateReal(program, v[0], v[1], v[2]); },
                                          [&] { return FirstFaultReal(program, v[0], v[1], v[2]); });
        const auto interpreter = Observe<double>(
            [&] { return EvaluateReal(interpreted, v[0], v[1], v[2]); },
            [&] { return FirstFaultReal(interpreted, v[0], v[1], v[2]); });
        ASSERT_TRUE(Same(ours, theirs)) << text << " at x = " << v[0];
        ASSERT_TRUE(Same(ours, interpreter)) << text << " at x = " << v[0];
      }
    }
  }
}

// The complex arithmetic that the machine code runs in place, at the edges
// of the quotient's guards (parts beside 1e10 and beside the tolerance),
// with zeros of both signs, subnormal, huge, infinite and NaN parts: every
// pair of values made of these parts.
TEST(Differential, ComplexArithmeticMatchesAtTheEdgesOfItsGuards) {
  const double parts[] = {0.0, -0.0, 0.7, -2.5, 1e10, std::nextafter(1e10, HUGE_VAL), -1e10,
                          0x1.b7cdfd9d7bdbap-34, -0x1.b7cdfd9d7bdbbp-34, 1e-320, 1e300,
                          HUGE_VAL, -HUGE_VAL, std::nan("")};
  std::vector<TComplex> values;
  for (const double re : parts)
    for (const double im : parts) values.push_back({re, im});
  for (const char* text : {"x+y", "x-y", "x*y", "x/y", "-x", "(x*y)/(x-y)", "x/y/y"}) {
    const TExprTree tree = ParseExpression(TNumberMode::nmComplex, text, "xyz");
    ASSERT_FALSE(ParseErrors.HasErrors) << text;
    TComplexProgram program = CompileComplex(tree.Root);
    TComplexProgram interpreted = CompileComplex(tree.Root, TRunKind::Interpreter);
    for (const TComplex x : values)
      for (std::size_t k = 0; k < values.size(); ++k) {
        const TComplex y = values[k];
        const auto theirs = Observe<TComplex>(
            [&] { return reference::EvaluateComplex(tree.Root, x, y, {}); },
            [&] { return reference::FirstFaultComplex(tree.Root, x, y, {}); });
        const auto ours = Observe<TComplex>([&] { return EvaluateComplex(program, x, y, {}); },
                                            [&] { return FirstFaultComplex(program, x, y, {}); });
        const auto interpreter =
            Observe<TComplex>([&] { return EvaluateComplex(interpreted, x, y, {}); },
                              [&] { return FirstFaultComplex(interpreted, x, y, {}); });
        ASSERT_TRUE(Same(ours, theirs)) << text << " at " << x.re << "," << x.im << " and " << y.re << "," << y.im;
        ASSERT_TRUE(Same(ours, interpreter)) << text << " at " << x.re << "," << x.im << " and " << y.re << "," << y.im;
      }
  }
}

TEST(Differential, ComplexProgramsMatchTheReferenceWalk) {
  TExpressionMaker maker(true, 4321);
  int compared = 0;
  for (int n = 0; n < ExpressionsPerMode; ++n) {
    const std::string text = maker.Make();
    const TExprTree tree = ParseExpression(TNumberMode::nmComplex, text, "xyz");
    if (ParseErrors.HasErrors || tree.Root == nullptr) continue;
    TComplexProgram program = CompileComplex(tree.Root);
    TComplexProgram interpreted = CompileComplex(tree.Root, TRunKind::Interpreter);
    ASSERT_EQ(program.RunsMachineCode(), !MachineCodeTurnedOff()) << text;
    for (const auto& v : ComplexValues) {
      const auto theirs = Observe<TComplex>(
          [&] { return reference::EvaluateComplex(tree.Root, v[0], v[1], v[2]); },
          [&] { return reference::FirstFaultComplex(tree.Root, v[0], v[1], v[2]); });
      const auto ours = Observe<TComplex>(
          [&] { return EvaluateComplex(program, v[0], v[1], v[2]); },
          [&] { return FirstFaultComplex(program, v[0], v[1], v[2]); });
      const auto again = Observe<TComplex>(
          [&] { return EvaluateComplex(program, v[0], v[1], v[2]); }, [&] { return TFpFault::fpNone; });
      const auto interpreter = Observe<TComplex>(
          [&] { return EvaluateComplex(interpreted, v[0], v[1], v[2]); },
          [&] { return FirstFaultComplex(interpreted, v[0], v[1], v[2]); });
      ASSERT_TRUE(Same(ours, theirs)) << text << " at x = " << v[0].re << "," << v[0].im;
      ASSERT_TRUE(Same(ours, interpreter)) << text << " at x = " << v[0].re << "," << v[0].im;
      ASSERT_TRUE(SameValue(again.value, ours.value) && again.flags == ours.flags) << text;
      ++compared;
    }
  }
  EXPECT_GT(compared, ExpressionsPerMode * 6);  // nearly every text parses
}

}  // namespace
}  // namespace veltrix
