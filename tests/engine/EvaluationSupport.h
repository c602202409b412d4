// What the engine tests share: fresh channels, a comparison that sees the
// sign of zero, parsing a text that must parse, one evaluation with what it
// left behind, and a run on a small stack.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>

#include "EvalError.h"
#include "FpFaults.h"
#include "ParseErrors.h"
#include "Parser.h"
#include "Program.h"
#include "ShownText.h"

namespace veltrix {

// The double nearest to pi, which the constant pi also is.
inline constexpr double PiD = 3.141592653589793;

// EvalError and the floating-point flags are global: a case starts from both
// clear, so a guard that let a fault through shows.
inline void ResetChannels() {
  EvalError = {};
  ClearFpFaults();
}

// Value and sign: several results differ from the obvious only in the sign of a zero.
inline bool SameDouble(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

inline void PrintTo(const TComplex& z, std::ostream* os) {
  *os << "(" << ShownNumber(z.re) << ", " << ShownNumber(z.im) << ")";
}

inline void PrintTo(TNumberMode mode, std::ostream* os) {
  *os << (mode == TNumberMode::nmReal ? "real" : "complex");
}

// Runs work on a thread with a stack of the given size and waits for it.
inline void RunOnSmallStack(std::size_t stackBytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  const auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  const bool started =
      pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  ASSERT_TRUE(started);
  pthread_join(thread, nullptr);
}

// A text that does not parse fails the test and is not evaluated (its root is empty).
inline TExprTree ParseInMode(TNumberMode mode, const std::string& text, const std::string& letters) {
  TExprTree tree = ParseExpression(mode, text, letters);
  EXPECT_FALSE(ParseErrors.HasErrors) << text << ": " << ParseErrors.Lines[1];
  if (ParseErrors.HasErrors) tree.Root = nullptr;
  return tree;
}

template <typename TValue>
struct TOutcomeOf {
  TValue value;
  const char* message;  // nullptr when EvalError was not raised
  TFpFault fault;
};

// Compiles the text and evaluates it once in the mode of its value type.
template <typename TValue>
TOutcomeOf<TValue> EvaluateText(const std::string& text, const std::string& letters,
                                const std::array<TValue, 3>& values) {
  constexpr bool real = std::is_same_v<TValue, double>;
  const TExprTree tree =
      ParseInMode(real ? TNumberMode::nmReal : TNumberMode::nmComplex, text, letters);
  if (tree.Root == nullptr) return {{}, "not parsed", TFpFault::fpNone};
  ResetChannels();
  TValue value;
  if constexpr (real) {
    TRealProgram program = CompileReal(tree.Root);
    value = EvaluateReal(program, values[0], values[1], values[2]);
  } else {
    TComplexProgram program = CompileComplex(tree.Root);
    value = EvaluateComplex(program, values[0], values[1], values[2]);
  }
  KeepValue(value);
  const TFpFault fault = RaisedFpFault();
  return {value, EvalError.Flag ? EvalError.Message : nullptr, fault};
}

// A flat chain of `count` terms: "x+x+...+x" for the operator "+".
inline std::string Chain(const std::string& term, const std::string& op, int count) {
  std::string text = term;
  text.reserve(count * (term.size() + op.size()));
  for (int k = 1; k < count; ++k) text += op + term;
  return text;
}

}  // namespace veltrix
