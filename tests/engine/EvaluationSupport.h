// What the evaluator tests of both modes share: parsing a text that must
// parse, and one evaluation with fresh channels and what it left behind.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <type_traits>

#include "EvalError.h"
#include "Evaluator.h"
#include "FpFaults.h"
#include "ParseErrors.h"
#include "Parser.h"

namespace veltrix {

inline void ResetChannels() {
  EvalError = {};
  ClearFpFaults();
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

// Evaluates the text once in the mode of its value type.
template <typename TValue>
TOutcomeOf<TValue> EvaluateText(const std::string& text, const std::string& letters,
                                const std::array<TValue, 3>& values) {
  constexpr bool real = std::is_same_v<TValue, double>;
  const TExprTree tree =
      ParseInMode(real ? TNumberMode::nmReal : TNumberMode::nmComplex, text, letters);
  if (tree.Root == nullptr) return {{}, "not parsed", TFpFault::fpNone};
  ResetChannels();
  TValue value;
  if constexpr (real)
    value = EvaluateReal(tree.Root, values[0], values[1], values[2]);
  else
    value = EvaluateComplex(tree.Root, values[0], values[1], values[2]);
  KeepValue(value);
  const TFpFault fault = RaisedFpFault();
  return {value, EvalError.Flag ? EvalError.Message : nullptr, fault};
}

}  // namespace veltrix
